#pragma once

#include <cstdint>
#include <string>

#include "base/Bytes.h"
#include "base/Result.h"

// The band's statistics record (FF0B), 9 to 20 bytes: the first six fields
// from 9 bytes on, the sensor exceptions from 11, reboot count, MCU status
// and no-sleep time only in a 20-byte record. Fields not present stay -1.
class BandStatisticsInfo {
 public:
  static constexpr size_t kMinLength = 9;
  static constexpr size_t kSensorLength = 11;
  static constexpr size_t kFullLength = 20;

  BandStatisticsInfo() = default;  // every field -1
  static BandStatisticsInfo initWithData(const base::Bytes& data);
  // Fills the fields present at that length; fewer than 9 bytes are refused
  // (without a log line) and leave every field as it was.
  base::Status parseData(const base::Bytes& data);
  // The full 20-byte record of these fields, each cut to its width (the
  // simulated band's answer).
  base::Bytes data() const;
  // "[[[ Band Statistics ]]]" and one line a field.
  std::string description() const;

  int32_t percentOfLowLatency() const { return percentOfLowLatency_; }
  int32_t percentOfMedLatency() const { return percentOfMedLatency_; }
  int32_t percentOfHigLatency() const { return percentOfHigLatency_; }
  int32_t avePowerWaste() const { return avePowerWaste_; }
  int32_t adcOffset() const { return adcOffset_; }
  int32_t adc() const { return adc_; }
  int32_t exceptionOfSensor() const { return exceptionOfSensor_; }
  int32_t rebootCount() const { return rebootCount_; }
  int32_t mcuStatus() const { return mcuStatus_; }
  int32_t noSleepTime() const { return noSleepTime_; }
  void setPercentOfLowLatency(int32_t v) { percentOfLowLatency_ = v; }
  void setPercentOfMedLatency(int32_t v) { percentOfMedLatency_ = v; }
  void setPercentOfHigLatency(int32_t v) { percentOfHigLatency_ = v; }
  void setAvePowerWaste(int32_t v) { avePowerWaste_ = v; }
  void setAdcOffset(int32_t v) { adcOffset_ = v; }
  void setAdc(int32_t v) { adc_ = v; }
  void setExceptionOfSensor(int32_t v) { exceptionOfSensor_ = v; }
  void setRebootCount(int32_t v) { rebootCount_ = v; }
  void setMcuStatus(int32_t v) { mcuStatus_ = v; }
  void setNoSleepTime(int32_t v) { noSleepTime_ = v; }

 private:
  int32_t percentOfLowLatency_ = -1;
  int32_t percentOfMedLatency_ = -1;
  int32_t percentOfHigLatency_ = -1;
  int32_t avePowerWaste_ = -1;
  int32_t adcOffset_ = -1;
  int32_t adc_ = -1;
  int32_t exceptionOfSensor_ = -1;
  int32_t rebootCount_ = -1;
  int32_t mcuStatus_ = -1;
  int32_t noSleepTime_ = -1;
};

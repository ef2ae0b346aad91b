/*
 * Reads the band's statistics record and writes the same layout back. The length alone tells which
 * fields a record carries; those it lacks keep their earlier value, -1 in a fresh object.
 */
#include "ble/profile/BandStatisticsInfo.h"

#include "base/Format.h"
#include "ble/profile/BleProfileError.h"

BandStatisticsInfo BandStatisticsInfo::initWithData(const base::Bytes& data) {
  BandStatisticsInfo info;
  (void)info.parseData(data);  // a short record leaves every field -1
  return info;
}

base::Status BandStatisticsInfo::parseData(const base::Bytes& data) {
  if (data.size() < kMinLength) {
    return bleProfileError(BleProfileErrc::recordLength,
                           "statistics record of " + std::to_string(data.size()) + " bytes, at least 9 expected");
  }
  base::ByteReader r(data);
  // Every read below stays within the length tested before it.
  percentOfLowLatency_ = r.u8().value();
  percentOfMedLatency_ = r.u8().value();
  percentOfHigLatency_ = r.u8().value();
  avePowerWaste_ = r.u16le().value();
  adcOffset_ = r.u16le().value();
  adc_ = r.u16le().value();
  // The reader moves on with each read, so the order is the layout: 9 bytes above, 2 here, then 4
  // + 1 + 4 make 20. Records of 12 to 19 bytes, or of more than 20, stop after this field.
  if (data.size() >= kSensorLength) exceptionOfSensor_ = r.u16le().value();
  if (data.size() == kFullLength) {
    // Values above 0x7FFFFFFF turn negative, and FF FF FF FF reads as -1, the same as a missing
    // field.
    rebootCount_ = static_cast<int32_t>(r.u32le().value());
    mcuStatus_ = r.u8().value();
    noSleepTime_ = static_cast<int32_t>(r.u32le().value());
  }
  return {};
}

base::Bytes BandStatisticsInfo::data() const {
  // Missing fields are written too: a percentage of -1 goes out as FF and reads back as 255.
  return base::ByteWriter()
      .u8(static_cast<uint8_t>(percentOfLowLatency_))
      .u8(static_cast<uint8_t>(percentOfMedLatency_))
      .u8(static_cast<uint8_t>(percentOfHigLatency_))
      .u16le(static_cast<uint16_t>(avePowerWaste_))
      .u16le(static_cast<uint16_t>(adcOffset_))
      .u16le(static_cast<uint16_t>(adc_))
      .u16le(static_cast<uint16_t>(exceptionOfSensor_))
      .u32le(static_cast<uint32_t>(rebootCount_))
      .u8(static_cast<uint8_t>(mcuStatus_))
      .u32le(static_cast<uint32_t>(noSleepTime_))
      .take();
}

std::string BandStatisticsInfo::description() const {
  return base::stringWithFormat(
      "[[[ Band Statistics ]]]\n"
      "percentOfLowLatency: %d\n"
      "percentOfMedLatency: %d\n"
      "percentOfHigLatency: %d\n"
      "avePowerWaste: %d\n"
      "adcOffset: %d\n"
      "adc: %d\n"
      "exceptionOfSensor: %d\n"
      "rebootCount: %d\n"
      "mcuStatus: %d\n"
      "noSleepTime: %d",
      percentOfLowLatency_, percentOfMedLatency_, percentOfHigLatency_, avePowerWaste_, adcOffset_, adc_,
      exceptionOfSensor_, rebootCount_, mcuStatus_, noSleepTime_);
}

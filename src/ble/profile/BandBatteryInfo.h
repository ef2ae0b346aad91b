#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Bytes.h"
#include "base/Date.h"
#include "base/Json.h"
#include "base/Result.h"

// The band's battery record (FF0C), exactly 10 bytes: the level in percent,
// the last charge as year minus 2000, month minus 1, day, hour, minute and
// second, two bytes not read, and the status (2 charging, 3 full).
class BandBatteryInfo {
 public:
  static constexpr size_t kLength = 10;
  static constexpr int64_t kStatusCharging = 2;
  static constexpr int64_t kStatusFull = 3;

  static BandBatteryInfo initWithBandBatteryData(const base::Bytes& data);
  // Parses exactly 10 bytes; any other length logs "Erro band battery
  // data:%@" and changes nothing. A level of 0 is taken as 1; charge fields
  // that name no moment give no date.
  base::Status parseBandBatteryData(const base::Bytes& data);
  // This record's 10 bytes (the simulated band's answer); no date lays out
  // zero fields. A charge date outside the years 2000 to 2255 is refused.
  base::Result<base::Bytes> data() const;

  // Whether the last charge date can be shown: NO before a record was
  // parsed; a past date only within a year of now; a date that is now or
  // later (or none) becomes now and is valid.
  bool isValid();
  // "lastChargeDate:%@, %@%%, status: %@"
  std::string description() const;

  // The archive form: "lastChargeDate" (only when set), "batteryLevel",
  // "batteryStatus"; a decoded level of 0 becomes 1.
  base::json encodeWithCoder() const;
  static BandBatteryInfo initWithCoder(const base::json& archive);

  bool hasUpdate() const { return hasUpdate_; }
  const std::optional<base::Date>& lastChargeDate() const { return lastChargeDate_; }
  int64_t batteryLevel() const { return batteryLevel_; }
  int64_t batteryStatus() const { return batteryStatus_; }
  void setLastChargeDate(std::optional<base::Date> d) { lastChargeDate_ = d; }
  void setBatteryLevel(int64_t v) { batteryLevel_ = v; }
  void setBatteryStatus(int64_t v) { batteryStatus_ = v; }

 private:
  bool hasUpdate_ = false;
  std::optional<base::Date> lastChargeDate_;
  int64_t batteryLevel_ = 0;
  int64_t batteryStatus_ = 0;
};

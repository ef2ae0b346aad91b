/*
 * Translates the battery record between its 10 bytes, its fields and an archive. Parsing checks
 * the length before touching a field, so a refused record leaves the earlier values in place. A
 * successful parse also sets the flag that isValid requires; the archive does not carry that flag,
 * so a decoded object reports invalid until a record is parsed.
 */
#include "ble/profile/BandBatteryInfo.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "ble/profile/BleProfileError.h"
#include "ble/profile/detail/ProfileSupport.h"
#include "foundation/KVLogger.h"

using bleprofile::detail::CalendarFields;

BandBatteryInfo BandBatteryInfo::initWithBandBatteryData(const base::Bytes& data) {
  BandBatteryInfo info;
  (void)info.parseBandBatteryData(data);  // a refused record stays unfilled; the error is logged
  return info;
}

base::Status BandBatteryInfo::parseBandBatteryData(const base::Bytes& data) {
  if (data.size() != kLength) {
    KVERR(base::stringWithFormat("Erro band battery data:%@", base::describeBytes(data)));
    return bleProfileError(BleProfileErrc::recordLength,
                           "battery record of " + std::to_string(data.size()) + " bytes, 10 expected");
  }
  // For example, 80, 24, 0, 15, 8, 30, 0, x, x, 2 reads as 80 percent, last charged on 15 January
  // 2024 at 08:30:00, and charging. Bytes 7 and 8 are skipped.
  batteryLevel_ = data[0] == 0 ? 1 : data[0];
  batteryStatus_ = data[9];
  CalendarFields f{data[1] + 2000, data[2] + 1, data[3], data[4], data[5], data[6]};
  lastChargeDate_ = bleprofile::detail::dateFromFields(f);
  hasUpdate_ = true;
  KVLOG(base::stringWithFormat("Battery Info:%@", description()));
  return {};
}

base::Result<base::Bytes> BandBatteryInfo::data() const {
  base::ByteWriter w;
  w.u8(static_cast<uint8_t>(batteryLevel_));
  if (lastChargeDate_) {
    CalendarFields f = bleprofile::detail::calendarFields(*lastChargeDate_);
    // The year travels as one byte counted from 2000, so 2255 (255) is the last that fits.
    // Checking first keeps the cast from wrapping to another year.
    if (f.year < 2000 || f.year > 2255) {
      return bleProfileError(BleProfileErrc::dateOutOfRange,
                             "battery charge year " + std::to_string(f.year) + " outside 2000 to 2255");
    }
    w.u8(static_cast<uint8_t>(f.year - 2000))
        .u8(static_cast<uint8_t>(f.month - 1))
        .u8(static_cast<uint8_t>(f.day))
        .u8(static_cast<uint8_t>(f.hour))
        .u8(static_cast<uint8_t>(f.minute))
        .u8(static_cast<uint8_t>(f.second));
  } else {
    // Six zeros keep the later fields at their offsets. Read back, they carry day 0, which is no
    // calendar day.
    w.bytes(base::Bytes(6, 0));
  }
  // The two zero bytes fill offsets 7 and 8, which puts the status at offset 9, where the parser
  // looks for it.
  w.u16le(0).u8(static_cast<uint8_t>(batteryStatus_));
  return w.take();
}

bool BandBatteryInfo::isValid() {
  if (!hasUpdate_) return false;
  base::Date now = bleprofile::detail::now();
  if (lastChargeDate_ && *lastChargeDate_ < now) {
    int charged = bleprofile::detail::calendarFields(*lastChargeDate_).year;
    int current = bleprofile::detail::calendarFields(now).year;
    // Compares calendar years, not elapsed time: a charge in January 2024 still passes in December
    // 2025, while one in December 2023 fails in January 2025.
    return std::abs(current - charged) < 2;
  }
  // Changes the record: a later lastChargeDate() or data() returns this moment instead of what the
  // band sent.
  lastChargeDate_ = now;
  return true;
}

std::string BandBatteryInfo::description() const {
  return base::stringWithFormat("lastChargeDate:%@, %@%%, status: %@",
                                bleprofile::detail::describeDate(lastChargeDate_), std::to_string(batteryLevel_),
                                std::to_string(batteryStatus_));
}

base::json BandBatteryInfo::encodeWithCoder() const {
  base::json archive = base::json::object();
  if (lastChargeDate_) archive["lastChargeDate"] = lastChargeDate_->timeIntervalSince1970();
  archive["batteryLevel"] = batteryLevel_;
  archive["batteryStatus"] = batteryStatus_;
  return archive;
}

BandBatteryInfo BandBatteryInfo::initWithCoder(const base::json& archive) {
  BandBatteryInfo info;
  if (!archive.is_object()) return info;
  // A date that is not a number is skipped and leaves none set.
  if (auto it = archive.find("lastChargeDate"); it != archive.end() && it->is_number()) {
    info.lastChargeDate_ = base::Date::fromTimeIntervalSince1970(it->get<double>());
  }
  if (auto it = archive.find("batteryLevel"); it != archive.end()) {
    info.batteryLevel_ = bleprofile::detail::jsonInteger(*it).value_or(0);
  }
  if (auto it = archive.find("batteryStatus"); it != archive.end()) {
    info.batteryStatus_ = bleprofile::detail::jsonInteger(*it).value_or(0);
  }
  // Applies the parser's minimum of 1, which also covers an absent or non-numeric level.
  if (info.batteryLevel_ == 0) info.batteryLevel_ = 1;
  return info;
}

/*
 * Converts the 11-byte header of an activity block to calendar fields and back, and gathers the
 * minute bytes that follow it. The header is parsed first, because its block length decides how
 * much room appendActivityData reserves and when isFull turns true. Year and month are kept in
 * calendar form and shifted back only when headerData writes them. The text methods print the
 * fields as they stand, with no check that they name a real day.
 */
#include "ble/profile/BandRawData.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <initializer_list>

#include "base/Format.h"
#include "ble/profile/BleProfileError.h"
#include "ble/profile/detail/ProfileSupport.h"

using bleprofile::detail::CalendarFields;

namespace {

// Appends `v` as "%02lld" prints it: at least two digits.
void appendTwoDigits(std::string& out, int64_t v) {
  // Negative values need no padding: "%02lld" prints -1 as "-1", already two characters.
  if (v >= 0 && v < 10) out += '0';
  // The longest int64_t takes 20 characters with its sign, so to_chars cannot run out of room and
  // its error code is not looked at.
  char digits[24];
  out.append(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, v).ptr - digits));
}

// "a-b-c", then " d:e:f" when there are six fields, each at least two digits.
std::string dateText(std::initializer_list<int64_t> fields) {
  std::string out;
  out.reserve(24);
  size_t k = 0;
  for (int64_t field : fields) {
    // The separator depends on the index of the field about to be written: {2024, 3, 7, 8, 5, 0}
    // gives "2024-03-07 08:05:00".
    if (k > 0) out += k == 3 ? ' ' : k < 3 ? '-' : ':';
    appendTwoDigits(out, field);
    ++k;
  }
  return out;
}

bool fitsByte(int64_t v) { return v >= 0 && v <= 0xff; }

}  // namespace

BandRawData BandRawData::initWithBandData(const base::Bytes& data) {
  BandRawData block;
  (void)block.fillValueWithData(data);  // a refused header leaves every field 0
  return block;
}

base::Status BandRawData::fillValueWithData(const base::Bytes& data) {
  // No member is assigned until every check has passed, so a refusal leaves the block as it was;
  // the zeros after initWithBandData are those of a fresh block.
  if (data.size() != kHeaderLength) {
    return bleProfileError(BleProfileErrc::recordLength,
                           "activity block header of " + std::to_string(data.size()) + " bytes, 11 expected");
  }
  if (data[0] != kActivityHeaderType) {
    return bleProfileError(BleProfileErrc::recordType,
                           "activity block header of type " + std::to_string(data[0]) + ", type 1 expected");
  }
  CalendarFields f{data[1] + 2000, data[2] + 1, data[3], data[4], data[5], data[6]};
  // Low byte first: 2C 01 is 300 minutes, so the block is full at 900 bytes.
  int64_t currentLen = data[9] | data[10] << 8;
  // A block is filed under its start, so a start that names no moment would
  // put its minutes on a wrong day; the closing header carries no minutes.
  if (currentLen > 0 && !bleprofile::detail::fieldsAreValid(f)) {
    return bleProfileError(BleProfileErrc::dateOutOfRange,
                           base::stringWithFormat("activity block start %d-%d-%d %d:%d:%d names no moment", f.year,
                                                  f.month, f.day, f.hour, f.minute, f.second));
  }
  // timezone_ takes the type byte, which is 1 after a parse, and headerData writes it back as byte
  // 0. A block built through the setters needs 1 here before fillValueWithData accepts its header.
  timezone_ = data[0];
  year_ = f.year;
  month_ = f.month;
  day_ = f.day;
  hour_ = f.hour;
  minite_ = f.minute;
  second_ = f.second;
  totalLen_ = data[7] | data[8] << 8;
  currentLen_ = currentLen;
  return {};
}

base::Result<base::Bytes> BandRawData::headerData() const {
  // Tested before the casts below, which would wrap: year 2256 would go out as 0 and read back as
  // 2000.
  if (year_ < 2000 || year_ > 2255 || month_ < 1 || month_ > 12) {
    return bleProfileError(BleProfileErrc::dateOutOfRange,
                           base::stringWithFormat("activity block year %lld month %lld cannot be sent",
                                                  static_cast<long long>(year_), static_cast<long long>(month_)));
  }
  // Only widths are tested here, not the calendar: hour 99 passes.
  if (!fitsByte(timezone_) || !fitsByte(day_) || !fitsByte(hour_) || !fitsByte(minite_) || !fitsByte(second_) ||
      totalLen_ < 0 || totalLen_ > 0xffff || currentLen_ < 0 || currentLen_ > 0xffff) {
    return bleProfileError(BleProfileErrc::badArgument, "activity block field wider than its byte: " + description());
  }
  return base::ByteWriter()
      .u8(static_cast<uint8_t>(timezone_))
      .u8(static_cast<uint8_t>(year_ - 2000))
      .u8(static_cast<uint8_t>(month_ - 1))
      .u8(static_cast<uint8_t>(day_))
      .u8(static_cast<uint8_t>(hour_))
      .u8(static_cast<uint8_t>(minite_))
      .u8(static_cast<uint8_t>(second_))
      .u16le(static_cast<uint16_t>(totalLen_))
      .u16le(static_cast<uint16_t>(currentLen_))
      .take();
}

void BandRawData::appendActivityData(const base::Bytes& data) {
  // Room for the whole block at once: its minutes arrive a few at a time.
  const int64_t expected = currentBytes();
  // A length of 0 or below reserves nothing; cast to size_t, a negative one would become a huge
  // request.
  if (expected > 0 && activityData_.capacity() < static_cast<size_t>(expected)) {
    activityData_.reserve(static_cast<size_t>(expected));
  }
  activityData_.insert(activityData_.end(), data.begin(), data.end());
}

bool BandRawData::isFull() const { return static_cast<int64_t>(activityData_.size()) >= currentBytes(); }

bool BandRawData::isValidTime() const {
  // Only years are compared: in 2025, any day of 2024 to 2026 passes.
  int64_t current = bleprofile::detail::calendarFields(bleprofile::detail::now()).year;
  return std::llabs(year_ - current) < 2;
}

std::string BandRawData::dateStr() const { return dateText({year_, month_, day_, hour_, minite_, second_}); }

std::optional<base::Date> BandRawData::date() const {
  // Clamping before the cast keeps a wild value out of range; cut to 32 bits, a month of
  // 4294967297 would turn into 1.
  auto narrow = [](int64_t v) { return static_cast<int>(std::max<int64_t>(-1, std::min<int64_t>(v, 1000000))); };
  CalendarFields f{narrow(year_), narrow(month_), narrow(day_), narrow(hour_), narrow(minite_), narrow(second_)};
  return bleprofile::detail::dateFromFields(f);
}

std::string BandRawData::dateShortStr() const { return dateText({year_, month_, day_}); }

std::string BandRawData::description() const {
  // A block's minutes run to kilobytes of hex: the text is put together once.
  const std::string bytes = base::describeBytes(activityData_);
  const std::string date = dateStr();
  const std::string current = std::to_string(currentLen_);
  const std::string total = std::to_string(totalLen_);
  std::string out;
  // The fixed text takes 44 characters, within the 64 allowed for it.
  out.reserve(64 + date.size() + current.size() + total.size() + bytes.size());
  out.append("[Band Raw Data] ").append(date).append(", cur len = ").append(current);
  out.append(", total len = ").append(total).append("\n").append(bytes).append("\n");
  return out;
}

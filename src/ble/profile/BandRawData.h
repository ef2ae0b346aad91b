#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Bytes.h"
#include "base/Date.h"
#include "base/Result.h"

// One block of the band's activity stream (FF07): an 11-byte header (type 1,
// year minus 2000, month minus 1, day, hour, minute, second, then the minutes
// of the whole transfer and of this block, unsigned 16-bit little-endian)
// followed by 3 bytes a minute. The header's fields are kept as the full
// year and the month 1 to 12.
class BandRawData {
 public:
  static constexpr size_t kHeaderLength = 11;
  static constexpr uint8_t kActivityHeaderType = 1;
  static constexpr int64_t kBytesPerMinute = 3;

  BandRawData() = default;
  // A block whose header is parsed with fillValueWithData; a refused header
  // leaves every field 0.
  static BandRawData initWithBandData(const base::Bytes& data);
  // Parses exactly 11 bytes of type 1. A header that opens a block (current
  // length above 0) must carry a real date and time. A refused header leaves
  // every field 0; since a current length of 0 also marks the end of a
  // transfer, callers tell the two apart by this status.
  base::Status fillValueWithData(const base::Bytes& data);
  // The 11 header bytes of these fields; a year outside 2000 to 2255, a month
  // outside 1 to 12 or a field wider than its byte is refused.
  base::Result<base::Bytes> headerData() const;

  // Appends minute bytes (nothing for empty bytes).
  void appendActivityData(const base::Bytes& data);
  // Whether the block holds at least currentBytes bytes (at once for an empty block).
  bool isFull() const;
  int64_t totalBytes() const { return totalLen_ * kBytesPerMinute; }
  int64_t currentBytes() const { return currentLen_ * kBytesPerMinute; }
  // Whether the block's year lies within a year of the current one.
  bool isValidTime() const;
  // "yyyy-MM-dd HH:mm:ss" of the start, each part at least two digits.
  std::string dateStr() const;
  // The start in the phone's time zone; none when the fields name no moment.
  std::optional<base::Date> date() const;
  // "yyyy-MM-dd" of the start.
  std::string dateShortStr() const;
  // The minute of the day at which the block starts.
  int64_t getIndexInOneDay() const { return hour_ * 60 + minite_; }
  // "[Band Raw Data] %@, cur len = %@, total len = %@\n%@\n"
  std::string description() const;

  int64_t timezone() const { return timezone_; }
  int64_t year() const { return year_; }
  int64_t month() const { return month_; }
  int64_t day() const { return day_; }
  int64_t hour() const { return hour_; }
  int64_t minite() const { return minite_; }
  int64_t second() const { return second_; }
  int64_t totalLen() const { return totalLen_; }
  int64_t currentLen() const { return currentLen_; }
  int64_t bandType() const { return bandType_; }
  const base::Bytes& activityData() const { return activityData_; }
  void setTimezone(int64_t v) { timezone_ = v; }
  void setYear(int64_t v) { year_ = v; }
  void setMonth(int64_t v) { month_ = v; }
  void setDay(int64_t v) { day_ = v; }
  void setHour(int64_t v) { hour_ = v; }
  void setMinite(int64_t v) { minite_ = v; }
  void setSecond(int64_t v) { second_ = v; }
  void setTotalLen(int64_t v) { totalLen_ = v; }
  void setCurrentLen(int64_t v) { currentLen_ = v; }
  void setBandType(int64_t v) { bandType_ = v; }

 private:
  int64_t timezone_ = 0;
  int64_t year_ = 0;
  int64_t month_ = 0;
  int64_t day_ = 0;
  int64_t hour_ = 0;
  int64_t minite_ = 0;
  int64_t second_ = 0;
  int64_t totalLen_ = 0;
  int64_t currentLen_ = 0;
  int64_t bandType_ = 0;
  base::Bytes activityData_;
};

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "analysis/MinuteRecord.h"
#include "base/Date.h"
#include "base/Result.h"

// One minute of band activity, 3 bytes: category (126: the band has no data
// for the minute; else mode in bits 0-3 (MinuteMode), level in bits 4-7),
// intensity, steps.
struct MinuteSample {
  static constexpr size_t kBytes = kSampleBytes;
  static constexpr uint8_t kNoDataCategory = MinuteMode::kNoData;
  // The merge also takes this category as an empty minute.
  static constexpr uint8_t kEmptyCategory = 127;

  uint8_t category = kNoDataCategory;
  uint8_t intensity = 0;
  uint8_t steps = 0;

  // Whether the merge treats a minute of this category as holding nothing.
  static bool isEmptyForMerge(uint8_t category) { return category == kNoDataCategory || category == kEmptyCategory; }
  bool operator==(const MinuteSample&) const = default;
};

namespace banddata {

// A day of minutes runs from its local midnight: the analysis library's day.
inline constexpr int64_t kMinutesPerDay = ::kMinutesPerDay;
inline constexpr size_t kDayBytes = ::kDayBytes;  // 4,320

// "yyyy-MM-dd" of the local day of `date`: the key of day rows and sections.
std::string dayText(base::Date date);
// The local midnight of a "yyyy-MM-dd" text; an error for any other text.
base::Result<base::Date> dayFromText(const std::string& text);
// Whether `date` lies on today's local day (the platform clock's now).
bool isToday(base::Date date);

// While one is alive on a thread, dayText and dayFromText on that thread
// remember their answers: a batch of days reads the calendar once per day
// instead of once per use, and sees one time zone throughout.
class DayTextMemo {
 public:
  DayTextMemo();
  ~DayTextMemo();
  DayTextMemo(const DayTextMemo&) = delete;
  DayTextMemo& operator=(const DayTextMemo&) = delete;
};

}  // namespace banddata

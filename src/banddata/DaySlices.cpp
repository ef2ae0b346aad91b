/*
 * Works out which minutes of a band block belong to which calendar day. The usable count comes
 * first, then the header's start is checked, then the block is walked midnight by midnight; slices
 * carry offsets into the block, not copies of its bytes.
 */
#include "banddata/DaySlices.h"

#include <algorithm>

#include "banddata/MinuteSample.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "ble/profile/BandRawData.h"

namespace banddata {

namespace {
constexpr const char* kErrorDomain = "banddata.block";
}

size_t DaySlice::byteCount() const { return static_cast<size_t>(minuteCount) * MinuteSample::kBytes; }

int64_t carriedMinutes(const BandRawData& block) {
  if (block.currentLen() <= 0) return 0;
  // Whole-number division drops a trailing partial sample: 32 bytes count as 10 minutes.
  int64_t present = static_cast<int64_t>(block.activityData().size() / MinuteSample::kBytes);
  return std::min(block.currentLen(), present);
}

base::Result<std::vector<DaySlice>> sliceBlockByDay(const BandRawData& block) {
  std::vector<DaySlice> slices;
  int64_t left = carriedMinutes(block);
  if (left <= 0) return slices;
  std::optional<base::Date> start = block.date();
  int64_t minute = block.getIndexInOneDay();
  if (!start || minute < 0 || minute >= kMinutesPerDay) {
    return base::Error{kErrorDomain, 1, base::stringWithFormat("block header %@ names no moment", block.dateStr())};
  }
  base::Date day = base::Calendar::startOfDay(*start);
  size_t offset = 0;
  while (left > 0) {
    // Starting at minute 1430 with 20 minutes left, this gives 10 minutes at offset 0, then 10
    // from minute 0 of the next day at offset 30.
    int64_t n = std::min(kMinutesPerDay - minute, left);
    slices.push_back(DaySlice{day, minute, n, offset});
    offset += static_cast<size_t>(n) * MinuteSample::kBytes;
    left -= n;
    minute = 0;
    day = base::Calendar::dateByAddingDays(day, 1);
  }
  return slices;
}

}  // namespace banddata

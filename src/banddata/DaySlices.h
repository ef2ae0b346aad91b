#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Date.h"
#include "base/Result.h"

class BandRawData;

namespace banddata {

// One day's share of a band block: minutes startMinute .. endMinute() of the
// day whose local midnight is `day`, taken from the block's minute bytes
// starting at byteOffset.
struct DaySlice {
  base::Date day;
  int64_t startMinute = 0;
  int64_t minuteCount = 0;
  size_t byteOffset = 0;

  int64_t endMinute() const { return startMinute + minuteCount - 1; }
  size_t byteCount() const;
  bool operator==(const DaySlice&) const = default;
};

// The minutes a block really carries: its counted minutes, or fewer when its
// bytes end early (bytes past the counted minutes are ignored).
int64_t carriedMinutes(const BandRawData& block);

// Cuts a block at local midnights: from its start minute to the end of its
// day, then whole days, then the rest. A block without minutes gives no
// slice; a header that names no moment is an error.
base::Result<std::vector<DaySlice>> sliceBlockByDay(const BandRawData& block);

}  // namespace banddata

#pragma once

#include <string>
#include <vector>

#include "base/Date.h"
#include "ble/profile/BandRawData.h"

namespace tarlin::test::crash {

// Where the child running a synchronisation's storage kills itself (SIGKILL,
// no clean-up of any kind).
enum class KillPoint {
  none,            // runs to the end and acknowledges the minutes
  afterSections,   // right after the sections' commit
  midDayBatch,     // at the n-th day row written, inside a batch
  beforeAckMoves,  // after the pipeline answered, before the last sync date is saved
};

// "none", "after-sections", "mid-day-batch", "before-ack".
const char* nameOf(KillPoint point);

inline constexpr const char* kUserId = "1001";
inline constexpr int kDays = 6;

// What the band sends: a block of a day's length from 10:00 of each day from
// 2026-03-01, so every block crosses a midnight, each minute distinct.
std::vector<BandRawData> blocks();
// The closing header's date: what the controller acknowledges.
base::Date acknowledgedDate();

}  // namespace tarlin::test::crash

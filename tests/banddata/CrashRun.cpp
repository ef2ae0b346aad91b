/*
 * Supplies the fixed input of the crash runs: the point names the child matches against its
 * argument, six day-long blocks of minutes, and the date acknowledged after them.
 */
#include "CrashRun.h"

#include "BandBlocks.h"
#include "base/Calendar.h"

namespace tarlin::test::crash {

const char* nameOf(KillPoint point) {
  switch (point) {
    case KillPoint::none:
      return "none";
    case KillPoint::afterSections:
      return "after-sections";
    case KillPoint::midDayBatch:
      return "mid-day-batch";
    case KillPoint::beforeAckMoves:
      return "before-ack";
  }
  return "none";
}

std::vector<BandRawData> blocks() {
  std::vector<BandRawData> all;
  base::Date first = base::Calendar::parse("2026-03-01", "yyyy-MM-dd").value();
  for (int d = 0; d < kDays; ++d) {
    // Three bytes a minute. The second is at most 5 * 40 + 39 = 239, so it fits a byte and no two
    // days share a value.
    base::Bytes minutes;
    for (int m = 0; m < 1440; ++m) {
      // Walking minutes whose steps and intensity name the day and minute.
      minutes.push_back(0x11);
      minutes.push_back(static_cast<uint8_t>(d * 40 + m % 40));
      minutes.push_back(static_cast<uint8_t>(m % 251));
    }
    base::Date day = base::Calendar::dateByAddingDays(first, d);
    all.push_back(bandBlock(base::Calendar::format(day, "yyyy-MM-dd"), 10, 0, minutes));
  }
  return all;
}

base::Date acknowledgedDate() {
  // The last block starts on 2026-03-06 and ends the next day, so this date lies after all the
  // minutes.
  return base::Calendar::parse("2026-03-08", "yyyy-MM-dd").value().dateByAddingTimeInterval(9 * 3600);
}

}  // namespace tarlin::test::crash

#pragma once

#include <cstdint>
#include <string>

#include "ui/navigation/ScreenNames.h"

struct KVSportRunSummaryItem;

// What the openers of the run detail ("KVRunDetailBasicViewController", made
// by class name) give it before it is shown: the run's summary (its track id
// and source then come from it), or a track id and source alone; and the
// origin, 1 when a run has just ended (its back button returns to the
// navigation root), 0 otherwise. Main thread.
class KVRunDetailInputs {
 public:
  static constexpr const char* kClassName = ui::screen::KVRunDetailBasicViewController;
  virtual ~KVRunDetailInputs() = default;
  virtual void setSummaryItem(const KVSportRunSummaryItem& summaryItem) = 0;
  virtual void setTrackId(int64_t trackId) = 0;
  virtual void setSource(const std::string& source) = 0;
  virtual void setFromType(uint64_t fromType) = 0;
};

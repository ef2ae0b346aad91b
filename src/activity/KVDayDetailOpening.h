#pragma once

#include <functional>
#include <memory>

#include "base/Date.h"

class KVDayModel;

// What opening the day detail screen takes: the day shown, its neighbours' models and the
// card shown first (0 calories, 1 steps, 2 sleep). The day and week screens implement it;
// the notifications and the home screen open the day detail through it. Main thread.
class KVDayDetailOpening {
 public:
  enum DisplayType : int64_t { kDisplayConsume = 0, kDisplayStep = 1, kDisplaySleep = 2 };

  virtual ~KVDayDetailOpening() = default;
  // Opens the day detail on `currentDate` with the models of the day before, the day and
  // the day after (placeholders while they load).
  virtual void openDayDetail(base::Date currentDate, std::shared_ptr<const KVDayModel> left,
                             std::shared_ptr<const KVDayModel> middle, std::shared_ptr<const KVDayModel> right,
                             DisplayType displayType) = 0;
};

// Opens the day detail on today (the local midnight of the clock's now) with
// the models `load` gives for yesterday, today and tomorrow, asked in that
// order (none where it gives none). Main thread.
void openDayDetailOnToday(KVDayDetailOpening& opening, KVDayDetailOpening::DisplayType displayType,
                          const std::function<std::shared_ptr<const KVDayModel>(base::Date day)>& load);

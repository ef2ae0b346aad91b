#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "activity/ActivityTimelineItems.h"
#include "activity/KVReachGoalRows.h"
#include "base/Date.h"
#include "base/Signal.h"
#include "base/Subscription.h"

// Whether today's step and calorie goals count as reached, each change of
// that state recorded with its minute in the goal's table (KVReachGoalRows.h),
// and for each reached goal a timeline item marking the moment the state last
// turned to reached, as seen here: the first update after the goal was
// passed. The timeline builder adds both items to every rebuild.
//
// An update: reached = today's value is not 0 and at or above the goal in
// force now. Without a row ending at or before now, a row (now, reached) is
// written; a row of another state is moved to (now, reached), replacing it,
// so the table keeps the latest change; a row of the same state stays as it
// is, even one left by an earlier day (today's item then takes that day's
// time of day). Storage faults are logged; the item follows the state.
//
// Main thread: the band states arrive there, and the goal store's hooks
// (KVUserGoalHandler) post there from elsewhere.
class KVReachGoalObserver : public std::enable_shared_from_this<KVReachGoalObserver> {
 public:
  // Made on first use, which runs the step update then the calorie update;
  // forgotten between tests.
  static std::shared_ptr<KVReachGoalObserver> shareInstance();
  // The instance if one was made.
  static std::shared_ptr<KVReachGoalObserver> existingInstance();

  // Every state 5 (synchronisation succeeded) runs the step update, then the
  // calorie update. The composition root hands the band controller's states
  // here before any screen subscribes to them, so the goals are current when
  // a screen rebuilds the timeline. Replaces an earlier subscription.
  void observeBandStates(const base::Signal<int64_t>& states);

  void updateTimeLineStepReachGoalIfNeed();
  void updateTimeLineBurnReachGoalIfNeed();

  // The current items, null while the goal does not count as reached.
  std::shared_ptr<ActivityStepsReachGoal> timeLineStepReachGoal() const { return step_; }
  std::shared_ptr<ActivityBurnReachGoal> timeLineBurnReachGoal() const { return burn_; }
  // Sign-out: both items go.
  void dropItems();

  // Days in a row the goal was beaten: today always counts, then each day
  // back from yesterday whose summary's total is strictly above the goal
  // stored with it; a day without a record ends the count.
  uint64_t continuousDaysStepReachGoal() const;
  uint64_t continuousDaysBurnReachGoal() const;

  // The row with the latest date at or before `date`; nothing without one,
  // and nothing when that row's date cannot be read (or on a storage fault).
  static std::optional<KVStepReachGoal> stepReachGoalBeforeDate(base::Date date);
  static std::optional<KVBurnReachGoal> burnReachGoalBeforeDate(base::Date date);

 private:
  std::shared_ptr<ActivityStepsReachGoal> step_;
  std::shared_ptr<ActivityBurnReachGoal> burn_;
  base::Subscription bandStates_;
};

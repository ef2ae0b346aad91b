/*
 * Keeps, for the step goal and the calorie goal, a stored row saying whether the goal is reached
 * and since when, and holds a timeline item while it is. An update compares today's figure with
 * the goal, brings the row up to date and takes the item's start from the row's date. Updates run
 * when the observed state reports a successful sync and can also be called directly. The streak
 * counts work apart from these rows, reading day records backwards from yesterday.
 */
#include "activity/KVReachGoalObserver.h"

#include "banddata/KVBandDataModel.h"
#include "banddata/query/KVBandDataManager.h"
#include "base/Calendar.h"
#include "base/SharedInstance.h"
#include "cloud/user/KVUserGoalHandler.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"

namespace {

constexpr int64_t kSyncSucceeded = 5;

base::SharedInstance<KVReachGoalObserver>& slot() {
  static auto* made =
      new base::SharedInstance<KVReachGoalObserver>([] { return std::make_shared<KVReachGoalObserver>(); },
                                                    [](const std::shared_ptr<KVReachGoalObserver>& observer) {
                                                      observer->updateTimeLineStepReachGoalIfNeed();
                                                      observer->updateTimeLineBurnReachGoalIfNeed();
                                                    });
  return *made;
}

template <class Row>
std::optional<Row> rowBeforeDate(base::Date date) {
  // The fixed-width text sorts as the moments do, so the bound text compares in time order.
  auto rows =
      foundation::ModelStore<Row>::searchWithWhere({"date <= ?", {Row::dateText(date)}}, {{"date", true}}, 0, 1);
  if (!rows.ok()) {
    KVERR(Row::getTableName() + " not read: " + rows.error().message);
    return std::nullopt;
  }
  // A failed read, an empty result and a row without a date all answer nothing, so updateRow can
  // use the date of a returned row unchecked.
  if (rows.value().empty() || !rows.value().front().date()) return std::nullopt;
  return std::move(rows.value().front());
}

template <class Row>
void saveRow(Row& row) {
  if (base::Status saved = foundation::ModelStore<Row>::saveToDB(row); !saved.ok()) {
    KVERR(Row::getTableName() + " not saved: " + saved.error().message);
  }
}

// Brings one goal's row up to date; answers when the reached state began, or
// nothing while the goal is not reached.
template <class Row>
std::optional<base::Date> updateRow(bool reached, base::Date now) {
  // The row keeps the minute; the item follows what the row keeps.
  const base::Date minute = Row::dateFromText(Row::dateText(now)).value_or(now);
  std::optional<Row> row = rowBeforeDate<Row>(now);
  if (!row) {
    Row fresh;
    fresh.setDate(minute);
    fresh.setIsReach(reached);
    saveRow(fresh);
    return reached ? std::optional<base::Date>(minute) : std::nullopt;
  }
  // A change of state moves the date: a row unreached since 09:00 becomes a reached row at 14:32
  // when the goal is met at 14:32:40. Later updates in the same state leave that time alone.
  if (row->isReach() != reached) {
    // The date is the key: the moved row is saved first and the old key
    // removed after, so a failed save leaves the previous row, never none.
    const std::string oldKey = Row::dateText(*row->date());
    row->setDate(minute);
    row->setIsReach(reached);
    if (base::Status saved = foundation::ModelStore<Row>::saveToDB(*row); !saved.ok()) {
      KVERR(Row::getTableName() + " not saved: " + saved.error().message);
    } else if (oldKey != Row::dateText(minute)) {
      // A change within the same minute saves under the old key; deleting that key would then
      // remove the row just written, hence the comparison above.
      base::Status removed = foundation::ModelStore<Row>::deleteWithWhere({"date = ?", {oldKey}});
      if (!removed.ok()) KVERR(Row::getTableName() + " kept its previous row: " + removed.error().message);
    }
  }
  return reached ? row->date() : std::nullopt;
}

// Gives 450 for 07:30 on a day without a clock change; the value is the time elapsed since the
// start of that date's own day.
float minutesIntoDay(base::Date date) {
  return static_cast<float>((date.timeIntervalSince1970() - base::Calendar::startOfDay(date).timeIntervalSince1970()) /
                            60.0);
}

// The count starts at 1 for today, which is not checked here. If yesterday and the day before beat
// the goal and the third day back did not, the result is 3. A failed read or a day without a band
// summary ends the run like a missed goal.
template <class Beaten>
uint64_t streak(Beaten beaten) {
  uint64_t count = 1;
  base::Date day = base::Calendar::dateByAddingDays(platform::Clock::current().now(), -1);
  for (;;) {
    auto record = KVBandDataModel::modelOfDate(day);
    if (!record.ok() || !record.value() || !record.value()->summaryOfBand) break;
    if (!beaten(*record.value()->summaryOfBand)) break;
    ++count;
    day = base::Calendar::dateByAddingDays(day, -1);
  }
  return count;
}

}  // namespace

std::shared_ptr<KVReachGoalObserver> KVReachGoalObserver::shareInstance() { return slot().get(); }

std::shared_ptr<KVReachGoalObserver> KVReachGoalObserver::existingInstance() { return slot().current(); }

void KVReachGoalObserver::observeBandStates(const base::Signal<int64_t>& states) {
  // The observer keeps the subscription, so the callback holds it weakly and does nothing once it
  // is gone.
  std::weak_ptr<KVReachGoalObserver> weak = weak_from_this();
  bandStates_ = states.subscribeNext([weak](const int64_t& state) {
    if (state != kSyncSucceeded) return;
    if (auto observer = weak.lock()) {
      observer->updateTimeLineStepReachGoalIfNeed();
      observer->updateTimeLineBurnReachGoalIfNeed();
    }
  });
}

void KVReachGoalObserver::updateTimeLineStepReachGoalIfNeed() {
  const base::Date now = platform::Clock::current().now();
  const int64_t steps = KVBandDataManager::shared()->stepsToday();
  // A count of 0 is not reached even against a goal of 0, while a count equal to a nonzero goal
  // is.
  const bool reached = steps != 0 && steps >= KVUserGoalHandler::stepGoalOnDate(now);
  step_.reset();
  if (std::optional<base::Date> since = updateRow<KVStepReachGoal>(reached, now)) {
    step_ = std::make_shared<ActivityStepsReachGoal>();
    step_->timeStart = minutesIntoDay(*since);
  }
}

void KVReachGoalObserver::updateTimeLineBurnReachGoalIfNeed() {
  const base::Date now = platform::Clock::current().now();
  const int64_t calories = KVBandDataManager::shared()->caloriesToday();
  const bool reached = calories != 0 && calories >= KVUserGoalHandler::consumptionGoalOnDate(now);
  burn_.reset();
  if (std::optional<base::Date> since = updateRow<KVBurnReachGoal>(reached, now)) {
    burn_ = std::make_shared<ActivityBurnReachGoal>();
    burn_->timeStart = minutesIntoDay(*since);
  }
}

// Only the items in memory go; the rows stay, so a later update can build an item again with the
// start its row keeps.
void KVReachGoalObserver::dropItems() {
  step_.reset();
  burn_.reset();
}

uint64_t KVReachGoalObserver::continuousDaysStepReachGoal() const {
  // The comparison is strict: a day that ended exactly at its goal stops the streak.
  return streak([](const KVBandSummary& day) { return day.stepTotalCount > day.stepGoal; });
}

uint64_t KVReachGoalObserver::continuousDaysBurnReachGoal() const {
  return streak([](const KVBandSummary& day) { return day.totalCalories > day.caloriesGoal; });
}

std::optional<KVStepReachGoal> KVReachGoalObserver::stepReachGoalBeforeDate(base::Date date) {
  return rowBeforeDate<KVStepReachGoal>(date);
}

std::optional<KVBurnReachGoal> KVReachGoalObserver::burnReachGoalBeforeDate(base::Date date) {
  return rowBeforeDate<KVBurnReachGoal>(date);
}

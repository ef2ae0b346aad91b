/*
 * Answers which goals hold on a day and writes new ones into a dated history. A query takes the
 * newest row of that day or earlier and falls back to defaults computed from the profile; an
 * update copies that row, changes one field and saves the copy under the given day. Updates run
 * one at a time under one mutex, while the hooks sit behind another and are copied out before use,
 * so neither mutex is held while a hook runs.
 */
#include "cloud/user/KVUserGoalHandler.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"

namespace {

struct Hooks {
  std::mutex mutex;  // guards the three hooks
  std::function<void()> stepGoalUpdated;
  std::function<void()> consumptionGoalUpdated;
  std::function<void()> caloriesUpdater;
};

Hooks& hooks() {
  static auto* h = base::withResetHook(new Hooks, &KVUserGoalHandler::resetForTesting);
  return *h;
}

std::function<void()> hook(std::function<void()> Hooks::*which) {
  Hooks& h = hooks();
  std::lock_guard lock(h.mutex);
  return h.*which;
}

// One update at a time: each reads the row in force and writes it back.
std::mutex& updateMutex() {
  static auto* m = new std::mutex;
  return *m;
}

std::optional<int64_t> ageOfProfile() {
  std::string text = KVUserInfo::defaultUserInfo()->getUserAge();
  // A sign, a space or a decimal point makes the age unknown, so "-3" and "4.5" both count as no
  // age.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
    return std::nullopt;
  }
  // Nine digits always fit; a long enough run of digits would make std::stoll throw.
  if (text.size() > 9) return std::nullopt;
  return std::stoll(text);
}

enum class Field { Step, Consumption, Headline };

// With 9000 steps in force since 2024-03-01, setting 400 calories on 2024-03-05 saves a row of
// 9000 and 400 dated 2024-03-05. Later rows are not touched, so the new values hold only until the
// next later row.
void updateGoal(Field field, int64_t value, base::Date date) {
  // The only default computed under this lock is the step goal, which runs no hook; running the
  // calorie updater here would deadlock if it updated a goal.
  std::lock_guard lock(updateMutex());
  std::optional<KVUserGoal> inForce = KVUserGoalHandler::userGoalBeforeDate(date);
  KVUserGoal row;
  if (inForce) {
    row = *inForce;
  } else {
    row.setConsumptionGoal(0);  // 0 reads as the default calorie goal
    row.setDefaultGoal(KVGoalTypeSteps);
  }
  // A history row never carries a step goal of 0: that would be the goal
  // from this day on.
  if (!inForce || row.goal() <= 0) row.setGoal(KVUserGoalHandler::defaultGoalWithType(KVGoalTypeSteps));
  switch (field) {
    case Field::Step:
      row.setGoal(value);
      break;
    case Field::Consumption:
      row.setConsumptionGoal(value);
      break;
    case Field::Headline:
      row.setDefaultGoal(value);
      break;
  }
  row.setDate(date);
  // The row of this day is replaced whole; a failed save leaves the history
  // as it was, since nothing else was written.
  base::Status saved = foundation::ModelStore<KVUserGoal>::saveToDB(row);
  if (!saved.ok()) {
    KVERR(base::stringWithFormat("cannot save the goal of %@: %@", KVUserGoal::dateText(date), saved.error()));
  }
}

}  // namespace

std::optional<KVUserGoal> KVUserGoalHandler::userGoalBeforeDate(base::Date date) {
  // Days compare as texts, and the descending order puts the nearest earlier day first: with rows
  // of 2024-03-01 and 2024-03-10, a query for 2024-03-07 finds the first.
  auto found = foundation::ModelStore<KVUserGoal>::searchSingleWithWhere(
      foundation::SqlWhere{"date <= ?", {KVUserGoal::dateText(date)}}, {foundation::SqlOrder{"date", true}});
  // A failed read is logged and then looks like an empty history, so the queries answer their
  // defaults.
  if (!found.ok()) {
    KVERR(base::stringWithFormat("cannot read the goal history: %@", found.error()));
    return std::nullopt;
  }
  return std::move(found.value());
}

int64_t KVUserGoalHandler::stepGoalOnDate(base::Date date) {
  std::optional<KVUserGoal> row = userGoalBeforeDate(date);
  return row ? row->goal() : defaultGoalWithType(KVGoalTypeSteps);
}

int64_t KVUserGoalHandler::consumptionGoalOnDate(base::Date date) {
  std::optional<KVUserGoal> row = userGoalBeforeDate(date);
  if (row && row->consumptionGoal() != 0) return row->consumptionGoal();
  return defaultGoalWithType(KVGoalTypeCalories);
}

int64_t KVUserGoalHandler::defaultGoalOnDate(base::Date date) {
  std::optional<KVUserGoal> row = userGoalBeforeDate(date);
  // Without a row the steps lead, as the goal screen and the home screen show them.
  return row ? row->defaultGoal() : KVGoalTypeSteps;
}

void KVUserGoalHandler::updateStepGoalOnDate(int64_t goal, base::Date date) {
  updateGoal(Field::Step, goal, date);
  if (auto observer = hook(&Hooks::stepGoalUpdated)) observer();
}

void KVUserGoalHandler::updateConsumptionGoalOnDate(int64_t goal, base::Date date) {
  updateGoal(Field::Consumption, goal, date);
  if (auto observer = hook(&Hooks::consumptionGoalUpdated)) observer();
}

void KVUserGoalHandler::updateDefaultGoalOnDate(int64_t goal, base::Date date) {
  updateGoal(Field::Headline, goal, date);
}

int64_t KVUserGoalHandler::defaultGoalWithType(int64_t type) {
  if (type != KVGoalTypeCalories) return defaultStepGoalForAge(ageOfProfile());
  // The updater may change the profile's figure, so it runs before the read. It must not ask for
  // the default calorie goal itself, which would call it again without end.
  if (auto updater = hook(&Hooks::caloriesUpdater)) updater();
  int64_t calories = KVUserInfo::defaultUserInfo()->getDefaultDailyCaloriesGoal();
  return std::clamp(calories, kMinDefaultCalories, kMaxDefaultCalories);
}

int64_t KVUserGoalHandler::defaultStepGoalForAge(std::optional<int64_t> age) {
  // The bounds are tested in rising order, so each line needs only its upper one: 4 gives 5000, 5
  // and 17 give 12000, 18 gives 8000.
  if (!age || *age < 0) return 8000;
  if (*age <= 4) return 5000;
  if (*age <= 17) return 12000;
  return 8000;
}

void KVUserGoalHandler::setReachGoalObserver(std::function<void()> stepGoalUpdated,
                                             std::function<void()> consumptionGoalUpdated) {
  Hooks& h = hooks();
  std::lock_guard lock(h.mutex);
  h.stepGoalUpdated = std::move(stepGoalUpdated);
  h.consumptionGoalUpdated = std::move(consumptionGoalUpdated);
}

void KVUserGoalHandler::setDefaultCaloriesGoalUpdater(std::function<void()> updater) {
  Hooks& h = hooks();
  std::lock_guard lock(h.mutex);
  h.caloriesUpdater = std::move(updater);
}

void KVUserGoalHandler::resetForTesting() {
  setReachGoalObserver(nullptr, nullptr);
  setDefaultCaloriesGoalUpdater(nullptr);
  KVUserGoal::resetForTesting();
}

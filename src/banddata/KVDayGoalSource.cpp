/*
 * Answers which step and calorie goal holds on a day, through one process-wide source that can be
 * swapped. Until a source is registered, goals come from an in-memory map and the user's profile.
 * After registerAtStartUp, calls are forwarded to the goal history.
 */
#include "banddata/KVDayGoalSource.h"

#include <algorithm>
#include <charconv>

#include "banddata/BandDataProcess.h"
#include "base/Calendar.h"
#include "base/SharedInstance.h"
#include "cloud/user/KVUserGoalHandler.h"
#include "cloud/user/KVUserSetting.h"
#include "foundation/KVUserInfo.h"

namespace {

// The registered source, or the default one until a source registers.
base::SharedInstance<KVDayGoalSource>& registered() {
  // Allocated once and not deleted, so callers running during static destruction still find it.
  static auto* slot =
      new base::SharedInstance<KVDayGoalSource>([] { return std::make_shared<KVDefaultDayGoalSource>(); });
  return *slot;
}

constexpr int64_t kCaloriesGoalMin = 100;
constexpr int64_t kCaloriesGoalMax = 5000;

}  // namespace

KVDayGoalSource::~KVDayGoalSource() = default;

std::shared_ptr<KVDayGoalSource> KVDayGoalSource::current() { return registered().get(); }

void KVDayGoalSource::registerSource(std::shared_ptr<KVDayGoalSource> source) { registered().set(std::move(source)); }

int64_t KVDefaultDayGoalSource::defaultStepGoalForAge(int64_t age) {
  if (age < 0) return 8000;  // an unknown age gets the adult goal
  if (age < 5) return 5000;
  if (age <= 17) return 12000;
  return 8000;
}

int64_t KVDefaultDayGoalSource::stepGoalOnDate(base::Date date) {
  {
    std::lock_guard lock(mutex_);
    // The last entry at or before the day's midnight wins. With goals set on the 1st and the 5th,
    // the 3rd gets the 1st's goal, and a day before the 1st falls through to the age default.
    auto it = stepGoals_.upper_bound(base::Calendar::startOfDay(date).secondsSince1970);
    if (it != stepGoals_.begin()) return std::prev(it)->second;
  }
  std::string ageText = KVUserInfo::defaultUserInfo()->getUserAge();
  int64_t age = -1;
  auto [end, error] = std::from_chars(ageText.data(), ageText.data() + ageText.size(), age);
  // Text that is empty or has trailing characters, such as "12a", counts as an unknown age.
  if (error != std::errc() || end != ageText.data() + ageText.size()) age = -1;
  return defaultStepGoalForAge(age);
}

int64_t KVDefaultDayGoalSource::consumptionGoalOnDate(base::Date) {
  // Runs before the read so that the goal reflects the current profile; the date plays no part.
  update_default_calories_goal();
  return std::clamp(KVUserInfo::defaultUserInfo()->getDefaultDailyCaloriesGoal(), kCaloriesGoalMin, kCaloriesGoalMax);
}

void KVDefaultDayGoalSource::updateStepGoalOnDate(int64_t goal, base::Date date) {
  std::lock_guard lock(mutex_);
  stepGoals_[base::Calendar::startOfDay(date).secondsSince1970] = goal;
}

int64_t KVUserGoalHistorySource::stepGoalOnDate(base::Date date) { return KVUserGoalHandler::stepGoalOnDate(date); }

int64_t KVUserGoalHistorySource::consumptionGoalOnDate(base::Date date) {
  return KVUserGoalHandler::consumptionGoalOnDate(date);
}

void KVUserGoalHistorySource::updateStepGoalOnDate(int64_t goal, base::Date date) {
  KVUserGoalHandler::updateStepGoalOnDate(goal, date);
}

void KVUserGoalHistorySource::registerAtStartUp() {
  // Set before the source is registered, so callers coming through current() find the updater in
  // place.
  KVUserGoalHandler::setDefaultCaloriesGoalUpdater([] { update_default_calories_goal(); });
  KVUserSetting::registerUnitSettingsReader();
  registerSource(std::make_shared<KVUserGoalHistorySource>());
}

#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "base/Date.h"
#include "cloud/user/KVUserGoal.h"

// KVGoalType: which goal the home screen shows first.
enum KVGoalType : int64_t {
  KVGoalTypeSteps = 0,
  KVGoalTypeCalories = 1,
};

// The goals in force on a date: the newest history row not after the date,
// else defaults from the profile (a step goal by age, a calorie goal from the
// body figures). Class-level; any thread. Each query is one read of at most
// one row; updates of the history are serialised among themselves.
//
// Two services of higher layers are reached through hooks registered at
// start-up: the goal-reached observer of the home screen (told after a step
// or calorie goal is written) and the default calorie computation of the band
// data layer (run before the default calorie goal is read; without it the
// profile's stored default is read as it is).
class KVUserGoalHandler {
 public:
  static constexpr int64_t kMinDefaultCalories = 100;
  static constexpr int64_t kMaxDefaultCalories = 5000;

  static std::optional<KVUserGoal> userGoalBeforeDate(base::Date date);
  // The row's step goal, whatever its value; the default step goal without a row.
  static int64_t stepGoalOnDate(base::Date date);
  // The row's calorie goal unless it is 0; otherwise the default calorie goal.
  static int64_t consumptionGoalOnDate(base::Date date);
  // The row's headline goal; KVGoalTypeSteps without a row.
  static int64_t defaultGoalOnDate(base::Date date);

  // Each writes one goal in force from the day of `date` on: the row in force
  // on that day with the one field changed, dated that day (earlier rows stay
  // as they were). Goals the new row would lack come from the defaults: a
  // step goal of 0 is never carried into it, the calorie goal 0 stands for
  // the default calorie goal, the headline goal is KVGoalTypeSteps.
  static void updateStepGoalOnDate(int64_t goal, base::Date date);
  static void updateConsumptionGoalOnDate(int64_t goal, base::Date date);
  static void updateDefaultGoalOnDate(int64_t goal, base::Date date);

  // Type 1: the default calorie goal, kept within 100 to 5000; any other type:
  // the default step goal by the profile's age (5000 below 5 years, 12000 from
  // 5 to 17, else or without an age 8000).
  static int64_t defaultGoalWithType(int64_t type);
  static int64_t defaultStepGoalForAge(std::optional<int64_t> age);

  // Hooks (null removes). The observer calls run after the write, outside any lock.
  static void setReachGoalObserver(std::function<void()> stepGoalUpdated, std::function<void()> consumptionGoalUpdated);
  static void setDefaultCaloriesGoalUpdater(std::function<void()> updater);
  // Tests: no hooks, the database handle forgotten.
  static void resetForTesting();
};

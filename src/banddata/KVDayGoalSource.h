#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "base/Date.h"

// The goals in force on a day, as the user's goal history answers them. The
// band data layer sits below the cloud layer that keeps that history, so it
// asks through this interface; the cloud layer registers its implementation
// at start-up. Until then the default below answers. Any thread.
class KVDayGoalSource {
 public:
  virtual ~KVDayGoalSource();

  // The step goal in force on the day of `date`.
  virtual int64_t stepGoalOnDate(base::Date date) = 0;
  // The calorie goal (kilocalories) in force on the day of `date`.
  virtual int64_t consumptionGoalOnDate(base::Date date) = 0;
  // Makes `goal` the step goal in force from the day of `date` on.
  virtual void updateStepGoalOnDate(int64_t goal, base::Date date) = 0;

  // The registered source, or the default one.
  static std::shared_ptr<KVDayGoalSource> current();
  // Registers the goal history; null goes back to the default.
  static void registerSource(std::shared_ptr<KVDayGoalSource> source);
};

// The user's goal history (the cloud layer's KVUserGoalHandler) as the goal
// source: what the application registers at start-up.
class KVUserGoalHistorySource : public KVDayGoalSource {
 public:
  int64_t stepGoalOnDate(base::Date date) override;
  int64_t consumptionGoalOnDate(base::Date date) override;
  void updateStepGoalOnDate(int64_t goal, base::Date date) override;

  // Start-up wiring between the band data and cloud layers: registers this
  // source, the band data's default calorie computation with the goal
  // history, and the profile's reader of the user's unit settings.
  static void registerAtStartUp();
};

// The goals of a user without goal rows: the default step goal by the
// profile's age (5,000 below 5 years, 12,000 from 5 to 17, else 8,000) and the
// default calorie goal computed from the profile, limited to 100 to 5,000.
// Step goals set here are kept for the life of the object only (the goal
// history of the cloud layer is what persists them).
class KVDefaultDayGoalSource : public KVDayGoalSource {
 public:
  int64_t stepGoalOnDate(base::Date date) override;
  int64_t consumptionGoalOnDate(base::Date date) override;
  void updateStepGoalOnDate(int64_t goal, base::Date date) override;

  static int64_t defaultStepGoalForAge(int64_t age);

 private:
  std::mutex mutex_;                     // guards stepGoals_
  std::map<double, int64_t> stepGoals_;  // local midnight -> goal from that day on
};

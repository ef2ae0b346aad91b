#pragma once

#include <cstdint>
#include <vector>

// One hourly record of today (one per bucket of minutes).
struct HourlyActivity {
  int32_t hour = 0;   // 0 to 23 with 60-minute buckets
  int32_t steps = 0;  // every non-sleep minute's steps, whatever its mode
  int32_t activeMinutes = 0;
  int32_t distance = 0;     // metres
  int32_t calories = 0;     // above basal, kilocalories
  int32_t activeBasal = 0;  // basal of the moving minutes
  int32_t restBasal = 0;    // basal of the other minutes
};

// A stretch of walking or running, on the day axis (minute 0 is today's
// midnight, `end` is the last minute).
struct ActivitySegment {
  static constexpr int32_t kRun = 0;
  static constexpr int32_t kWalk = 1;
  static constexpr int32_t kFullLevel = 2;  // every minute at full running level

  int32_t start = 0;
  int32_t end = 0;
  int32_t kind = kWalk;
  int32_t steps = 0;
  int32_t distance = 0;          // metres
  int32_t activityCalories = 0;  // kilocalories above basal
  int32_t activeBasal = 0;
  int32_t restBasal = 0;
};

// The activity figures of today. Calorie fields other than `dailyCalories`
// hold whole numbers. With status 3 every other field is zero and both lists
// are empty.
struct ActivityResult {
  int32_t status = 0;
  int32_t steps = 0;
  int32_t distance = 0;     // metres
  int32_t runDistance = 0;  // metres
  int32_t runMinutes = 0;
  int32_t walkMinutes = 0;
  double basalCalories = 0;
  double dailyCalories = 0;
  double activityCalories = 0;
  double activeBasalCalories = 0;
  double runCalories = 0;
  double walkCalories = 0;
  std::vector<HourlyActivity> hourly;
  std::vector<ActivitySegment> segments;
};

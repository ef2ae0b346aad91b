#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/ActivityResult.h"
#include "analysis/MinuteRecord.h"
#include "analysis/PersonInfo.h"

// First and last minute of a stretch on the minute array.
struct MinuteSpan {
  int32_t start = 0;
  int32_t end = 0;
  bool operator==(const MinuteSpan&) const = default;
};

// A run of minutes of one classified mode.
struct ModeRun {
  int32_t start = 0;
  int32_t end = 0;
  uint8_t mode = 0;
};

// The activity half of the analysis: classifies minutes into idle, walk and
// run, counts steps, distance and calories, fills the hourly records and finds
// the walking and running segments of today.
//
// Minute positions: with yesterday present today's midnight is 1440, without
// it 0. A monitor serves one analysis; `analyze` starts from a clean state.
struct ActivityMonitor {
  static constexpr int32_t kStatusNormal = 0;
  static constexpr int32_t kStatusNoMemory = 1;
  static constexpr int32_t kStatusInvalidData = 3;
  // 1,560 kcal a day, used when the person gives no usable basal rate.
  static constexpr double kDefaultBasalPerMinute = 1560.0 / 1440.0;
  static constexpr int32_t kEnergyMinutes = 3 * kMinutesPerDay;
  static constexpr int32_t kDefaultBucket = 60;

  int32_t status = kStatusNormal;
  int32_t steps = 0;
  double distance = 0;
  double runDistance = 0;
  double dailyCalories = 0;
  int32_t allSteps = 0;  // counted minutes' steps, sleep minutes included
  int32_t bucket = 0;    // minutes per hourly record; not positive means 60
  int32_t activeMinutes = 0;
  int32_t runSeconds = 0;
  double activityCalories = 0;
  double activeBasal = 0;
  double restBasal = 0;
  double runCalories = 0;
  double walkCalories = 0;
  std::vector<ModeRun> modeRuns;
  std::vector<MinuteSpan> separators;
  std::vector<HourlyActivity> hourly;
  std::vector<ActivitySegment> segments;

  // Analyses today's minutes, rewriting their modes. `windowStart` and
  // `windowEnd` are the sleep window on the same array (end < start: none).
  // Without a person or with a height below 1 only `dailyCalories` is set.
  // Memory exhaustion leaves status 1 with the figures gathered so far.
  void analyze(std::span<MinuteRecord> minutes, const PersonInfo* person, bool noYesterday, int32_t windowStart,
               int32_t windowEnd);

  // Mifflin-St Jeor rate in kcal per minute, or kDefaultBasalPerMinute.
  static double basal_calories_per_minute(const PersonInfo* person);
  // The default daily calorie figure: a day of basal plus 66 minutes at 1.5 times it.
  static double daily_calories(const PersonInfo* person);

  // The rules, over plain values.
  static uint8_t classify_minute(uint8_t mode, int steps);
  // Whether a minute of this (unclassified) mode counts steps and calories.
  static bool is_counted(uint8_t mode);
  // Metres covered in a minute of `steps` steps by a person `height` cm tall.
  static double minute_distance(int32_t height, int steps);
  // Metabolic equivalent at a speed in metres per minute (at least 1.5).
  static double met_for_speed(double metresPerMinute);
  // Clears the level of every one-minute run of non-zero levels in [begin, end).
  static void clear_isolated_levels(std::span<MinuteRecord> minutes, int32_t begin, int32_t end);
  // Separators: idle runs longer than 9 minutes and runs of non-moving modes,
  // scanned over [scanStart, end) and clipped to today (from todayStart).
  static std::vector<MinuteSpan> find_separators(std::span<const MinuteRecord> minutes, int32_t scanStart,
                                                 int32_t todayStart, int32_t end);
  // The stretches between separators that may hold a segment.
  static std::vector<MinuteSpan> candidate_spans(std::span<const MinuteRecord> minutes,
                                                 const std::vector<MinuteSpan>& separators, int32_t end);
  // The segment a span yields (idle ends trimmed), or none when rejected.
  static std::optional<MinuteSpan> accept_span(std::span<const MinuteRecord> minutes, MinuteSpan span);
  // Run, walk or full-level kind of a segment whose minutes' levels sum to levelSum.
  static int32_t segment_kind(std::span<const MinuteRecord> minutes, MinuteSpan segment, int levelSum);

 private:
  void reset();
  // What a minute of today gave: its basal share and whether its steps counted.
  enum class Counted : uint8_t { kRest, kSleepRest, kSleepSteps, kSteps };
  // Distance and calories of a minute of so many steps, made at its first ask.
  struct StepEnergy {
    double distance = 0;
    double calories = 0;
    bool made = false;
  };

  const StepEnergy& step_energy(int steps);
  // The passes of analyze: classify [scanStart, end) and list its mode runs;
  // then sum today's figures and its hourly records, noting what each minute
  // gave (false when an hour is refused as invalid data).
  void classify_and_list_runs(std::span<MinuteRecord> minutes, int32_t scanStart, int32_t end);
  bool count_today(std::span<const MinuteRecord> minutes, int32_t windowStart, int32_t windowEnd, int32_t end);
  void apply_mode_runs(std::span<MinuteRecord> minutes);
  void add_segment(std::span<const MinuteRecord> minutes, MinuteSpan segment);

  double basal_ = 0;
  int32_t height_ = 0;
  int32_t todayStart_ = 0;
  std::vector<Counted> counted_;  // today's minutes, from todayStart_
  std::array<StepEnergy, 256> stepEnergy_{};
};

/*
 * Turns one day of minute records into daily totals, hourly records and movement segments. analyze
 * first clears stray running levels, then rewrites each minute's mode in place, and the later
 * passes read those rewritten modes. count_today sums the figures and leaves in counted_ how it
 * judged each minute of today, so that add_segment can add up a segment without judging again.
 * Segments come from a chain: separators cut the day, the stretches between them become
 * candidates, and accept_span trims or rejects each one. Distance and calories depend only on the
 * step count once the person is fixed, so both passes share one table per analysis.
 */
#include "analysis/ActivityMonitor.h"

#include <algorithm>
#include <array>
#include <new>

#include "analysis/detail/Rounding.h"

namespace {

using analysis::detail::round_half_up;
using analysis::detail::truncate_to_int;

struct MetRow {
  double speed;  // metres per minute (1.5 to 14 miles per hour)
  double met;
};

// Rows must stay in ascending speed, because met_for_speed takes the first row that is not slower
// than the asked speed.
constexpr std::array<MetRow, 17> kMetTable{{
    {40.233, 2.0},
    {53.645, 2.5},
    {67.056, 2.96},
    {80.467, 3.3},
    {93.878, 3.74},
    {107.29, 4.96},
    {120.7, 6.24},
    {134.11, 7.96},
    {160.94, 9.81},
    {187.76, 11.0},
    {214.58, 11.8},
    {241.4, 12.81},
    {268.23, 14.51},
    {295.05, 16.0},
    {321.87, 19.0},
    {348.69, 19.8},
    {375.52, 23.0},
}};

// Being above 1, this floor also keeps the calories of every counted step minute above zero, since
// step_energy takes 1 off the equivalent.
constexpr double kLowestMet = 1.5;
constexpr int kMostIdleSteps = 14;
constexpr int kMostWalkSteps = 131;
constexpr double kSleepBasalShare = 0.9;
constexpr int kFullRunLevel = 6;
constexpr uint8_t kFirstUncountedMode = 8;
constexpr uint8_t kCountedHighModeA = 11;
constexpr uint8_t kCountedHighModeB = 12;
constexpr int kMaxMinuteSteps = 255;
constexpr double kStartCadence = 1.5;  // steps per second
constexpr int kSecondsPerMinute = 60;
// A level stands for ten seconds of running, so level 6 is a full minute.
constexpr int kSecondsPerLevel = 10;
// A not-worn stretch this short (end - start below it) is taken as idle.
constexpr int kShortNotWorn = 30;
// Nine idle minutes are bridged inside a segment; the tenth makes the run a separator.
constexpr int kLongestIdleGap = 9;
constexpr int kShortestSegment = 3;
constexpr int kFewestScatteredMoves = 5;
// Basal of the default daily figure: the day plus 66 minutes at 1.5 times the rate.
constexpr double kDailyActiveMinutes = 66;
constexpr double kDailyActiveFactor = 1.5;

bool is_sleep_mode(uint8_t mode) { return mode == MinuteMode::kLightSleep || mode == MinuteMode::kDeepSleep; }

bool is_moving(uint8_t mode) { return mode == MinuteMode::kWalk || mode == MinuteMode::kRun; }

// The cap of three days keeps every minute index small enough for int32_t arithmetic such as i +
// 1.
int32_t clamp_size(size_t size) {
  return static_cast<int32_t>(std::min<size_t>(size, ActivityMonitor::kEnergyMinutes));
}

// With yesterday present, minute 1930 becomes 490, which is 08:10. Without yesterday the positions
// are below 1440 already and pass unchanged.
int32_t to_day_axis(int32_t minute) { return minute >= kMinutesPerDay ? minute - kMinutesPerDay : minute; }

// Hourly figures are 0 when nothing was added, else rounded.
int32_t hourly_figure(double value) { return value == 0 ? 0 : round_half_up(value); }

// Only idle runs need a minimum length; a single minute of a mode that is neither idle, moving nor
// awake already cuts the day.
bool is_separator(uint8_t mode, int32_t length) {
  if (mode == MinuteMode::kIdle) return length > kLongestIdleGap;
  return !(is_moving(mode) || mode == MinuteMode::kAwake);
}

// Running share of a minute at level L: (2L + 3) / 15.
double run_share(int level) { return (2.0 * level + 3.0) / 15.0; }

}  // namespace

double ActivityMonitor::basal_calories_per_minute(const PersonInfo* person) {
  if (person == nullptr || person->height < 1 || person->weight < 1) return kDefaultBasalPerMinute;
  // Mifflin-St Jeor; this library codes gender 0 as male.
  const double sexTerm = person->gender == 0 ? 5.0 : -161.0;
  // A man of 30 years, 175 cm and 70 kg gets (1093.75 + 700 - 150 + 5) / 1440, about 1.145 kcal a
  // minute.
  const double rate = (6.25 * person->height + 10.0 * person->weight - 5.0 * person->age + sexTerm) / 1440.0;
  // Small bodies with a high age can bring the formula to zero or below, which would turn all
  // later calories negative, so the default steps in.
  return rate > 0 ? rate : kDefaultBasalPerMinute;
}

double ActivityMonitor::daily_calories(const PersonInfo* person) {
  const double basal = basal_calories_per_minute(person);
  // With the default rate this gives 1560 + 107.25 = 1667.25 kcal.
  return basal * kMinutesPerDay + basal * kDailyActiveFactor * kDailyActiveMinutes;
}

// Walk and awake minutes are judged alike, so no minute stays awake after classification. A
// recorded run can drop to walk but not to idle: 5 steps make a walk minute idle, yet a run minute
// walk. Other modes pass through whatever their steps.
uint8_t ActivityMonitor::classify_minute(uint8_t mode, int steps) {
  switch (mode) {
    case MinuteMode::kWalk:
    case MinuteMode::kAwake:
      if (steps <= kMostIdleSteps) return MinuteMode::kIdle;
      return steps <= kMostWalkSteps ? MinuteMode::kWalk : MinuteMode::kRun;
    case MinuteMode::kRun:
      return steps <= kMostWalkSteps ? MinuteMode::kWalk : MinuteMode::kRun;
    default:
      return mode;
  }
}

// Modes from 8 up do not count, apart from 11 and 12; below 8 only the excluded mode is left out.
bool ActivityMonitor::is_counted(uint8_t mode) {
  if (mode == kCountedHighModeA || mode == kCountedHighModeB) return true;
  return mode < kFirstUncountedMode && mode != MinuteMode::kExcluded;
}

// Step length is 42% of the height, scaled by cadence. The first two branches meet at 90 steps,
// where steps / 100 is also 0.9. For 170 cm and 100 steps: 0.714 * 100 * 100 / 100 = 71.4 metres.
double ActivityMonitor::minute_distance(int32_t height, int steps) {
  const double stepLength = height * 0.42 / 100.0;
  if (steps <= 90) return stepLength * steps * 0.9;
  if (steps <= 120) return stepLength * steps * steps / 100.0;
  return stepLength * steps * steps / 125.0;
}

double ActivityMonitor::met_for_speed(double metresPerMinute) {
  const auto row =
      std::find_if(kMetTable.begin(), kMetTable.end(), [&](const MetRow& r) { return r.speed >= metresPerMinute; });
  // Speeds beyond the table use the last row's ratio, so the result keeps growing with speed.
  const MetRow& chosen = row == kMetTable.end() ? kMetTable.back() : *row;
  // The row's value is scaled down to the actual speed: 71.4 metres a minute falls to the 80.467
  // row and gives 71.4 * 3.3 / 80.467, about 2.93.
  return std::max(metresPerMinute * chosen.met / chosen.speed, kLowestMet);
}

void ActivityMonitor::clear_isolated_levels(std::span<MinuteRecord> minutes, int32_t begin, int32_t end) {
  const int32_t size = clamp_size(minutes.size());
  begin = std::max(begin, 0);
  end = std::min(end, size);
  for (int32_t i = begin; i < end; ++i) {
    if (minutes[i].level == 0) continue;
    // The first minute of the range counts as having an idle neighbour before it, while the check
    // after it may look past end, up to the array's size. Clearing in place cannot cascade,
    // because a minute is cleared only when the next one is already zero.
    const bool previousIdle = i == begin || minutes[i - 1].level == 0;
    const bool nextIdle = i + 1 >= size || minutes[i + 1].level == 0;
    if (previousIdle && nextIdle) minutes[i].level = 0;
  }
}

// Runs are measured from scanStart, so one that crosses midnight is judged by its full length and
// clipped afterwards. With midnight at 1440, idle minutes 1435 to 1444 are ten long and give the
// separator 1440 to 1444.
std::vector<MinuteSpan> ActivityMonitor::find_separators(std::span<const MinuteRecord> minutes, int32_t scanStart,
                                                         int32_t todayStart, int32_t end) {
  std::vector<MinuteSpan> found;
  scanStart = std::max(scanStart, 0);
  end = std::min(end, clamp_size(minutes.size()));
  int32_t runStart = scanStart;
  for (int32_t i = scanStart; i < end; ++i) {
    const bool runGoesOn = i + 1 < end && minutes[i + 1].mode == minutes[i].mode;
    if (runGoesOn) continue;
    // The run that reaches the end is not listed; candidate_spans cuts the tail of the day at the
    // last moving minute instead.
    const bool isLastRun = i + 1 >= end;
    if (!isLastRun && i >= todayStart && is_separator(minutes[i].mode, i - runStart + 1)) {
      found.push_back({std::max(runStart, todayStart), i});
    }
    runStart = i + 1;
  }
  return found;
}

std::vector<MinuteSpan> ActivityMonitor::candidate_spans(std::span<const MinuteRecord> minutes,
                                                         const std::vector<MinuteSpan>& separators, int32_t end) {
  std::vector<MinuteSpan> spans;
  // Spans lie between or after separators, so without one there is nothing to offer, and the
  // minutes ahead of the first separator are not offered either.
  if (separators.empty()) return spans;
  for (size_t k = 0; k + 1 < separators.size(); ++k) {
    const MinuteSpan between{separators[k].end + 1, separators[k + 1].start - 1};
    // Touching separators leave an empty gap: one ending at 10 and the next starting at 11 would
    // give 11 to 10.
    if (between.start <= between.end) spans.push_back(between);
  }
  // After the last separator the span runs to the last minute that moves.
  const int32_t first = separators.back().end + 1;
  for (int32_t i = std::min(end, clamp_size(minutes.size())) - 1; i >= first; --i) {
    const uint8_t mode = minutes[i].mode;
    if (is_moving(mode) || mode == MinuteMode::kAwake) {
      spans.push_back({first, i});
      break;
    }
  }
  return spans;
}

// Splits the span into runs of equal mode, drops an idle run at either end and then asks for
// enough movement in what remains.
std::optional<MinuteSpan> ActivityMonitor::accept_span(std::span<const MinuteRecord> minutes, MinuteSpan span) {
  if (span.start < 0 || span.end < span.start || span.end >= clamp_size(minutes.size())) return std::nullopt;
  std::vector<ModeRun> runs;
  for (int32_t i = span.start; i <= span.end; ++i) {
    if (runs.empty() || runs.back().mode != minutes[i].mode) {
      runs.push_back({i, i, minutes[i].mode});
    } else {
      runs.back().end = i;
    }
  }
  if (runs.size() == 1) {
    // The bounds are inclusive, so a difference of 2 means three minutes.
    const bool accepted = is_moving(runs.front().mode) && span.end - span.start >= kShortestSegment - 1;
    return accepted ? std::optional<MinuteSpan>(span) : std::nullopt;
  }
  size_t first = 0;
  size_t last = runs.size() - 1;
  // Neighbouring runs differ in mode, so dropping one idle run per end is enough, and with at
  // least two runs something other than idle is left.
  if (runs[first].mode == MinuteMode::kIdle) ++first;
  if (runs[last].mode == MinuteMode::kIdle) --last;
  const MinuteSpan trimmed{runs[first].start, runs[last].end};
  int32_t walk = 0, run = 0, longestWalk = 0, longestRun = 0;
  for (size_t k = first; k <= last; ++k) {
    const int32_t length = runs[k].end - runs[k].start + 1;
    if (runs[k].mode == MinuteMode::kWalk) {
      walk += length;
      longestWalk = std::max(longestWalk, length);
    } else if (runs[k].mode == MinuteMode::kRun) {
      run += length;
      longestRun = std::max(longestRun, length);
    }
  }
  const int32_t moving = walk + run;
  // One unbroken walk or run of three minutes is enough. Otherwise five moving minutes must make
  // up half of the trimmed span, with the half rounded down: 5 of 11 pass, 5 of 12 do not.
  const bool accepted = longestWalk >= kShortestSegment || longestRun >= kShortestSegment ||
                        (moving >= kFewestScatteredMoves && moving >= (trimmed.end - trimmed.start + 1) / 2);
  return accepted ? std::optional<MinuteSpan>(trimmed) : std::nullopt;
}

int32_t ActivityMonitor::segment_kind(std::span<const MinuteRecord> minutes, MinuteSpan segment, int levelSum) {
  if (segment.start < 0 || segment.end < segment.start || segment.end >= clamp_size(minutes.size())) {
    return ActivitySegment::kWalk;
  }
  bool walks = false, runs = false;
  int streak = 0;
  for (int32_t i = segment.start; i <= segment.end; ++i) {
    const uint8_t mode = minutes[i].mode;
    if (mode == MinuteMode::kWalk) walks = true;
    if (mode != MinuteMode::kRun) continue;
    runs = true;
    // The streak counts adjacent pairs of run minutes, so 2 means three in a row. A shorter streak
    // restarts at the next run, but once 2 is reached it is kept, and a mixed segment then counts
    // as a run.
    if (i > segment.start && minutes[i - 1].mode == MinuteMode::kRun) {
      ++streak;
    } else if (streak < 2) {
      streak = 0;
    }
  }
  int32_t kind = ActivitySegment::kWalk;
  if (runs && !walks) kind = ActivitySegment::kRun;
  if (runs && walks) kind = streak >= 2 ? ActivitySegment::kRun : ActivitySegment::kWalk;
  // Levels summed by add_segment are at most 6 a minute, so the quotient reaches the length only
  // when every minute is at 6. Ten minutes need a sum of 60; 59 / 6 gives 9. This check comes last
  // because it overrides the other kinds.
  if (levelSum / kFullRunLevel == segment.end - segment.start + 1) kind = ActivitySegment::kFullLevel;
  return kind;
}

void ActivityMonitor::reset() {
  // The bucket is set by the caller before analyze and must survive; everything else, the step
  // table included, belongs to the previous person and day.
  const int32_t keptBucket = bucket;
  *this = ActivityMonitor{};
  bucket = keptBucket;
}

void ActivityMonitor::analyze(std::span<MinuteRecord> minutes, const PersonInfo* person, bool noYesterday,
                              int32_t windowStart, int32_t windowEnd) {
  reset();
  basal_ = basal_calories_per_minute(person);
  dailyCalories = daily_calories(person);
  const int32_t today = noYesterday ? 0 : kMinutesPerDay;
  // Minutes after today's last one are left out of every pass.
  const int32_t end = std::min(clamp_size(minutes.size()), today + kMinutesPerDay);
  try {
    hourly.assign(kMinutesPerDay / (bucket > 0 ? bucket : kDefaultBucket), HourlyActivity{});
    todayStart_ = today;
    counted_.assign(static_cast<size_t>(std::max(end - today, 0)), Counted::kRest);
  } catch (const std::bad_alloc&) {
    status = kStatusNoMemory;
    return;
  }
  // At this point hourly already holds its zeroed records.
  if (person == nullptr || person->height < 1) return;
  height_ = person->height;

  // Minutes of last night's sleep before midnight are classified but not counted.
  const int32_t scanStart = noYesterday ? 0 : std::clamp(windowStart, 0, today);
  try {
    clear_isolated_levels(minutes, scanStart, end);
    classify_and_list_runs(minutes, scanStart, end);
    // An hour refused as invalid ends the analysis here, with no separators and no segments.
    if (!count_today(minutes, windowStart, windowEnd, end)) return;

    // This has to follow count_today, which judges minutes by their not-worn mode, and precede
    // find_separators, which would otherwise cut the day at every short not-worn stretch.
    apply_mode_runs(minutes);
    separators = find_separators(minutes, scanStart, today, end);
    for (const MinuteSpan& span : candidate_spans(minutes, separators, end)) {
      if (const auto segment = accept_span(minutes, span)) add_segment(minutes, *segment);
    }
  } catch (const std::bad_alloc&) {
    status = kStatusNoMemory;
  }
}

void ActivityMonitor::classify_and_list_runs(std::span<MinuteRecord> minutes, int32_t scanStart, int32_t end) {
  if (end <= scanStart) return;
  int32_t runStart = scanStart;
  uint8_t previous = 0;
  for (int32_t i = scanStart; i < end; ++i) {
    const uint8_t classified = classify_minute(minutes[i].mode, minutes[i].steps);
    minutes[i].mode = classified;
    if (i > scanStart && classified != previous) {
      modeRuns.push_back({runStart, i - 1, previous});
      runStart = i;
    }
    previous = classified;
  }
  // The loop closes a run only when the mode changes, so the last one is added here.
  modeRuns.push_back({runStart, end - 1, previous});
}

// The classification keeps what the counting reads of a mode: whether it
// counts and whether it is a sleep mode. The hourly records sum today's
// minutes outside the night, an hour at a time. A minute adds its basal to
// the rest figure unless its steps counted (their calories are then above
// zero); one whose steps did not count adds nothing else.
bool ActivityMonitor::count_today(std::span<const MinuteRecord> minutes, int32_t windowStart, int32_t windowEnd,
                                  int32_t end) {
  // Every step count of today is looked up before the pass, so the pass makes
  // no call and its sums stay in registers.
  for (int32_t i = todayStart_; i < end; ++i) {
    // The pass below reads the table directly by step count, so an entry not made here would read
    // as zero distance and calories.
    if (minutes[i].steps != 0) step_energy(minutes[i].steps);
  }
  // The day's figures are summed in locals: a store to a minute (bytes)
  // would otherwise make every member be read and written again.
  struct Totals {
    int32_t steps = 0, allSteps = 0;
    double distance = 0, runDistance = 0, activityCalories = 0, activeBasal = 0, restBasal = 0, runCalories = 0,
           walkCalories = 0;
  } totals;
  const double basal = basal_;
  const double sleepBasal = kSleepBasalShare * basal;
  const StepEnergy* energy = stepEnergy_.data();
  Counted* counted = counted_.data();
  const int32_t size = bucket > 0 ? bucket : kDefaultBucket;
  double cadence = kStartCadence;  // carried across the whole day
  bool refused = false;            // an hour was refused: the day's figures go on
  int32_t hour = 0;
  // 64 bits: a bucket may be as long as an int allows.
  for (int64_t first = todayStart_; first < end; first += size, ++hour) {
    const int32_t last = static_cast<int32_t>(std::min<int64_t>(first + size, end));
    int64_t hourSteps = 0, activeSeconds = 0;
    double hourDistance = 0, calories = 0, hourActiveBasal = 0, hourRestBasal = 0;
    for (int32_t i = static_cast<int32_t>(first); i < last; ++i) {
      const MinuteRecord minute = minutes[i];
      const uint8_t mode = minute.mode;
      const int s = minute.steps;
      // Both window ends are inclusive. A sleep mode outside the window is treated like any waking
      // minute.
      const bool sleeping = windowStart <= i && i <= windowEnd && is_sleep_mode(mode);
      // Most minutes have no steps: they add a basal share and count as rest
      // (a sleep mode always counts).
      if (s == 0) {
        totals.restBasal += sleeping ? sleepBasal : basal;
        counted[i - todayStart_] = sleeping ? Counted::kSleepRest : Counted::kRest;
        if (!refused && !sleeping) hourRestBasal += basal;
        continue;
      }
      Counted made = Counted::kRest;
      if (!is_counted(mode)) {
        totals.restBasal += basal;
      } else if (sleeping) {
        // Steps while asleep cost calories but are no walking.
        totals.allSteps += s;
        totals.activityCalories += energy[s].calories;
        totals.activeBasal += basal;
        made = Counted::kSleepSteps;
      } else {
        const double d = energy[s].distance;
        const double c = energy[s].calories;
        totals.steps += s;
        totals.allSteps += s;
        totals.distance += d;
        const int level = minute.level;
        if (level >= 1 && level <= kFullRunLevel) totals.runDistance += run_share(level) * d;
        double minuteRun = 0;
        if (level != 0) {
          minuteRun = run_share(level) * c;
          totals.runCalories += minuteRun;
        }
        // Walking gets what running leaves: at level 3 the running share is 9 / 15, so 0.4 of the
        // calories go here.
        totals.walkCalories += c - minuteRun;
        totals.activityCalories += c;
        totals.activeBasal += basal;
        made = Counted::kSteps;
      }
      counted[i - todayStart_] = made;

      // Sleep minutes stay out of the hourly records, although their steps and basal are in the
      // day's totals.
      if (refused || sleeping) continue;
      hourSteps += s;
      if (made == Counted::kSteps) {
        hourDistance += energy[s].distance;
        calories += energy[s].calories;
        const double runBasal = minute.level != 0 ? run_share(minute.level) * basal : 0;
        hourActiveBasal += runBasal + (basal - runBasal);
      } else {
        hourRestBasal += basal;
      }
      if (s > kSecondsPerMinute) {
        activeSeconds += kSecondsPerMinute;
        // The quotient is a whole number, so 100 steps bring a cadence of 1.5 to (1.5 + 1) / 2 =
        // 1.25. The cadence never falls below 1, which keeps the branch below within 60 seconds:
        // 50 steps at 1.25 give 40.
        cadence = (cadence + s / kSecondsPerMinute) / 2;
      } else {
        activeSeconds += static_cast<int64_t>(s / cadence);
      }
    }
    if (refused) continue;
    // The sum reaches this value only when every minute of a full bucket holds 255 steps outside
    // sleep.
    if (hourSteps == int64_t{size} * kMaxMinuteSteps) {
      status = kStatusInvalidData;
      refused = true;
      continue;
    }
    // Any activity up to a minute counts as one minute; beyond that, whole minutes are kept, so
    // 150 seconds give 2.
    const int64_t active = activeSeconds == 0                   ? 0
                           : activeSeconds <= kSecondsPerMinute ? 1
                                                                : activeSeconds / kSecondsPerMinute;
    // Added before the record check, so the tail still counts: buckets of 50 give 28 records and
    // leave 40 minutes over.
    activeMinutes += static_cast<int32_t>(active);
    // A bucket that does not divide the day leaves a tail without a record.
    if (static_cast<size_t>(hour) < hourly.size()) {
      HourlyActivity& record = hourly[hour];
      record.hour = hour;
      record.steps = static_cast<int32_t>(hourSteps);
      record.distance = hourly_figure(hourDistance);
      record.calories = hourly_figure(calories);
      record.activeBasal = hourly_figure(hourActiveBasal);
      record.restBasal = hourly_figure(hourRestBasal);
      record.activeMinutes = static_cast<int32_t>(active);
    }
  }
  steps = totals.steps;
  allSteps = totals.allSteps;
  distance = totals.distance;
  runDistance = totals.runDistance;
  activityCalories = totals.activityCalories;
  activeBasal = totals.activeBasal;
  restBasal = totals.restBasal;
  runCalories = totals.runCalories;
  walkCalories = totals.walkCalories;
  return !refused;
}

// Entries hold only for the current basal_ and height_, which analyze sets before the first call.
// Taking 1 off the equivalent leaves the calories above basal: 2.93 at the default rate gives
// about 2.09 kcal.
const ActivityMonitor::StepEnergy& ActivityMonitor::step_energy(int steps) {
  StepEnergy& e = stepEnergy_[static_cast<uint8_t>(steps)];
  if (!e.made) {
    e.distance = minute_distance(height_, steps);
    e.calories = basal_ * (met_for_speed(e.distance) - 1);
    e.made = true;
  }
  return e;
}

void ActivityMonitor::apply_mode_runs(std::span<MinuteRecord> minutes) {
  for (const ModeRun& run : modeRuns) {
    if (run.mode == MinuteMode::kExcluded || run.mode == MinuteMode::kAwake) continue;
    if (is_moving(run.mode)) {
      int32_t levels = 0;
      for (int32_t i = run.start; i <= run.end; ++i) levels += minutes[i].level;
      runSeconds += kSecondsPerLevel * levels;
    } else if (run.mode == MinuteMode::kNotWorn && run.end - run.start < kShortNotWorn) {
      // The rewritten minutes can join idle neighbours into one run, which separates once it is
      // longer than nine minutes. modeRuns keeps the not-worn entry.
      for (int32_t i = run.start; i <= run.end; ++i) minutes[i].mode = MinuteMode::kIdle;
    }
  }
}

void ActivityMonitor::add_segment(std::span<const MinuteRecord> minutes, MinuteSpan segment) {
  double segmentDistance = 0, calories = 0, active = 0, rest = 0;
  int levelSum = 0;
  int64_t segmentSteps = 0;
  for (int32_t i = segment.start; i <= segment.end; ++i) {
    const int s = minutes[i].steps;
    segmentSteps += s;
    // The index is valid because separators are clipped to today and every candidate starts after
    // one.
    switch (counted_[i - todayStart_]) {
      case Counted::kRest:
        rest += basal_;
        break;
      case Counted::kSleepRest:
        rest += kSleepBasalShare * basal_;
        break;
      case Counted::kSleepSteps:
      case Counted::kSteps: {
        const StepEnergy& e = step_energy(s);
        segmentDistance += e.distance;
        calories += e.calories;
        const bool asleep = counted_[i - todayStart_] == Counted::kSleepSteps;
        active += asleep ? kSleepBasalShare * basal_ : basal_;
        const int level = minutes[i].level;
        if (!asleep && level >= 1 && level <= kFullRunLevel) levelSum += level;
        break;
      }
    }
  }
  // A segment holding every step of the day is rounded like the day's totals.
  const bool wholeDay = segmentSteps == allSteps;
  // A value of 12.6 becomes 13 for a whole-day segment and 12 for a partial one. Distance is
  // truncated in both cases.
  auto figure = [&](double value) { return wholeDay ? round_half_up(value) : truncate_to_int(value); };
  ActivitySegment made;
  made.start = to_day_axis(segment.start);
  made.end = to_day_axis(segment.end);
  made.kind = segment_kind(minutes, segment, levelSum);
  made.steps = static_cast<int32_t>(segmentSteps);
  made.distance = truncate_to_int(segmentDistance);
  made.activityCalories = figure(calories);
  made.activeBasal = figure(active);
  made.restBasal = figure(rest);
  segments.push_back(made);
}

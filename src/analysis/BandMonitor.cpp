/*
 * Joins up to three days of raw band samples into one minute array and runs the sleep and activity
 * analyses over it. The calls go in the order set_data, run, get_results, with hasData_ and ran_
 * guarding each step, so a call made too early does nothing or yields default results. Both
 * monitors work on the same array, and the sleep window found by the first is an input of the
 * second. get_results then moves sleep times to today's midnight and rounds the activity sums.
 */
#include "analysis/BandMonitor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>

#include "analysis/detail/Rounding.h"

namespace {

using analysis::detail::round_half_up;

constexpr int32_t kSecondsPerMinute = 60;

// Three days of minutes without data, the array every analysis starts from.
constexpr std::array<MinuteRecord, 3 * kMinutesPerDay> kWithoutData = [] {
  std::array<MinuteRecord, 3 * kMinutesPerDay> records;
  records.fill(MinuteRecord{MinuteMode::kNoData});
  return records;
}();

}  // namespace

void BandMonitor::set_data(const PersonInfo* person, int32_t bucket, std::span<const uint8_t> yesterday,
                           std::span<const uint8_t> today, std::span<const uint8_t> tomorrow) {
  // Old data is dropped before any check, so each early return leaves run without work and
  // get_results with empty results.
  minutes_.clear();
  flags_.clear();
  hasData_ = false;
  ran_ = false;
  if (person == nullptr) return;
  person_ = *person;
  if (bucket <= 0) return;
  // The activity monitor keeps this value through the reset at the start of its analysis.
  activity_.bucket = bucket;
  if (today.empty()) return;
  todayLength_ = static_cast<int32_t>(std::min<size_t>(today.size(), INT32_MAX));

  // Positions are counted from midnight, so a neighbouring day is kept only if the days join
  // without a gap: yesterday must be complete, and tomorrow needs a complete today before it.
  if (yesterday.size() != static_cast<size_t>(kDayBytes)) yesterday = {};
  if (today.size() != static_cast<size_t>(kDayBytes)) tomorrow = {};
  sleep_.noYesterday = yesterday.empty();
  sleep_.noTomorrow = tomorrow.empty();

  const size_t yesterdayMinutes = yesterday.size() / kSampleBytes;
  const size_t todayMinutes = today.size() / kSampleBytes;
  const size_t count = (yesterday.size() + today.size() + tomorrow.size()) / kSampleBytes;
  try {
    // A copy of a ready block is one memmove; a fill of four-byte records
    // goes a record at a time.
    if (count <= kWithoutData.size()) {
      minutes_.assign(kWithoutData.begin(), kWithoutData.begin() + count);
    } else {
      minutes_.assign(count, MinuteRecord{MinuteMode::kNoData});
    }
    flags_.assign(count, 0);
  } catch (const std::bad_alloc&) {
    minutes_.clear();
    flags_.clear();
    return;
  }
  // No rule reads yesterday before the night's search starts nor tomorrow
  // past its first minute: those minutes are left without data.
  const size_t skipped = std::min<size_t>(yesterdayMinutes, SleepMonitor::kSearchFromYesterday);
  yesterday = yesterday.subspan(skipped * kSampleBytes);
  tomorrow = tomorrow.first(std::min<size_t>(tomorrow.size(), kSampleBytes));
  const std::span<MinuteRecord> records(minutes_);
  const std::span<uint8_t> flags(flags_);
  unpack_raw_minutes(records.subspan(skipped), flags.subspan(skipped), yesterday);
  unpack_raw_minutes(records.subspan(yesterdayMinutes), flags.subspan(yesterdayMinutes), today);
  unpack_raw_minutes(records.subspan(yesterdayMinutes + todayMinutes), flags.subspan(yesterdayMinutes + todayMinutes),
                     tomorrow);
  hasData_ = true;
}

void BandMonitor::run() {
  if (!hasData_) return;
  // Sleep goes first because the activity analysis needs its window and rewrites the modes in
  // minutes_.
  sleep_.analyze(minutes_);
  activity_.analyze(minutes_, &*person_, sleep_.noYesterday, sleep_.windowStart, sleep_.windowEnd);
  ran_ = true;
}

void BandMonitor::get_results(SleepResult& sleep, ActivityResult& activity) {
  sleep = SleepResult{};
  activity = ActivityResult{};
  if (!ran_) return;

  const SleepMonitor& s = sleep_;
  const int32_t midnight = s.offset() + kMinutesPerDay;
  sleep.status = s.status;
  sleep.sleepStart = s.windowStart - midnight;
  // The window end is inclusive, the reported stop is not. With midnight at 1440, a window of 1380
  // to 1859 gives -60 and 420, and with 20 minutes awake 1860 - 1380 - 20 = 460 minutes of sleep.
  sleep.sleepStop = s.windowEnd + 1 - midnight;
  sleep.sleepMinutes = s.hasSleep ? s.windowEnd + 1 - s.windowStart - s.awakeMinutes : 0;
  sleep.deepMinutes = s.deepMinutes;
  sleep.lightMinutes = sleep.sleepMinutes - s.deepMinutes;
  sleep.awakeMinutes = std::max(s.awakeMinutes, 0);
  sleep.awakeCount = std::max(s.awakeCount, 0);
  sleep.durationScore = s.durationScore;
  sleep.startScore = s.startScore;
  sleep.deepRatioScore = s.deepRatioScore;
  sleep.awakeDurationScore = s.awakeDurationScore;
  sleep.awakeNumScore = s.awakeNumScore;
  sleep.remRatioScore = s.remRatioScore;
  sleep.questionaireScore = s.questionaireScore;
  sleep.qualityIndex = s.qualityIndex;
  sleep.hasSleep = s.hasSleep ? 1 : 0;
  sleep.stages = s.stages;

  ActivityMonitor& a = activity_;
  activity.status = a.status;
  a.runSeconds /= kSecondsPerMinute;
  // Invalid data reports its status alone; the other activity fields keep their defaults.
  if (a.status == ActivityMonitor::kStatusInvalidData) return;
  activity.steps = a.steps;
  activity.distance = round_half_up(a.distance);
  activity.runDistance = round_half_up(a.runDistance);
  activity.runMinutes = a.runSeconds;
  const int32_t active = a.activeMinutes;
  const int32_t run = activity.runMinutes;
  if (run > active) {
    activity.walkMinutes = active;
  } else {
    // Of 50 active minutes, 20 run leave 30 walked; when the whole distance was run, none are.
    activity.walkMinutes = a.distance > a.runDistance ? active - run : 0;
  }
  // The sum is rounded once, so 100.4 + 1000.4 gives 1101 rather than 1100.
  activity.basalCalories = round_half_up(a.activeBasal + a.restBasal);
  activity.dailyCalories = a.dailyCalories;
  activity.activityCalories = round_half_up(a.activityCalories);
  activity.activeBasalCalories = round_half_up(a.activeBasal);
  activity.runCalories = round_half_up(a.runCalories);
  activity.walkCalories = round_half_up(a.walkCalories);
  activity.hourly = a.hourly;
  activity.segments = a.segments;
}

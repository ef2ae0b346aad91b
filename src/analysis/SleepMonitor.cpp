#include "analysis/SleepMonitor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "analysis/SleepStager.h"

namespace {

constexpr int kNotWorn = MinuteMode::kNotWorn;
constexpr int kNoData = MinuteMode::kNoData;
constexpr int kExcluded = MinuteMode::kExcluded;
constexpr uint8_t kDeep = MinuteMode::kDeepSleep;
constexpr uint8_t kAwake = MinuteMode::kAwake;

// The search range: yesterday 18:00 to today 23:59, or today alone.
constexpr int32_t kSearchEndWithYesterday = 2879;

// Still bands: 80 minutes with a mean below 0.1 and more than 95 % zeros.
constexpr int kStillWindow = 80;
constexpr int kStillZeroPercent = 95;

// Quiet next to activity: 20 busy minutes, then at least 10 quiet ones.
constexpr int kBusyMinutes = 20;
constexpr int kQuietAfterBusy = 30;
constexpr int kCountedSteps = 30;
constexpr int kQuietIntensity = 15;
constexpr int kBusyDrop = 1200;
constexpr int kFewestQuietMinutes = 10;
constexpr int kQuietAfterZeroPercent = 85;
constexpr int kQuietBeforeZeroPercent = 90;

// Noise filter over 15-minute windows.
constexpr int kNoiseWindow = 15;
constexpr int kNoiseHighIntensity = 21;
constexpr int kNoiseMeanLimit = 20;
constexpr int kNoiseStepPair = 50;
constexpr int kNoiseBurst = 99;
constexpr int kNotWornIntensity = 20;

// Candidates.
constexpr int kLongCandidate = 60;
constexpr int kShortCandidate = 20;
constexpr int32_t kAfternoonFrom = 2100 - 1440;  // 11:00 after today's midnight
constexpr int32_t kAfternoonTo = 2400 - 1440;    // 16:00
constexpr int kSlightMoveLowest = 6;
constexpr int kSlightMoveHighest = 59;
constexpr int kLongMovePercent = 5;
constexpr int kShortMovePercent = 4;
constexpr int kGapNotWornPercent = 60;
constexpr int kAwakeIntensityPair = 120;
constexpr int kAwakeStepPair = 50;
constexpr int kAwakeSpread = 10;
constexpr int32_t kShortestNight = 20;
constexpr int32_t kLatestNightStart = 1800 - 1440;  // 06:00

int contribution(int intensity, int steps) { return intensity + (steps >= kCountedSteps ? steps : 0); }

bool inside(const SleepCandidate& c, std::span<const MinuteRecord> minutes) {
  return c.start >= 0 && c.start <= c.end && static_cast<size_t>(c.end) < minutes.size();
}

// What the quiet marks read, over the first n minutes in their own order:
// prefix sums of the contributions and of the still minutes, the quiet run
// (intensity 15 or less) that ends before each minute, and the busy windows
// (the first minutes of 20 whose sum reaches the drop). The quiet run that
// starts at a minute is counted by the scan that marks. The marks only ever
// turn minutes not worn and none reads a mode, so they may run in any order.
// The sums stay far below 2^31: two bytes a minute over three days.
struct QuietScan {
  // The figures of the minutes before minute k, kept side by side: the
  // forward pass then writes through one pointer.
  struct Point {
    int32_t sum;
    int32_t zeros;
    int32_t runTo;  // the quiet run ending at minute k - 1
  };
  int n = 0;
  // n + 1 entries, left unset but the first: each pass writes every other
  // before reading it, and setting them twice cost a fifth of the scan.
  std::unique_ptr<Point[]> at;
  std::vector<int32_t> busy;  // ascending

  explicit QuietScan(int count) : n(std::max(count, 0)), at(new Point[n + 1]) { at[0] = {0, 0, 0}; }

  QuietScan(const std::vector<int>& mode, const std::vector<int>& intensity, const std::vector<int>& steps, int count)
      : QuietScan(std::min<int>(count, static_cast<int>(mode.size()))) {
    for (int m = 0; m < n; ++m) add(m, intensity[m], steps[m]);
    find_busy();
  }

  // Minutes are added in order from 0.
  void add(int m, int intensity, int steps) {
    at[m + 1].sum = at[m].sum + contribution(intensity, steps);
    at[m + 1].zeros = at[m].zeros + (intensity == 0 ? 1 : 0);
    at[m + 1].runTo = intensity <= kQuietIntensity ? at[m].runTo + 1 : 0;
  }

  // Once every minute is added. Each window is written to the next slot and
  // kept only when busy, so the scan takes no branch on it.
  void find_busy() {
    busy.resize(std::max(n - kBusyMinutes + 1, 0));
    size_t count = 0;
    for (int i = 0; i + kBusyMinutes <= n; ++i) {
      busy[count] = i;
      count += at[i + kBusyMinutes].sum - at[i].sum >= kBusyDrop;
    }
    busy.resize(count);
  }

  // The 20 busy minutes [i, i + 20): the quiet stretch after them, of `quietAfter`
  // minutes from i + 20, and the one before them, ending at i - 1.
  void mark_around(int i, int quietAfter, std::vector<int>& mode, bool after, bool before) const {
    const int32_t busy = at[i + kBusyMinutes].sum - at[i].sum;
    if (busy < kBusyDrop) return;  // a quiet sum is never negative
    if (after && i + kQuietAfterBusy < n && quietAfter >= kFewestQuietMinutes) {
      const int from = i + kBusyMinutes;
      const int32_t quietSum = at[from + quietAfter].sum - at[from].sum;
      const int quietZeros = at[from + quietAfter].zeros - at[from].zeros;
      if (busy - quietSum >= kBusyDrop && quietZeros * 100 >= kQuietAfterZeroPercent * quietAfter) {
        std::fill(mode.begin() + from, mode.begin() + from + quietAfter, kNotWorn);
      }
    }
    // The busy minutes end at i + 20, at least 31 minutes into the range.
    if (before && i + kBusyMinutes - kQuietAfterBusy > 0) {
      const int quiet = at[i].runTo;
      if (quiet < kFewestQuietMinutes) return;
      const int32_t quietSum = at[i].sum - at[i - quiet].sum;
      const int quietZeros = at[i].zeros - at[i - quiet].zeros;
      if (busy - quietSum >= kBusyDrop && quietZeros * 100 >= kQuietBeforeZeroPercent * quiet) {
        std::fill(mode.begin() + (i - quiet), mode.begin() + i, kNotWorn);
      }
    }
  }

  // The busy windows from the last, each with the quiet run that starts after
  // it. A run's scan stops where the window after it started, whose run is
  // known, so all the scans together read each minute at most once.
  void mark(const std::vector<int>& intensity, std::vector<int>& mode, bool after, bool before) const {
    int known = n, knownEnd = n;  // the quiet run from `known` on ends at knownEnd
    for (auto window = busy.rbegin(); window != busy.rend(); ++window) {
      const int from = *window + kBusyMinutes;
      int j = from;
      while (j < known && intensity[j] <= kQuietIntensity) ++j;
      knownEnd = j == known ? knownEnd : j;
      known = from;
      mark_around(*window, knownEnd - from, mode, after, before);
    }
  }
};

// Returns how many minutes of the copy are not worn.
size_t stamp_not_worn(const SleepMonitor::Copy& copy, std::span<MinuteRecord> minutes, int32_t rangeStart) {
  const int* mode = copy.mode.data();
  MinuteRecord* range = minutes.data() + rangeStart;
  size_t notWorn = 0;
  for (size_t k = 0; k < copy.mode.size(); ++k) {
    if (mode[k] != kNotWorn) continue;
    range[k].mode = MinuteMode::kNotWorn;
    ++notWorn;
  }
  return notWorn;
}

// Merges each candidate into the one before it while `joins` holds.
template <typename Joins, typename Merge>
void merge_neighbours(std::vector<SleepCandidate>& candidates, Joins joins, Merge merge) {
  if (candidates.empty()) return;
  size_t kept = 0;
  for (size_t k = 1; k < candidates.size(); ++k) {
    if (joins(candidates[kept], candidates[k])) {
      merge(candidates[kept], candidates[k]);
    } else {
      candidates[++kept] = candidates[k];
    }
  }
  candidates.resize(kept + 1);
}

}  // namespace

bool SleepMonitor::Stage::has_higher_score_than(const Stage& other) const {
  if (length < other.length - 3) return true;
  if (length > other.length + 3) return false;
  if (meanIntensity != other.meanIntensity) return meanIntensity > other.meanIntensity;
  return length < other.length;
}

int SleepMonitor::mark_no_data(Copy& copy) {
  std::vector<int>& mode = copy.mode;
  if (mode.empty()) return 0;
  if (mode.front() == kNoData) mode.front() = kNotWorn;
  int n = static_cast<int>(mode.size());
  while (n > 0 && mode[n - 1] == kNoData) --n;
  for (int k = 0; k < n; ++k) mode[k] = mode[k] == kNoData ? kNotWorn : mode[k];
  return n;
}

void SleepMonitor::mark_still_bands(Copy& copy, int n) {
  n = std::min<int>(n, static_cast<int>(copy.intensity.size()));
  if (n < kStillWindow) return;
  int sum = 0, zeros = 0;
  for (int j = 0; j < kStillWindow; ++j) {
    sum += copy.intensity[j];
    zeros += copy.intensity[j] == 0;
  }
  for (int i = 0;; ++i) {
    if (sum * 10 < kStillWindow && zeros * 100 > kStillZeroPercent * kStillWindow) {
      std::fill(copy.mode.begin() + i, copy.mode.begin() + i + kStillWindow, kNotWorn);
    }
    if (i + kStillWindow >= n) break;
    sum += copy.intensity[i + kStillWindow] - copy.intensity[i];
    zeros += (copy.intensity[i + kStillWindow] == 0) - (copy.intensity[i] == 0);
  }
}

void SleepMonitor::mark_quiet_after_activity(Copy& copy, int n) {
  QuietScan(copy.mode, copy.intensity, copy.steps, n).mark(copy.intensity, copy.mode, true, false);
}

void SleepMonitor::mark_quiet_before_activity(Copy& copy, int n) {
  QuietScan(copy.mode, copy.intensity, copy.steps, n).mark(copy.intensity, copy.mode, false, true);
}

int SleepMonitor::copy_and_mark_not_worn(std::span<const MinuteRecord> range, Copy& copy) {
  const int length = static_cast<int>(std::min<size_t>(range.size(), INT32_MAX));
  copy.intensity.resize(length);
  copy.steps.resize(length);
  copy.mode.resize(length);
  if (length == 0) return 0;
  // The first minute is marked before the trailing minutes without data are
  // counted off, so n is never below 1.
  int n = length;
  while (n > 1 && range[n - 1].mode == kNoData) --n;
  int* intensity = copy.intensity.data();
  int* steps = copy.steps.data();
  int* mode = copy.mode.data();
  for (int m = 0; m < n; ++m) {
    intensity[m] = range[m].intensity;
    steps[m] = range[m].steps;
    mode[m] = range[m].mode == kNoData ? kNotWorn : range[m].mode;
  }
  for (int m = n; m < length; ++m) {
    intensity[m] = range[m].intensity;
    steps[m] = range[m].steps;
    mode[m] = range[m].mode;
  }
  // The scan reads the copies, apart from the copying: one loop doing both
  // holds more figures than there are registers.
  QuietScan quiet(n);
  // The running figures stay in locals: a store through an int pointer could
  // otherwise be any vector's and make each be read again.
  QuietScan::Point* at = quiet.at.get();
  int32_t runningSum = 0, runningZeros = 0, run = 0;
  // The still window [m - 79, m] as it passes, and the first minute it has
  // not marked yet.
  int stillSum = 0, stillZeros = 0, unmarked = 0;
  auto add = [&](int m) {
    const int value = intensity[m];
    runningSum += contribution(value, steps[m]);
    runningZeros += value == 0;
    run = value <= kQuietIntensity ? run + 1 : 0;
    at[m + 1] = {runningSum, runningZeros, run};
    stillSum += value;
    stillZeros += value == 0;
  };
  auto markStill = [&](int m) {
    if (stillSum * 10 < kStillWindow && stillZeros * 100 > kStillZeroPercent * kStillWindow) {
      std::fill(mode + std::max(unmarked, m + 1 - kStillWindow), mode + m + 1, kNotWorn);
      unmarked = m + 1;
    }
  };
  // The first full window ends at minute 79; from there one minute leaves it
  // as each enters.
  for (int m = 0; m < std::min(n, kStillWindow); ++m) add(m);
  if (n >= kStillWindow) markStill(kStillWindow - 1);
  for (int m = kStillWindow; m < n; ++m) {
    add(m);
    const int leaving = intensity[m - kStillWindow];
    stillSum -= leaving;
    stillZeros -= leaving == 0;
    markStill(m);
  }
  quiet.find_busy();
  quiet.mark(copy.intensity, copy.mode, true, true);
  return n;
}

void SleepMonitor::close_gaps(Copy& copy) {
  std::vector<int>& mode = copy.mode;
  for (size_t j = 1; j + 1 < mode.size(); ++j) {
    if (mode[j - 1] == kNotWorn && mode[j + 1] == kNotWorn) mode[j] = kNotWorn;
  }
}

void SleepMonitor::filter_noise(Copy& copy) {
  std::vector<int>& intensity = copy.intensity;
  const int length = static_cast<int>(intensity.size());
  if (length < kNoiseWindow) return;
  // The window's high intensities and burst minutes are kept as running
  // counts: each step adds the minute that enters and drops the one that
  // leaves, and a rewrite of a minute inside the window mends the counts, so
  // later windows see the values as rewritten.
  auto highOf = [](int value) { return value >= kNoiseHighIntensity ? value : 0; };
  // Steps are never rewritten: a minute's pair of steps is read as it is.
  const std::vector<int>& steps = copy.steps;
  auto burstAt = [&](int j) {
    return intensity[j] > kNoiseBurst && steps[j] + (j > 0 ? steps[j - 1] : 0) > kNoiseStepPair;
  };
  // Modes are never rewritten either: the window lies wholly off the wrist
  // when the last worn minute so far is before it.
  const std::vector<int>& mode = copy.mode;
  auto offWristAt = [&](int j) { return mode[j] == kExcluded || mode[j] == kNotWorn; };
  int high = 0, bursts = 0, lastWorn = -1;
  auto enter = [&](int j) {
    high += highOf(intensity[j]);
    bursts += burstAt(j);
    if (!offWristAt(j)) lastWorn = j;
  };
  auto leave = [&](int j) {
    high -= highOf(intensity[j]);
    bursts -= burstAt(j);
  };
  // Zeroing a minute that is zero already changes no count, so the zeroing
  // loop takes no branch on each minute's value.
  auto zero = [&](int j) {
    high -= highOf(intensity[j]);
    bursts -= burstAt(j);
    intensity[j] = 0;
  };
  auto rewrite = [&](int j, int value) {
    high -= highOf(intensity[j]);
    bursts -= burstAt(j);
    intensity[j] = value;
    high += highOf(value);
    bursts += burstAt(j);
  };
  for (int j = 0; j < kNoiseWindow; ++j) enter(j);
  // When the window before this one was zeroed from its first still minute
  // to its end (and nothing was rewritten since), this window's first still
  // minute follows from it and only its new last minute can be left to zero.
  int zeroedFrom = -1;
  for (int i = 0;; ++i) {
    const int last = i + kNoiseWindow - 1;
    bool zeroed = false;
    // A busy window stays as it is, and so does one with a burst.
    if (high <= kNoiseMeanLimit * kNoiseWindow && bursts == 0) {
      // A band lying off the wrist still jitters; make sure it never looks still.
      if (lastWorn < i) {
        for (int j = i; j <= last; ++j) rewrite(j, kNotWornIntensity);
      }
      if (intensity[last] <= 0) {
        int j = i;
        if (zeroedFrom >= 0) {
          j = std::max(zeroedFrom, i);
          zero(last);
        } else {
          while (intensity[j] > 0) ++j;
          for (int k = j; k <= last; ++k) zero(k);
        }
        zeroedFrom = j;
        zeroed = true;
      }
    }
    if (!zeroed) zeroedFrom = -1;
    if (last + 1 >= length) break;
    leave(i);
    enter(last + 1);
  }
}

std::vector<SleepCandidate> SleepMonitor::find_candidates(const std::vector<int>& intensity, int n, int32_t rangeStart,
                                                          int32_t offset) {
  std::vector<SleepCandidate> found;
  n = std::min<int>(n, static_cast<int>(intensity.size()));
  auto add = [&](int first, int length) {
    if (found.size() < kMaxCandidates) found.push_back({rangeStart + first, length, rangeStart + first + length - 1});
  };
  const int32_t today = offset + kMinutesPerDay;
  int runStart = -1;
  for (int k = 0; k < n; ++k) {
    if (intensity[k] == 0) {
      if (runStart < 0) runStart = k;
      continue;
    }
    if (runStart < 0) continue;
    const int length = k - runStart;
    // A shorter still stretch counts only as an afternoon nap.
    const bool nap = length >= kShortCandidate && rangeStart + k > today + kAfternoonFrom &&
                     rangeStart + runStart <= today + kAfternoonTo;
    if (length >= kLongCandidate || nap) add(runStart, length);
    runStart = -1;
  }
  if (runStart >= 0 && n - runStart >= kLongCandidate) add(runStart, n - runStart);
  return found;
}

void SleepMonitor::prune_candidates(std::vector<SleepCandidate>& candidates, std::span<const MinuteRecord> minutes) {
  std::erase_if(candidates, [&](const SleepCandidate& c) {
    if (!inside(c, minutes)) return false;
    int moving = 0;
    for (int32_t i = c.start; i < c.end; ++i) {
      const int intensity = minutes[i].intensity;
      moving += intensity >= kSlightMoveLowest && intensity <= kSlightMoveHighest;
    }
    const int percent = c.length > kLongCandidate ? kLongMovePercent : kShortMovePercent;
    return moving * 100 < percent * (c.end - c.start + 1);
  });
}

void SleepMonitor::merge_and_stage(std::vector<SleepCandidate>& candidates, std::span<MinuteRecord> minutes) {
  // Pass one: a gap mostly not worn is slept through, any other short gap is awake.
  for (size_t k = 0; k + 1 < candidates.size(); ++k) {
    SleepCandidate& c = candidates[k];
    const SleepCandidate& next = candidates[k + 1];
    if (next.start - c.end >= kMergeGap) continue;
    const int32_t gapFirst = c.end + 1;
    const int32_t gapLast = next.start - 1;
    const int32_t gapLength = gapLast - gapFirst + 1;
    if (gapLength <= 0 || gapFirst < 0 || static_cast<size_t>(gapLast) >= minutes.size()) continue;
    int notWorn = 0;
    for (int32_t i = gapFirst; i <= gapLast; ++i) notWorn += minutes[i].mode == MinuteMode::kNotWorn;
    const bool awake = notWorn * 100 <= kGapNotWornPercent * gapLength;
    for (int32_t i = gapFirst; i <= gapLast; ++i) minutes[i].mode = awake ? kAwake : kDeep;
    if (!awake) {
      c.length += gapLength;
      c.end = gapLast;
    }
  }
  merge_neighbours(
      candidates, [](const SleepCandidate& c, const SleepCandidate& next) { return next.start <= c.end + 1; },
      [](SleepCandidate& c, const SleepCandidate& next) {
        c.length += next.length;
        c.end = next.end;
      });
  for (const SleepCandidate& c : candidates) stage_candidate(c, minutes);
  merge_neighbours(
      candidates, [](const SleepCandidate& c, const SleepCandidate& next) { return next.start - c.end < kMergeGap; },
      [](SleepCandidate& c, const SleepCandidate& next) {
        c.length = c.length + (next.end - c.end) + 1;
        c.end = next.end;
      });
}

void SleepMonitor::stage_candidate(const SleepCandidate& candidate, std::span<MinuteRecord> minutes) {
  if (!inside(candidate, minutes)) return;
  const auto night = minutes.subspan(candidate.start, candidate.end - candidate.start + 1);
  SleepStager stager(night);
  stager.stage();
  stager.write_back(night);
}

void SleepMonitor::mark_awake(const SleepCandidate& candidate, std::span<MinuteRecord> minutes) {
  if (!inside(candidate, minutes)) return;
  auto wake = [&](int32_t first, int32_t last) {
    for (int32_t i = first; i <= last; ++i) minutes[i].mode = kAwake;
  };
  int32_t mark = candidate.start - 1;
  for (int32_t i = candidate.start; i < candidate.end; ++i) {
    const bool busy = minutes[i].intensity + minutes[i + 1].intensity > kAwakeIntensityPair ||
                      minutes[i].steps + minutes[i + 1].steps > kAwakeStepPair;
    if (!busy) continue;
    // Busy pairs close together keep the person awake in between.
    wake(i - mark < kAwakeSpread ? mark + 1 : i, i + 1);
    mark = i + 1;
  }
  if (candidate.end - mark + 1 < kAwakeSpread && mark < candidate.end) wake(mark + 1, candidate.end);
}

void SleepMonitor::trim_candidates(std::vector<SleepCandidate>& candidates, std::span<const MinuteRecord> minutes) {
  std::erase_if(candidates, [&](SleepCandidate& c) {
    if (!inside(c, minutes)) return false;
    int32_t first = c.start;
    int32_t last = c.end;
    while (first <= last && minutes[first].mode == kAwake) ++first;
    while (last >= first && minutes[last].mode == kAwake) --last;
    if (first > last) return true;
    c.start = first;
    c.end = last;
    c.length = last - first + 1;
    return c.length <= kShortestNight;
  });
}

int SleepMonitor::select_window(const std::vector<SleepCandidate>& candidates, int32_t offset) {
  const int32_t today = offset + kMinutesPerDay;
  int chosen = -1;
  for (size_t k = 0; k < candidates.size(); ++k) {
    const SleepCandidate& c = candidates[k];
    if (c.start > today + kLatestNightStart || c.end < today) continue;
    if (chosen < 0 || c.length > candidates[chosen].length) chosen = static_cast<int>(k);
  }
  return chosen;
}

void SleepMonitor::reset() {
  SleepMonitor fresh;
  fresh.noYesterday = noYesterday;
  fresh.noTomorrow = noTomorrow;
  *this = std::move(fresh);
}

void SleepMonitor::fail() {
  status = kStatusNoMemory;
  errorFlag = true;
}

void SleepMonitor::analyze(std::span<MinuteRecord> minutes) {
  reset();
  const int32_t count = static_cast<int32_t>(std::min<size_t>(minutes.size(), INT32_MAX));
  const int32_t rangeStart = noYesterday ? 0 : SleepMonitor::kSearchFromYesterday;
  const int32_t rangeEnd = std::min(noYesterday ? kMinutesPerDay - 1 : kSearchEndWithYesterday, count - 1);

  // One lost minute at midnight between two recorded ones is a transfer gap, not a removed band.
  if (!noYesterday && count > kMinutesPerDay && minutes[kMinutesPerDay - 1].mode == kNoData &&
      minutes[kMinutesPerDay - 2].mode != kNoData && minutes[kMinutesPerDay].mode != kNoData) {
    minutes[kMinutesPerDay - 1].mode = MinuteMode::kIdle;
  }

  try {
    if (rangeEnd >= rangeStart) {
      Copy copy;
      const size_t length = static_cast<size_t>(rangeEnd - rangeStart + 1);
      const int n = copy_and_mark_not_worn(minutes.subspan(rangeStart, length), copy);
      // A gap is closed between two minutes not worn: most days have none.
      if (stamp_not_worn(copy, minutes, rangeStart) >= 2) close_gaps(copy);
      filter_noise(copy);
      if (n >= 2) candidates = find_candidates(copy.intensity, n, rangeStart, offset());
    }
  } catch (const std::bad_alloc&) {
    fail();
  }

  if (!candidates.empty()) {
    prune_candidates(candidates, minutes);
    try {
      merge_and_stage(candidates, minutes);
    } catch (const std::bad_alloc&) {
      fail();
    }
    for (const SleepCandidate& c : candidates) mark_awake(c, minutes);
    trim_candidates(candidates, minutes);
  }

  const int chosen = select_window(candidates, offset());
  if (chosen >= 0) describe_window(minutes, candidates[chosen]);
  try {
    list_stages(minutes);
  } catch (const std::bad_alloc&) {
    fail();
  }
  if (windowStart == windowEnd + 1) {
    windowStart = offset() + kMinutesPerDay;
    windowEnd = windowStart - 1;
  }
  if (hasSleep) score_quality();
}

void SleepMonitor::describe_window(std::span<const MinuteRecord> minutes, const SleepCandidate& window) {
  windowStart = window.start;
  windowEnd = window.end;
  int changes = 0;
  for (int32_t i = windowStart; i <= windowEnd; ++i) {
    deepMinutes += minutes[i].mode == kDeep;
    awakeMinutes += minutes[i].mode == kAwake;
    if (i < windowEnd && (minutes[i].mode == kAwake) != (minutes[i + 1].mode == kAwake)) ++changes;
  }
  awakeCount = changes / 2;
  hasSleep = true;
}

void SleepMonitor::list_stages(std::span<const MinuteRecord> minutes) {
  if (windowEnd <= windowStart) return;
  const int32_t shift = -offset();
  int32_t first = windowStart;
  for (int32_t i = windowStart; i <= windowEnd; ++i) {
    if (i < windowEnd && minutes[i + 1].mode == minutes[i].mode) continue;
    stages.push_back({first + shift, i + shift, minutes[i].mode});
    first = i + 1;
  }
}

void SleepMonitor::score_quality() {
  const double slept = windowEnd < windowStart ? 0 : windowEnd + 1 - windowStart - awakeMinutes;
  if (slept < 0) return;
  const double hours = slept / 60.0;
  const double startHour = windowStart / 60.0;
  durationScore = kDurationWeight * std::exp(-(hours - 8) * (hours - 8) / 8);
  startScore = kStartWeight * std::exp(-(startHour - 22) * (startHour - 22) / 8);
  const double deepRatio = slept == 0 ? 0 : deepMinutes / slept;
  deepRatioScore = slept == 0 ? 0 : kDeepRatioWeight * (1 - std::exp(-deepRatio * deepRatio / 0.01387778));
  awakeDurationScore = kAwakeDurationWeight * std::exp(-double(awakeMinutes) * awakeMinutes / 3200);
  awakeNumScore = kAwakeNumberWeight * std::exp(-double(awakeCount) * awakeCount / 3.55537778);
  constexpr double kWeights =
      kDurationWeight + kStartWeight + kDeepRatioWeight + kAwakeDurationWeight + kAwakeNumberWeight;
  qualityIndex = 100.0 / kWeights * (durationScore + startScore + deepRatioScore + awakeDurationScore + awakeNumScore);
}

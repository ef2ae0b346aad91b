#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "analysis/MinuteRecord.h"
#include "analysis/SleepResult.h"

// A stretch of still minutes that may be the night. Positions are on the
// minute array; `end` is the last minute.
struct SleepCandidate {
  int32_t start = 0;
  int32_t length = 0;  // minutes, as the merging rules count them
  int32_t end = 0;
  bool operator==(const SleepCandidate&) const = default;
};

// The sleep half of the analysis: finds the night that belongs to today,
// stamps stretches where the band was not worn (mode 3), stages the night into
// light (4), deep (5) and awake (7) minutes in the minute array, and scores it.
//
// Positions: with yesterday present yesterday's midnight is 0 and today's
// 1440; without it today's midnight is 0. offset() is 0 and -1440 in the two
// cases, so offset() + 1440 is always today's midnight.
struct SleepMonitor {
  static constexpr int32_t kStatusNormal = 0;
  static constexpr int32_t kStatusNoMemory = 2;
  static constexpr size_t kMaxCandidates = 100;
  static constexpr int32_t kMergeGap = 90;
  // With yesterday present the night is searched from yesterday's 18:00.
  static constexpr int32_t kSearchFromYesterday = 1080;
  static constexpr int32_t kDurationWeight = 25;
  static constexpr int32_t kStartWeight = 15;
  static constexpr int32_t kDeepRatioWeight = 5;
  static constexpr int32_t kAwakeDurationWeight = 15;
  static constexpr int32_t kAwakeNumberWeight = 15;

  // A deep run of a staged candidate, with the ranking kept for deep runs.
  struct Stage {
    int32_t start = 0;
    int32_t end = 0;
    int32_t length = 0;
    float meanIntensity = 0;
    // Clearly shorter ranks higher; of similar length (within 3 minutes) the
    // busier, then the shorter.
    bool has_higher_score_than(const Stage& other) const;
  };

  // Working copies of the search range: intensity, steps and mode per minute.
  struct Copy {
    std::vector<int> intensity;
    std::vector<int> steps;
    std::vector<int> mode;
  };

  int32_t status = kStatusNormal;
  bool errorFlag = false;
  bool noYesterday = false;
  bool noTomorrow = false;  // kept for the record; no rule reads it
  int32_t windowStart = 0;
  int32_t windowEnd = -1;  // inclusive; end < start means no window
  int32_t deepMinutes = 0;
  int32_t awakeCount = 0;
  std::vector<SleepCandidate> candidates;  // at most kMaxCandidates
  int32_t awakeMinutes = 0;
  double durationScore = 0;
  double startScore = 0;
  double deepRatioScore = 0;
  double awakeDurationScore = 0;
  double awakeNumScore = 0;
  double remRatioScore = 0;
  double questionaireScore = 0;
  double qualityIndex = 0;
  std::vector<SleepStageNode> stages;
  bool hasSleep = false;

  int32_t offset() const { return noYesterday ? -kMinutesPerDay : 0; }

  // The whole analysis over the unpacked minutes of the three days; rewrites
  // modes in place. Memory exhaustion sets status 2 and the error flag and
  // goes on with what it has.
  void analyze(std::span<MinuteRecord> minutes);
  // Sets the scores from the window, its deep and awake minutes and its awake count.
  void score_quality();

  // Off-wrist marking on the working copies, in the order the analysis runs them.
  // Returns n, the position after the last minute with data.
  static int mark_no_data(Copy& copy);
  static void mark_still_bands(Copy& copy, int n);
  static void mark_quiet_after_activity(Copy& copy, int n);
  static void mark_quiet_before_activity(Copy& copy, int n);
  // The copies of `range` with the four marks above made in one forward and
  // one backward pass; returns n.
  static int copy_and_mark_not_worn(std::span<const MinuteRecord> range, Copy& copy);
  static void close_gaps(Copy& copy);
  static void filter_noise(Copy& copy);

  // Runs of zero intensity within the first n positions of the copy, as
  // candidates on the minute array (the copy starts at rangeStart).
  static std::vector<SleepCandidate> find_candidates(const std::vector<int>& intensity, int n, int32_t rangeStart,
                                                     int32_t offset);
  // Drops candidates with too few minutes of slight movement.
  static void prune_candidates(std::vector<SleepCandidate>& candidates, std::span<const MinuteRecord> minutes);
  // Joins candidates less than kMergeGap apart and stages each.
  static void merge_and_stage(std::vector<SleepCandidate>& candidates, std::span<MinuteRecord> minutes);
  static void stage_candidate(const SleepCandidate& candidate, std::span<MinuteRecord> minutes);
  // Marks the minutes around busy pairs of minutes awake.
  static void mark_awake(const SleepCandidate& candidate, std::span<MinuteRecord> minutes);
  // Drops awake ends, then candidates of 20 minutes or fewer.
  static void trim_candidates(std::vector<SleepCandidate>& candidates, std::span<const MinuteRecord> minutes);
  // Index of the longest candidate overlapping today's first six hours, or -1.
  static int select_window(const std::vector<SleepCandidate>& candidates, int32_t offset);

 private:
  void reset();
  void describe_window(std::span<const MinuteRecord> minutes, const SleepCandidate& window);
  void list_stages(std::span<const MinuteRecord> minutes);
  void fail();
};

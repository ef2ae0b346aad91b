#pragma once

#include <cstdint>
#include <vector>

// A run of equal sleep mode (4 light, 5 deep, 7 awake). Positions are on an
// axis whose minute 1440 is today's midnight, with or without yesterday.
struct SleepStageNode {
  int32_t start = 0;
  int32_t end = 0;  // last minute
  int32_t mode = 0;
};

// A section of the night with its light and deep minutes. The library
// produces none; the list exists for the day summary's section field.
struct SleepSectionNode {
  int32_t start = 0;
  int32_t end = 0;
  int32_t light = 0;
  int32_t deep = 0;
};

// The night that belongs to today. `sleepStart` and `sleepStop` are on the day
// axis (negative minutes are the previous evening); `sleepStop` is one past the
// last minute. Without sleep (`hasSleep` 0) the figures and scores are 0.
struct SleepResult {
  int32_t status = 0;
  int32_t sleepStart = 0;
  int32_t sleepStop = 0;
  int32_t sleepMinutes = 0;
  int32_t deepMinutes = 0;
  int32_t lightMinutes = 0;
  int32_t awakeMinutes = 0;
  int32_t awakeCount = 0;
  double durationScore = 0;
  double startScore = 0;
  double deepRatioScore = 0;
  double awakeDurationScore = 0;
  double awakeNumScore = 0;
  double remRatioScore = 0;      // never computed
  double questionaireScore = 0;  // never computed
  double qualityIndex = 0;
  int32_t hasSleep = 0;
  std::vector<SleepStageNode> stages;
  std::vector<SleepSectionNode> sections;  // always empty
};

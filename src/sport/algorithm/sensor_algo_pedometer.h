#pragma once

#include <cstdint>

#include "sport/algorithm/sensor_algo_numerics.h"

// Fixed-point pedometer of a run: it picks the dominant accelerometer axis,
// filters it, cuts the signal into half-wave windows, compares each pair of
// windows with a built-in walking template and confirms step patterns (one
// pattern = two steps) that keep a steady rhythm. Samples are three signed
// 16-bit axes in 1/1024 g at 25 Hz. The state belongs to a run's
// SportAlgoEngine (sensor_algo_engine.h), which has the stateful operations;
// here are the records and the pure steps. All arithmetic is integer.

// One half-wave window (26 bytes).
struct PedometerWindow {
  uint16_t deviation;    // root of the mean squared deviation from the mean
  uint16_t maxPosition;  // 1-based sample number within the window
  uint16_t minPosition;
  uint16_t length;  // samples
  uint16_t positiveCount;
  int16_t maximum;
  int16_t minimum;
  int16_t firstValue;
  int16_t lastValue;
  int16_t mean;
  int16_t maxDerivative;
  uint16_t maxDerivativePosition;
  uint8_t signChanges;
  uint8_t pad;
};
static_assert(sizeof(PedometerWindow) == 26);

struct PedometerRing {
  PedometerWindow* windows;
  int32_t rawSum;  // of the open window
  int32_t valueSum;
  uint32_t squareSum;
  uint8_t head;
  uint8_t capacity;
  uint8_t mCurWinCount;
};

// Two template windows, features pre-scaled (deviation, extremes, first and
// last value x16; positions, length, positive count and mean x128).
struct ActionTemplate {
  PedometerRing ring;
};

struct PatternVariant {
  uint32_t lastEnd;
  uint32_t count;
  uint32_t lengthSum;
  uint32_t lengthSquareSum;
  uint16_t maxLengthDeviation;
  uint16_t lengthDeviation;
  uint16_t meanLength;
};

// The running pattern streak.
struct PedometerPattern {
  PatternVariant* variants;
  uint32_t count;
  uint32_t deviationSum;
  uint32_t intervalSum;
  uint32_t intervalSquareSum;
  KalmanFilterI16* intervalKalman;
  int16_t meanInterval;
  uint16_t relativeDeviation;  // deviation x 256 / mean interval
  uint16_t maxRelativeDeviation;
  uint16_t pendingLength;
  uint8_t runCounter;
  uint8_t pendingExtra;
  uint8_t variantsInUse;
};

struct PedometerAccInput {
  int16_t x;
  int16_t y;
  int16_t z;
};

struct PedometerRecords;

// The steps of the pedometer over one engine's records.
struct PedometerOperations {
  int16_t (*selectAxis)(PedometerRecords& records, const PedometerAccInput* sample);
  int (*classifyWindow)(const PedometerWindow* window, uint8_t wiggleCount);
  int (*isValidAction)(PedometerRecords& records);
  uint16_t (*templateSimilarity)(const PedometerWindow* newer, const PedometerWindow* older);
  int32_t (*stepCount)(PedometerRecords& records);
};

struct PedometerSport {
  int32_t confirmedPatterns;
  int32_t bankedPatterns;
  uint32_t sampleCounter;
  uint32_t windowCounter;
  uint32_t mLastPatternEndIndex;  // 0: none
  uint32_t windowCountAtLastPattern;
  uint32_t* windowStarts;  // sample number at which each ring slot was opened
  PedometerRing* mCurRing;
  ActionTemplate* actionTemplate;
  PedometerPattern* pattern;
  MedianFilterI16* rawMedian;
  KalmanFilterI16* preKalman;
  KalmanFilterI16* baselineKalman;
  MedianFilterI16* valueMedian;
  KalmanFilterI16* derivativeKalman;
  const PedometerOperations* operations;
  int16_t rawSample;
  int16_t baseline;
  int16_t value;
  int16_t previousValue;
  int16_t previousDerivative;
  int16_t derivative;
  int16_t lastNonZeroValue;
  int16_t patternLength;
  uint16_t similarity;
  int8_t lastLobeSign;
  uint8_t mCurEmpVariousIndex;  // matched template variant, 1-based
  uint8_t threshold;
  uint8_t confirming;
  uint8_t wiggleCount;
};

struct PedometerAxisState {
  int32_t sums[3];
  uint16_t largeCounts[3];
  int16_t scores[3];
  uint8_t chosenAxis;  // 0 x, 1 y, 2 z
  uint8_t currentAxis;
  uint32_t stableCount;
  uint8_t changeCount;
  uint8_t blockSamples;
};

inline constexpr uint8_t kPedometerThreshold = 4;
inline constexpr uint8_t kPedometerUnstableThreshold = 14;

// 0 invalid, 1 too short (merged), 2 valid.
int pedometer_classifyWindow(const PedometerWindow* window, uint8_t wiggleCount);
// Combined similarity (0..128) of a newer and an older window with the
// walking template.
uint16_t pedometer_templateSimilarity(const PedometerWindow* newer, const PedometerWindow* older);
// The template windows as stored (pre-scaled), 0 the older, 1 the newer.
const PedometerWindow* pedometer_templateWindow(int index);

/*
 * Counts steps in a stream of three-axis acceleration samples. For each sample
 * pedometer_receiveSample picks an axis, filters the reading into a value and a derivative, and
 * handleWindows cuts that signal at its valleys into windows held in a small ring. Two
 * neighbouring windows that pass the walking test confirm a pattern, worth two steps, which enters
 * the total only once its streak outgrows the threshold. Everything lives in state_->ped, whose
 * records point at one another after pedometer_init; the caller fills the input record before each
 * pedometer_receiveSample.
 */
#include "sport/algorithm/sensor_algo_engine.h"

#include <cstdlib>

#include "sport/algorithm/detail/engine_state.h"
#include "sport/algorithm/sensor_algo_log.h"

namespace {

constexpr uint8_t kRingCapacity = kPedometerRingCapacity;
constexpr uint8_t kTemplateWindows = kPedometerTemplateWindows;
constexpr int kAxisBlock = 50;
constexpr int kLargeSample = 2040;
constexpr int kAxisHysteresis = 16;
constexpr int kScaledCountLimit = 100;
constexpr uint32_t kUnstableBefore = 151;
constexpr uint32_t kStableAfter = 250;
constexpr uint8_t kMaxChangeCount = 15;
constexpr uint8_t kUnstableChanges = 2;
constexpr int kShortWindow = 5;
constexpr int kLongWindow = 30;
constexpr int kMaxSignChanges = 5;
constexpr int kWiggleValue = 400;
constexpr int kDipRestartDerivative = -300;
constexpr uint16_t kFirstPatternSimilarity = 6;
constexpr uint16_t kPatternSimilarity = 10;
constexpr int64_t kStreakGapSamples = 51;
constexpr uint32_t kStreakGapWindows = 6;
constexpr uint16_t kMaxRelativeDeviation = 500;
constexpr uint16_t kMaxLengthDeviation = 51;
constexpr uint32_t kMaxInterval = 16384;

// kWindowClosed means the sample was not stored and is left for the caller to place; kWiggle means
// it was skipped and the window stays open. The other outcomes stored it.
enum AddOutcome { kWindowClosed = 0, kAddedToLongWindow = 1, kAdded = 2, kWindowOpened = 4, kWiggle = 8 };
enum WindowClass { kInvalidWindow = 0, kShortWindowClass = 1, kValidWindow = 2 };

// The walking template as stored: window 0 is compared with the older window
// of a pattern, window 1 with the newer.
constexpr PedometerWindow kWalkTemplate[kTemplateWindows] = {
    {4086, 515, 965, 1386, 634, 7000, -4935, -2040, -4257, 4306, 0, 0, 0, 0},
    {3392, 590, 1310, 1578, 655, 5339, -4800, -1986, -4506, -1974, 0, 0, 0, 0},
};

int16_t pedometer_selectAxis(PedometerRecords& ped, const PedometerAccInput* sample);
int isValidAction(PedometerRecords& ped);
int32_t stepCount(PedometerRecords& ped);

constexpr PedometerOperations kOperations = {
    &pedometer_selectAxis, &pedometer_classifyWindow, &isValidAction, &pedometer_templateSimilarity, &stepCount,
};

int16_t narrow(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }

// An impossible state of the window bookkeeping: a run must go on, so the
// condition is logged and the caller discards what it was working on.
void reportBroken(const char* condition) {
  sensor_algo_log("pedometer(BUG) broken condition: %s; window discarded\n", condition);
}

PedometerRing& ring(PedometerRecords& ped) { return ped.ring; }

// n counts from the oldest window, so n = mCurWinCount is the next free slot, which wraps onto the
// oldest window when the ring is full.
int slotOf(PedometerRecords& ped, int n) { return (ring(ped).head + n) % ring(ped).capacity; }

PedometerWindow& windowAt(PedometerRecords& ped, int n) { return ring(ped).windows[slotOf(ped, n)]; }

PedometerWindow& newestWindow(PedometerRecords& ped) { return windowAt(ped, ring(ped).mCurWinCount - 1); }

void clearRingSums(PedometerRecords& ped) {
  ring(ped).rawSum = 0;
  ring(ped).valueSum = 0;
  ring(ped).squareSum = 0;
}

void dropOldestWindows(PedometerRecords& ped, int n) {
  for (int i = 0; i < n && ring(ped).mCurWinCount > 0; ++i) {
    windowAt(ped, 0) = PedometerWindow{};
    ring(ped).head = static_cast<uint8_t>((ring(ped).head + 1) % ring(ped).capacity);
    ring(ped).mCurWinCount -= 1;
  }
}

void dropAllWindows(PedometerRecords& ped) { dropOldestWindows(ped, ring(ped).mCurWinCount); }

void keepNewestWindowOnly(PedometerRecords& ped) {
  if (ring(ped).mCurWinCount > 1) dropOldestWindows(ped, ring(ped).mCurWinCount - 1);
}

// The window that takes the next sample: the newest one, or a fresh slot when
// the ring is empty.
PedometerWindow& openWindow(PedometerRecords& ped) {
  if (ring(ped).mCurWinCount > 0) return newestWindow(ped);
  PedometerWindow& fresh = ring(ped).windows[ring(ped).head];
  fresh = PedometerWindow{};
  return fresh;
}

// Forgets the running streak but keeps bankedPatterns and confirmedPatterns. An
// mLastPatternEndIndex of 0 stands for no earlier pattern, so the next one gets no interval.
void resetPattern(PedometerRecords& ped) {
  PedometerPattern& p = ped.pattern;
  p.count = 0;
  p.deviationSum = 0;
  p.intervalSum = 0;
  p.intervalSquareSum = 0;
  kalman_i16_reset(p.intervalKalman);
  p.meanInterval = 0;
  p.relativeDeviation = 0;
  p.maxRelativeDeviation = 0;
  p.pendingLength = 0;
  p.runCounter = 0;
  p.pendingExtra = 0;
  p.variantsInUse = 0;
  ped.sport.mLastPatternEndIndex = 0;
  ped.sport.confirming = 0;
}

void clearVariant(PedometerRecords& ped, PatternVariant& v) {
  if (v.count > 0 && ped.pattern.variantsInUse > 0) ped.pattern.variantsInUse -= 1;
  v = PatternVariant{};
}

// Decides whether the running streak goes on, is banked or is dropped. With a threshold of 4, four
// patterns show no steps and the fifth shows ten at once; when a longer streak ends, its patterns
// move to bankedPatterns, so the total does not fall back. force ends the streak whatever its gap.
void pedometer_updatePatternState(PedometerRecords& ped, bool force) {
  PedometerSport& s = ped.sport;
  PedometerPattern& p = ped.pattern;
  PatternVariant& v = ped.variant;
  // The rhythm is judged while the count stands exactly at the threshold, the last point before it
  // starts to count. An uneven streak gives back the variant's patterns and, with no variant in
  // use, is reset below.
  if (v.count > 0 && p.count == s.threshold) {
    const bool inRhythm =
        !force && p.maxRelativeDeviation <= kMaxRelativeDeviation && v.maxLengthDeviation < kMaxLengthDeviation;
    if (!inRhythm) {
      p.count = p.count > v.count ? p.count - v.count : 0;
      clearVariant(ped, v);
    }
  }
  if (p.variantsInUse == 0) {
    if (s.mLastPatternEndIndex != 0) resetPattern(ped);
  } else {
    const bool gapClosed = ring(ped).mCurWinCount == 0 || static_cast<int64_t>(ped.windowStarts[ring(ped).head]) -
                                                                  static_cast<int64_t>(s.mLastPatternEndIndex) <
                                                              kStreakGapSamples;
    const bool windowsClosed = s.windowCounter - s.windowCountAtLastPattern < kStreakGapWindows;
    if (force || !gapClosed || !windowsClosed) {
      if (p.count > s.threshold) s.bankedPatterns += static_cast<int32_t>(p.count);
      clearVariant(ped, v);
      resetPattern(ped);
    }
  }
  s.confirming = (s.threshold != 0 && p.count > s.threshold) ? 1 : 0;
}

// Sums the signed readings of each axis over 50 samples, so that swings cancel and a steady offset
// remains, then scores the axes. From the third axis change within 150 samples of the one before,
// the threshold becomes kPedometerUnstableThreshold, until an axis has held for 250 samples.
int16_t pedometer_selectAxis(PedometerRecords& ped, const PedometerAccInput* sample) {
  PedometerAxisState& a = ped.axis;
  const int16_t axes[3] = {sample->x, sample->y, sample->z};
  for (int i = 0; i < 3; ++i) {
    a.sums[i] += axes[i];
    if (std::abs(static_cast<int>(axes[i])) > kLargeSample) a.largeCounts[i] += 1;
  }
  a.blockSamples += 1;
  if (a.blockSamples >= kAxisBlock) {
    int scaledCounts[3];
    for (int i = 0; i < 3; ++i) {
      const int meanMagnitude = std::abs(a.sums[i]) / kAxisBlock;
      const int scaledMean = meanMagnitude * 128 / 2048;
      scaledCounts[i] = a.largeCounts[i] * 512 / 100;
      a.scores[i] = narrow(scaledMean + scaledCounts[i]);
    }
    int largestCount = 0;
    for (int i = 1; i < 3; ++i) {
      if (scaledCounts[i] > scaledCounts[largestCount]) largestCount = i;
    }
    // An axis with 20 of 50 readings above 2040 in magnitude reaches 20 * 512 / 100 = 102, and the
    // axis with the most of them wins outright. Below that, a new axis must lead by 16 points, a
    // mean 256 higher at equal large counts, so that near ties do not flip the choice.
    if (scaledCounts[largestCount] < kScaledCountLimit) {
      int best = 0;
      for (int i = 1; i < 3; ++i) {
        if (a.scores[i] > a.scores[best]) best = i;
      }
      if (a.scores[best] - a.scores[a.currentAxis] >= kAxisHysteresis)
        a.chosenAxis = static_cast<uint8_t>(best);
      else
        a.chosenAxis = a.currentAxis;
    } else {
      a.chosenAxis = static_cast<uint8_t>(largestCount);
    }
    for (int i = 0; i < 3; ++i) {
      a.sums[i] = 0;
      a.largeCounts[i] = 0;
    }
    a.blockSamples = 0;
  }
  if (a.chosenAxis == a.currentAxis) {
    a.stableCount += 1;
    if (a.stableCount >= kStableAfter) ped.sport.threshold = kPedometerThreshold;
  } else {
    if (a.stableCount < kUnstableBefore) {
      if (a.changeCount < kMaxChangeCount) a.changeCount += 1;
      if (a.changeCount > kUnstableChanges) ped.sport.threshold = kPedometerUnstableThreshold;
    }
    // The streak belongs to the old axis, so it is banked or dropped before the switch.
    pedometer_updatePatternState(ped, true);
    a.currentAxis = a.chosenAxis;
    a.stableCount = 1;
  }
  return axes[a.currentAxis];
}

// Works one sample behind: it stores previousValue and uses s.derivative as a look at the sample
// after it. A window holds a rise and then a fall, and closes when the slope turns up again. w
// must be a slot of the ring, since its index is taken from its address.
AddOutcome pedometer_addSampleToWindow(PedometerRecords& ped, PedometerWindow& w, bool forced) {
  PedometerSport& s = ped.sport;
  const int16_t v = s.previousValue;
  const int16_t previousDerivative = s.previousDerivative;
  AddOutcome outcome;
  if (w.length == 0) {
    ped.windowStarts[&w - ring(ped).windows] = s.sampleCounter;
    ring(ped).mCurWinCount += 1;
    s.windowCounter += 1;
    clearRingSums(ped);
    w = PedometerWindow{};
    w.firstValue = w.maximum = w.minimum = v;
    w.maxDerivative = previousDerivative;
    w.maxPosition = w.minPosition = w.maxDerivativePosition = 1;
    s.wiggleCount = 0;
    outcome = kWindowOpened;
  } else {
    const uint16_t position = static_cast<uint16_t>(w.length + 1);
    if (s.lastLobeSign < 0 && previousDerivative > 0) {
      // A rise that lasts a single sample below 400 is skipped as a wiggle, so the fall goes on in
      // the same window. Otherwise the valley is real and the window ends before this sample.
      if (s.derivative < 0 && v < kWiggleValue) {
        if (v < w.minimum) {
          w.minimum = v;
          w.minPosition = position;
        }
        s.wiggleCount += 1;
        return kWiggle;
      }
      clearRingSums(ped);
      return kWindowClosed;
    }
    if (v < w.minimum) {
      w.minimum = v;
      w.minPosition = position;
    }
    // The mirror case, a one-sample dip within a rise. A derivative below -300 sets the length
    // back to 1 while the extremes found so far stay.
    if (s.lastLobeSign > 0 && previousDerivative < 0 && s.derivative > 0 && v > -kWiggleValue) {
      s.wiggleCount += 1;
      if (previousDerivative < kDipRestartDerivative) w.length = 1;
      return kWiggle;
    }
    if (v > w.maximum) {
      w.maximum = v;
      w.maxPosition = position;
    }
    if (previousDerivative > w.maxDerivative) {
      w.maxDerivative = previousDerivative;
      w.maxDerivativePosition = position;
    }
    if (v != 0 && s.lastNonZeroValue != 0 && ((v > 0) != (s.lastNonZeroValue > 0))) w.signChanges += 1;
    outcome = position < kLongWindow + 1 ? kAdded : kAddedToLongWindow;
  }
  w.length += 1;
  w.lastValue = v;
  if (v != 0) s.lastNonZeroValue = v;
  if (v > 0) w.positiveCount += 1;
  ring(ped).rawSum += s.rawSample;
  ring(ped).valueSum += v;
  // The distance is taken from the mean before this sample, 0 for a new window, and earlier terms
  // are not corrected later. Values 10 and 14 give 100 + 16 and a deviation of isqrt(58) = 7.
  const int64_t fromMean = static_cast<int64_t>(v) - w.mean;
  ring(ped).squareSum += static_cast<uint32_t>(fromMean * fromMean);
  w.mean = narrow(ring(ped).valueSum / w.length);
  w.deviation = isqrt32(ring(ped).squareSum / w.length);
  if (previousDerivative != 0 || forced) s.lastLobeSign = previousDerivative > 0 ? 1 : -1;
  return outcome;
}

// The short newest window joins the one before it; the joined window is open
// again.
void mergeShortWindow(PedometerRecords& ped) {
  if (ring(ped).mCurWinCount <= 1) {
    reportBroken("mCurRing->mCurWinCount > (1 - !(1))");
    dropAllWindows(ped);
    return;
  }
  PedometerWindow& shortWindow = newestWindow(ped);
  PedometerWindow& w = windowAt(ped, ring(ped).mCurWinCount - 2);
  const uint32_t l1 = w.length;
  const uint32_t l2 = shortWindow.length;
  const uint32_t length = l1 + l2;
  // Mean and squared deviation are weighted by length; the distance between the two means is left
  // out. Lengths 10 and 4 with deviations 30 and 9 give isqrt(9324 / 14) = 25.
  const int64_t weightedMean = static_cast<int64_t>(w.mean) * l1 + static_cast<int64_t>(shortWindow.mean) * l2;
  const uint64_t weightedSquares = static_cast<uint64_t>(w.deviation) * w.deviation * l1 +
                                   static_cast<uint64_t>(shortWindow.deviation) * shortWindow.deviation * l2;
  const uint64_t meanSquare = weightedSquares / length;
  w.mean = narrow(static_cast<int32_t>(weightedMean / static_cast<int64_t>(length)));
  w.deviation = isqrt32(meanSquare > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(meanSquare));
  if (shortWindow.maximum > w.maximum) {
    w.maximum = shortWindow.maximum;
    w.maxPosition = static_cast<uint16_t>(l1 + shortWindow.maxPosition);
  }
  if (shortWindow.minimum < w.minimum) {
    w.minimum = shortWindow.minimum;
    w.minPosition = static_cast<uint16_t>(l1 + shortWindow.minPosition);
  }
  if (shortWindow.maxDerivative > w.maxDerivative) {
    w.maxDerivative = shortWindow.maxDerivative;
    w.maxDerivativePosition = static_cast<uint16_t>(l1 + shortWindow.maxDerivativePosition);
  }
  w.length = static_cast<uint16_t>(length);
  w.lastValue = shortWindow.lastValue;
  w.positiveCount = static_cast<uint16_t>(w.positiveCount + shortWindow.positiveCount);
  w.signChanges = static_cast<uint8_t>(w.signChanges + shortWindow.signChanges);
  ring(ped).valueSum = static_cast<int32_t>(length) * w.mean;
  ring(ped).squareSum = static_cast<uint32_t>(static_cast<uint64_t>(w.deviation) * w.deviation * length);
  shortWindow = PedometerWindow{};
  ring(ped).mCurWinCount -= 1;
}

// Tests the pair w1 then w0, where w1 is the oldest window; of the newest, n, only the length
// matters. The cheap limits on length, height and peak position come first. similarity and
// patternLength are written only when they all hold, and confirmPattern reads patternLength from
// there.
bool IsCurRingValidAction_Walk(PedometerRecords& ped, const PedometerWindow& n, const PedometerWindow& w0,
                               const PedometerWindow& w1) {
  PedometerSport& s = ped.sport;
  if (w0.maxPosition > 11 || w0.length + n.length > 34) return false;
  if (w1.maximum < 40) return false;
  if (w1.length < 7 && (w1.positiveCount < 2 || w1.maximum - w1.minimum < 110)) return false;
  if (w1.length >= 7 && (w1.length > 20 || w1.positiveCount < 2)) return false;
  if (w1.maximum < w0.maximum && (w1.maximum < 80 || w0.maximum < 80)) return false;
  if (w1.length - w1.maxDerivativePosition + w0.maxDerivativePosition < 5) return false;
  if (w1.maximum + w0.maximum < 120) return false;
  if (w0.length + w1.length > 35) return false;
  s.similarity = s.operations->templateSimilarity(&w0, &w1);
  s.patternLength = static_cast<int16_t>(w0.length + w1.length);
  s.mCurEmpVariousIndex = 1;
  // A similarity of 7 to 9 is enough only for the first pattern after pedometer_init; resetPattern
  // does not bring that back.
  return s.confirmedPatterns == 0 ? s.similarity > kFirstPatternSimilarity : s.similarity >= kPatternSimilarity;
}

int confirmPattern(PedometerRecords& ped, const PedometerWindow& newest) {
  PedometerSport& s = ped.sport;
  PedometerPattern& p = ped.pattern;
  if (s.mCurEmpVariousIndex == 0) {
    reportBroken("mCurSport->mCurEmpVariousIndex > 0");
    return 0;
  }
  // The last sample before the newest window. With the counter at 100, 12 stored samples and no
  // wiggle, the closing sample is 99, the window holds 87 to 98 and the pattern ended at 86.
  const uint32_t tempIndex = s.sampleCounter - newest.length - 2;
  uint32_t interval = 0;
  if (s.mLastPatternEndIndex != 0 && p.count > 0) {
    // This check and the next run before the statistics change, so a rejected pattern leaves the
    // streak as it was. The limit also keeps interval * interval within 32 bits.
    if (tempIndex <= s.mLastPatternEndIndex) {
      reportBroken("mTempIndex > mCurSport->mLastPatternEndIndex");
      return 0;
    }
    interval = tempIndex - s.mLastPatternEndIndex;
    if (interval >= kMaxInterval) {
      reportBroken("mTempSum < 16384");
      return 0;
    }
    p.intervalSum += interval;
    p.intervalSquareSum += interval * interval;
    p.meanInterval = narrow(static_cast<int32_t>(p.intervalSum / p.count));
    const int16_t deviation =
        kalman_i16_update(p.intervalKalman, narrow(static_cast<int32_t>(interval) - p.meanInterval));
    p.deviationSum += static_cast<uint32_t>(deviation * deviation);
    p.relativeDeviation = p.meanInterval > 0
                              ? static_cast<uint16_t>(static_cast<uint32_t>(isqrt32(p.deviationSum / p.count)) * 256 /
                                                      static_cast<uint32_t>(p.meanInterval))
                              : 0;
    if (p.relativeDeviation > p.maxRelativeDeviation) p.maxRelativeDeviation = p.relativeDeviation;
  }

  PatternVariant& v = ped.variant;
  if (v.count == 0) p.variantsInUse += 1;
  const uint32_t length = static_cast<uint16_t>(s.patternLength);
  v.lastEnd = tempIndex;
  v.count += 1;
  v.lengthSum += length;
  // The count and the two sums give the spread without storing the lengths: 20 and 24 give isqrt(2
  // * 976 - 44 * 44) / 2 = 2.
  v.lengthSquareSum += length * length;
  v.meanLength = static_cast<uint16_t>(v.lengthSum / v.count);
  // The difference of the two wrapping 32-bit products is exact while the
  // true value fits in 32 bits, as in the original.
  v.lengthDeviation = static_cast<uint16_t>(isqrt32(v.count * v.lengthSquareSum - v.lengthSum * v.lengthSum) / v.count);
  if (v.lengthDeviation > v.maxLengthDeviation) v.maxLengthDeviation = v.lengthDeviation;

  // How many mean pattern lengths fit into the interval. Once runCounter has reached 3, a ratio of
  // 2 or 3 is taken as one or two missed patterns, which wait in pendingExtra until two more
  // regular patterns follow. An interval of 50 at mean length 20 gives 2, so one waits. Any other
  // long gap drops what was pending.
  const uint32_t ratio = v.meanLength > 0 ? interval / v.meanLength : 0;
  if (ratio <= 1) {
    if (p.runCounter < 3) p.runCounter += 1;
    if (p.pendingExtra > 0 && p.runCounter > 2) {
      p.count += p.pendingExtra;
      v.count += p.pendingExtra;
      v.lengthSum += p.pendingLength;
      p.pendingExtra = 0;
      p.pendingLength = 0;
    }
  } else if ((ratio == 2 || ratio == 3) && p.runCounter > 2) {
    p.pendingExtra = static_cast<uint8_t>(ratio - 1);
    p.pendingLength = static_cast<uint16_t>(interval - length);
  } else {
    p.pendingExtra = 0;
    p.pendingLength = 0;
  }
  if (ratio >= 2) p.runCounter = 1;

  p.count += 1;
  s.confirmedPatterns += 1;
  s.mLastPatternEndIndex = tempIndex;
  s.windowCountAtLastPattern = s.windowCounter - 1;
  return 1;
}

// The walking check of the newest window with the two before it; confirms a
// pattern when they walk.
int isValidAction(PedometerRecords& ped) {
  if (ring(ped).mCurWinCount != kRingCapacity) return 0;
  const PedometerWindow& n = windowAt(ped, 2);
  const PedometerWindow& w0 = windowAt(ped, 1);
  const PedometerWindow& w1 = windowAt(ped, 0);
  if (!IsCurRingValidAction_Walk(ped, n, w0, w1)) return 0;
  return confirmPattern(ped, n);
}

int handleWindows(PedometerRecords& ped) {
  PedometerSport& s = ped.sport;
  int confirmed = 0;
  PedometerWindow* open = &openWindow(ped);
  // Each pass either ends the sample or merges away one window, so the ring
  // bounds the passes.
  for (int pass = 0; pass <= kRingCapacity; ++pass) {
    const AddOutcome outcome = pedometer_addSampleToWindow(ped, *open, false);
    if (outcome == kAdded || outcome == kWindowOpened || outcome == kWiggle) break;
    if (ring(ped).mCurWinCount == 0) {
      reportBroken("mCurRing->mCurWinCount > 0");
      dropAllWindows(ped);
      break;
    }
    if (outcome == kAddedToLongWindow) {
      confirmed |= s.operations->isValidAction(ped);
      keepNewestWindowOnly(ped);
      // Past 30 samples the start moves along with every stored sample, so the gap to the last
      // pattern keeps growing and pedometer_updatePatternState ends the streak at 51; with a fixed
      // start a standstill could hold it open.
      ped.windowStarts[slotOf(ped, 0)] = s.sampleCounter + 1;
      break;
    }
    const int windowClass = s.operations->classifyWindow(open, s.wiggleCount);
    if (windowClass == kShortWindowClass) {
      if (ring(ped).mCurWinCount > 1) {
        mergeShortWindow(ped);
      } else {
        dropAllWindows(ped);  // a short window without a predecessor
      }
      if (ring(ped).mCurWinCount == 0) break;
      open = &newestWindow(ped);
      // The joined window meets the same sample with the lobe sign unchanged, closes at once, and
      // is now classified by its joined length.
      continue;
    }
    // Runs even when the newest window is invalid, as the two before it may still form a pattern;
    // clearing the ring first would lose them.
    const int found = s.operations->isValidAction(ped);
    confirmed |= found;
    // After a match only the newest window stays, so no window counts in two patterns. Without one
    // a full ring slides on by a window. Either way a slot is free for the fresh window.
    if (windowClass == kValidWindow) {
      if (found)
        keepNewestWindowOnly(ped);
      else if (ring(ped).mCurWinCount == kRingCapacity)
        dropOldestWindows(ped, 1);
    } else {
      dropAllWindows(ped);
    }
    PedometerWindow& fresh = ring(ped).windows[slotOf(ped, ring(ped).mCurWinCount)];
    fresh = PedometerWindow{};
    if (pedometer_addSampleToWindow(ped, fresh, true) != kWindowOpened) {
      reportBroken("mIsAddSuccess == (4)");
      dropAllWindows(ped);
    }
    break;
  }
  return confirmed;
}

}  // namespace

int SportAlgoEngine::pedometer_init() {
  PedometerRecords& ped = state_->ped;
  // Replaces every record, the input sample and the step totals included. The pointers set below
  // lead into this same object, so they must be set anew after each such assignment.
  ped = PedometerRecords{};
  PedometerRing& r = ped.ring;
  r.windows = ped.windows;
  r.capacity = kRingCapacity;
  for (int i = 0; i < kTemplateWindows; ++i) ped.templateWindows[i] = kWalkTemplate[i];
  ped.actionTemplate.ring = {ped.templateWindows, 0, 0, 0, 0, kTemplateWindows, kTemplateWindows};

  kalman_i16_init(&ped.intervalKalman, 1024, 16384);
  kalman_i16_reset(&ped.intervalKalman);
  kalman_i16_init(&ped.preKalman, 64, 256);
  kalman_i16_reset(&ped.preKalman);
  kalman_i16_init(&ped.baselineKalman, 1024, 8192);
  kalman_i16_reset(&ped.baselineKalman);
  kalman_i16_init(&ped.derivativeKalman, 1024, 16384);
  kalman_i16_reset(&ped.derivativeKalman);
  median_i16_reset(&ped.rawMedian);
  median_i16_reset(&ped.valueMedian);

  ped.pattern.variants = &ped.variant;
  ped.pattern.intervalKalman = &ped.intervalKalman;

  PedometerSport& s = ped.sport;
  s.windowStarts = ped.windowStarts;
  s.mCurRing = &ped.ring;
  s.actionTemplate = &ped.actionTemplate;
  s.pattern = &ped.pattern;
  s.rawMedian = &ped.rawMedian;
  s.preKalman = &ped.preKalman;
  s.baselineKalman = &ped.baselineKalman;
  s.valueMedian = &ped.valueMedian;
  s.derivativeKalman = &ped.derivativeKalman;
  s.operations = &kOperations;
  s.threshold = kPedometerThreshold;
  return 0;
}

PedometerAccInput* SportAlgoEngine::pedometer_getAccInput() { return &state_->ped.input; }

int SportAlgoEngine::pedometer_receiveSample() {
  PedometerRecords& ped = state_->ped;
  PedometerSport& s = ped.sport;
  if (s.operations == nullptr) pedometer_init();
  const int16_t sample = s.operations->selectAxis(ped, &ped.input);
  s.sampleCounter += 1;
  s.rawSample = narrow(-static_cast<int32_t>(sample));
  const int16_t a = median_i16_update(s.rawMedian, s.rawSample);
  const int16_t b = kalman_i16_update(s.preKalman, a);
  s.baseline = kalman_i16_update(s.baselineKalman, b);
  s.previousValue = s.value;
  // Subtracting the baseline from the median a, not from the smoothed b, takes out the steady
  // offset and keeps the fast swing.
  s.value = median_i16_update(s.valueMedian, narrow(static_cast<int32_t>(a) - s.baseline));
  const int16_t d = kalman_i16_update(s.derivativeKalman, narrow(static_cast<int32_t>(s.value) - s.previousValue));
  s.previousDerivative = s.derivative;
  // Slopes of 1 or -1 count as flat, so that small noise does not flip the lobe sign.
  s.derivative = (d >= -1 && d <= 1) ? 0 : d;
  // Runs before the windows are handled, so a pattern confirmed by this sample can set confirming
  // only at the next one.
  pedometer_updatePatternState(ped, false);
  return handleWindows(ped);
}

int32_t SportAlgoEngine::pedometer_getTotalStep() const { return stepCount(state_->ped); }

namespace {

// Ten banked patterns and a confirmed streak of six make 32 steps; an unconfirmed streak adds
// nothing.
int32_t stepCount(PedometerRecords& ped) {
  const PedometerSport& s = ped.sport;
  const int64_t streak = s.confirming ? static_cast<int64_t>(ped.pattern.count) : 0;
  return static_cast<int32_t>(2 * (static_cast<int64_t>(s.bankedPatterns) + streak));
}

}  // namespace

// Shortness is tested first, so a window below 5 samples is merged or dropped as short even if it
// wiggled. From 5 to 30 samples, at most one wiggle and four sign changes are allowed.
int pedometer_classifyWindow(const PedometerWindow* window, uint8_t wiggleCount) {
  if (window->length < kShortWindow) return kShortWindowClass;
  if (window->length > kLongWindow || wiggleCount > 1) return kInvalidWindow;
  return window->signChanges < kMaxSignChanges ? kValidWindow : kInvalidWindow;
}

namespace {

// Templates are stored scaled, values by 16 and positions, counts and the mean by 128, so the
// window is raised to match. Each term is relative to its own size, which lets unlike features be
// added up.
uint32_t templateDistance(const PedometerWindow& t, const PedometerWindow& w) {
  const int32_t features[10][2] = {
      {t.deviation, w.deviation * 16}, {t.maxPosition, w.maxPosition * 128},     {t.minPosition, w.minPosition * 128},
      {t.length, w.length * 128},      {t.positiveCount, w.positiveCount * 128}, {t.maximum, w.maximum * 16},
      {t.minimum, w.minimum * 16},     {t.firstValue, w.firstValue * 16},        {t.lastValue, w.lastValue * 16},
      {t.mean, w.mean * 128},
  };
  uint32_t sum = 0;
  for (const auto& f : features) sum += static_cast<uint32_t>(normalizedSquaredDiff(f[0], f[1]));
  return sum;
}

// 128 is a perfect match; a distance root of 128 halves it to 64 and one of 1500 leaves 10.
uint32_t windowSimilarity(const PedometerWindow& t, const PedometerWindow& w) {
  const uint32_t similarity = 16384u / (isqrt32(templateDistance(t, w)) + 128u);
  return similarity > 128 ? 128 : similarity;
}

}  // namespace

// Two halves of 36 give 36 * 36 / 128 = 10, just what a pattern after the first needs, and one
// poor half pulls the whole down.
uint16_t pedometer_templateSimilarity(const PedometerWindow* newer, const PedometerWindow* older) {
  return static_cast<uint16_t>(windowSimilarity(kWalkTemplate[1], *newer) * windowSimilarity(kWalkTemplate[0], *older) /
                               128);
}

const PedometerWindow* pedometer_templateWindow(int index) {
  return (index == 0 || index == 1) ? &kWalkTemplate[index] : nullptr;
}

// Points into the live state, so its contents change as samples arrive and it must not be used
// after the engine is gone.
const PedometerSport* SportAlgoEngine::pedometer_getSport() const { return &state_->ped.sport; }

const PedometerAxisState* SportAlgoEngine::pedometer_getAxisState() const { return &state_->ped.axis; }

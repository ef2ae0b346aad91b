/*
 * Turns the fixes of a run, one at a time, into a smoothed track and the time, distance, step and
 * calorie figures of the current segment. An accepted fix is added to a ring of points; at each
 * tenth held point the ring is smoothed and its windows are measured again, and the totals and
 * splits follow from that result. All operations share one GpsEngineState, whose input record the
 * caller fills before a call. gps_init has to come first because it sets up the filters, and
 * gps_start then opens a segment.
 */
#include "sport/algorithm/sensor_algo_engine.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "sport/algorithm/detail/engine_state.h"
#include "sport/algorithm/detail/gps_statistics.h"
#include "sport/algorithm/sensor_algo_log.h"
#include "sport/algorithm/sensor_algo_numerics.h"
#include "sport/algorithm/sensor_algo_wavelet.h"

namespace {

constexpr double kFilterProcessNoise = 0.001;
constexpr double kFilterMeasurementNoise = 0.0006;
constexpr float kOutlierSpeed = 30.0f;
// Limits only a rise over the last passing speed, so a sudden stop is accepted. After 3 m/s a fix
// that implies 29 m/s is refused, although it is under kOutlierSpeed.
constexpr float kOutlierJump = 25.0f;
constexpr float kTooCloseDistance = 5.0f;
constexpr float kRealtimeSpeedFloor = 0.1f;
constexpr float kRealtimeMaxSpeed = 30.0f;
constexpr float kRealtimeMaxCadence = 60.0f;
constexpr float kMinStepLength = 0.3f;
constexpr float kMaxStepLength = 3.0f;

constexpr double kNoFix = std::numeric_limits<double>::quiet_NaN();

// Steps are counted in 32 bits and wrap as in the original rather than
// overflowing.
int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// n counts from the oldest held point: with head 90, point 15 is in slot 5. Head moves by whole
// windows from 0, which keeps each window in ten neighbouring slots.
int slotOf(const GpsEngineState& g, int n) { return (g.head + n) % kGpsRingSize; }

GpsSample& heldPoint(GpsEngineState& g, int n) { return g.ring[slotOf(g, n)]; }

float distanceBetween(const GpsSample& a, const GpsSample& b) {
  return vincentyDistance(a.latitude, a.longitude, b.latitude, b.longitude);
}

// The old split arrays are freed before the memset, which would lose their pointers. The input
// record survives, but the accuracy limit returns to its default.
void resetState(GpsEngineState& g) {
  TrackStatistics& st = g.stats;
  gps_releaseTrackStatistics(&st);
  const GpsFixInput input = g.input;
  std::memset(static_cast<void*>(&g), 0, sizeof g);
  g.input = input;
  g.previousWindowEnd.index = -1;
  g.acceptedMark = -1;
  // No fix is a duplicate of the first one: the "last unsaved fix" starts
  // empty rather than at 0,0,0, which is a real place.
  g.lastUnsaved = {kNoFix, kNoFix, kNoFix};
  g.lastAccepted = {kNoFix, kNoFix, kNoFix, 0, 0};
  g.maxAccuracy = kGpsDefaultMaxAccuracy;
  g.stopped = true;
  for (GpsSample& entry : g.revised) entry.index = -1;
}

void resetFilters(GpsEngineState& g) {
  median_f32_reset(&g.speedMedian);
  kalman_f32_reset(&g.speedKalman);
  kalman_f64_reset(&g.longitudeKalman);
  kalman_f64_reset(&g.latitudeKalman);
  kalman_f64_reset(&g.altitudeKalman);
}

void restoreCoordinates(GpsSample& target, const GpsSample& from) {
  target.longitude = from.longitude;
  target.latitude = from.latitude;
  target.altitude = from.altitude;
  target.time = from.time;
  target.step = from.step;
}

// The newest held point is always as received; its smoothed values are kept
// aside until the next point arrives.
void keepNewestRaw(GpsEngineState& g) {
  // Has to run after any smoothing, because it takes the slot's present values as the smoothed
  // ones before it puts newestRaw back. savePoint undoes the swap before it adds the next point.
  GpsSample& newest = heldPoint(g, g.count - 1);
  g.newestSmoothed = newest;
  restoreCoordinates(newest, g.newestRaw);
}

// Copies one coordinate at a time, in order of age, into a flat buffer because the held points can
// wrap around the ring. Fewer than ten points are left as they are.
void gps_waveletSmooth(GpsEngineState& g, int first, int n) {
  if (n < kGpsWindowSize) return;
  // Index 0 in slot 0 means that the segment's first point is still there, and its position is put
  // back after the smoothing. Once the point with index 100 takes the slot, the test fails by
  // itself.
  const bool keepFirstPoint = g.ring[0].index == 0;
  const GpsCoordinates firstPoint = {g.ring[0].longitude, g.ring[0].latitude, g.ring[0].altitude};
  double buffer[kGpsRingSize];
  for (int axis = 0; axis < 3; ++axis) {
    for (int i = 0; i < n; ++i) {
      const GpsSample& p = g.ring[(first + i) % kGpsRingSize];
      buffer[i] = axis == 0 ? p.longitude : axis == 1 ? p.latitude : p.altitude;
    }
    wavelet_denoise(buffer, n);
    for (int i = 0; i < n; ++i) {
      GpsSample& p = g.ring[(first + i) % kGpsRingSize];
      (axis == 0 ? p.longitude : axis == 1 ? p.latitude : p.altitude) = buffer[i];
    }
  }
  if (keepFirstPoint) {
    g.ring[0].longitude = firstPoint.longitude;
    g.ring[0].latitude = firstPoint.latitude;
    g.ring[0].altitude = firstPoint.altitude;
  }
}

// The filters carry their state from point to point, so points must come in order of age.
// savePoint passes the ten oldest of a full ring, which the next save drops; gps_stop passes all
// held points.
void gps_kalmanSmooth(GpsEngineState& g, int n) {
  for (int i = 0; i < n; ++i) {
    GpsSample& p = heldPoint(g, i);
    p.longitude = kalman_f64_update(&g.longitudeKalman, p.longitude);
    p.latitude = kalman_f64_update(&g.latitudeKalman, p.latitude);
    p.altitude = kalman_f64_update(&g.altitudeKalman, p.altitude);
  }
}

// Replaces the window's earlier share of the segment distance by one measured on the present
// coordinates: nine stretches inside the window plus the one from the predecessor, so that
// neighbouring windows join. A predecessor index of -1 means that the segment has no earlier
// point. Start must be a multiple of ten.
void gps_windowDistance(GpsEngineState& g, int start, const GpsSample& predecessor) {
  TrackStatistics& st = g.stats;
  const int k = start / kGpsWindowSize;
  st.mCurSubDistance -= g.windowDistances[k];
  float sum = predecessor.index >= 0 ? distanceBetween(predecessor, g.ring[start]) : 0;
  for (int i = start; i < start + kGpsWindowSize - 1; ++i) sum += distanceBetween(g.ring[i], g.ring[i + 1]);
  g.windowDistances[k] = sum;
  st.mCurSubDistance += sum;
}

void savePoint(GpsEngineState& g, float basicCaloriesPerSecond, const GpsFixInput& in) {
  TrackStatistics& st = g.stats;
  // A full ring gives up its oldest window and keeps 90 points. The last point dropped becomes the
  // predecessor of the window that is now oldest. The dropped distance stays in mCurSubDistance
  // and is no longer corrected.
  if (g.count > kGpsRingSize - 1) {
    g.previousWindowEnd = heldPoint(g, kGpsWindowSize - 1);
    g.count -= kGpsWindowSize;
    g.head = (g.head + kGpsWindowSize) % kGpsRingSize;
  }
  if (g.count > 0) restoreCoordinates(heldPoint(g, g.count - 1), g.newestSmoothed);

  const int slot = slotOf(g, g.count);
  const GpsSample point = {st.mCurGloIndex, in.longitude, in.latitude, in.altitude, in.time, in.step};
  g.ring[slot] = point;
  g.newestRaw = point;
  g.count += 1;
  st.mCurGloIndex += 1;
  // The segment's first point records only its position, which is enough for the too-close test;
  // the outlier gate does not use the time while the mark is -1.
  if (g.acceptedMark == -1) {
    g.lastAccepted.longitude = in.longitude;
    g.lastAccepted.latitude = in.latitude;
  }
  if (g.count == 1) {
    st.mCurSubStartTimetamp = in.time;
    st.mCurSubStartStep = in.step;
  }
  if (g.count >= 2) {
    const GpsSample& previous = heldPoint(g, g.count - 2);
    const uint64_t elapsed = in.time > previous.time ? in.time - previous.time : 0;
    // mRealtimeSpeed is still the speed from before this fix, because gps_receiveSample updates it
    // after the save.
    st.mCurSubCalorie +=
        calorie_forSpeedWithBasic(basicCaloriesPerSecond, st.mRealtimeSpeed, static_cast<float>(elapsed) / 1000.0f);
  }

  // An unfinished window just grows by the stretch from the previous point. Its entry is cleared
  // at counts 1, 11, 21 and so on, since a reused entry still holds the distance of a dropped
  // window.
  if (g.count % kGpsWindowSize != 0) {
    const int k = slot / kGpsWindowSize;
    if (g.count % kGpsWindowSize == 1) g.windowDistances[k] = 0;
    if (g.count >= 2) {
      const float d = distanceBetween(heldPoint(g, g.count - 2), point);
      g.windowDistances[k] += d;
      st.mCurSubDistance += d;
    }
  } else {
    // The tenth point adds no stretch of its own, because measuring all held windows again covers
    // it. At count 30 these are windows 0 to 2, and window 1 has held point 9 as its predecessor.
    gps_waveletSmooth(g, g.head, g.count);
    if (g.count == kGpsRingSize) gps_kalmanSmooth(g, kGpsWindowSize);
    for (int w = 0; w < g.count / kGpsWindowSize; ++w) {
      const GpsSample& predecessor = w == 0 ? g.previousWindowEnd : heldPoint(g, w * kGpsWindowSize - 1);
      gps_windowDistance(g, slotOf(g, w * kGpsWindowSize), predecessor);
    }
  }
  keepNewestRaw(g);
}

// Keeps moving sums over eight updates by taking out what the slot held before. The caller must
// raise mRealtimeSampleCount afterwards, or the next call replaces the same slot. Eight updates of
// 1000 ms and 3 m give 24 * 1000 / 8000 = 3 m/s before filtering.
void updateRealtimeStatistics(GpsEngineState& g, uint64_t dt, int32_t ds, float dm) {
  TrackStatistics& st = g.stats;
  GpsRealtimeSlot& slot = g.realtime[static_cast<uint32_t>(st.mRealtimeSampleCount) % kGpsRealtimeWindow];
  st.mRealtimeTime -= slot.time;
  st.mRealtimeDistance -= slot.distance;
  st.mRealtimeStep -= static_cast<uint32_t>(slot.step);
  slot = {dt, dm, ds};
  st.mRealtimeTime += dt;
  st.mRealtimeDistance += dm;
  st.mRealtimeStep += static_cast<uint32_t>(ds);

  const float time = static_cast<float>(st.mRealtimeTime);
  const float raw = st.mRealtimeTime > 0 ? st.mRealtimeDistance * 1000.0f / time : 0;
  float v = kalman_f32_update(&g.speedKalman, median_f32_update(&g.speedMedian, raw));
  if (v < kRealtimeSpeedFloor) v = 0;
  const float pace = v > 0 ? 1.0f / v : 0;
  const float cadence = st.mRealtimeTime > 0 ? static_cast<float>(st.mRealtimeStep) * 1000.0f / time : 0;
  // Values this high are not published and the previous ones stay, but the sums and filters have
  // already taken in the sample.
  if (v > kRealtimeMaxSpeed || cadence > kRealtimeMaxCadence) {
    sensor_algo_log("updateRealtimeStatistics(BUG) realtimeStat is too big: %f, %f; rt:%lld,rs:%f,rs:%d\n",
                    static_cast<double>(v), static_cast<double>(cadence), static_cast<long long>(st.mRealtimeTime),
                    static_cast<double>(st.mRealtimeDistance), static_cast<int>(st.mRealtimeStep));
    return;
  }
  st.mRealtimeSpeed = v;
  st.mRealtimePace = pace;
  st.mRealtimeStepSpeed = cadence;
}

// A fix the platform could not have measured: coordinates that are not
// numbers or lie off the globe, or an accuracy that marks an invalid fix.
// Negative latitudes, longitudes and altitudes are ordinary places.
bool isMeasurableFix(const GpsFixInput& in) {
  return std::isfinite(in.longitude) && std::isfinite(in.latitude) && std::isfinite(in.altitude) &&
         std::fabs(in.latitude) <= 90 && std::fabs(in.longitude) <= 180 && in.accuracy >= 0;
}

// Expects a fix that isMeasurableFix accepted, since a NaN speed would fail both comparisons and
// so pass. Until a segment's second point is saved only the accuracy limit applies. A time not
// later than the last accepted one is refused before it can reach the unsigned subtraction and the
// division.
bool passesOutlierGate(GpsEngineState& g, const GpsFixInput& in) {
  if (in.accuracy > static_cast<float>(g.maxAccuracy)) return false;
  if (g.acceptedMark == -1) return true;
  if (in.time <= g.lastAccepted.time) return false;
  const float speed = vincentyDistance(g.lastAccepted.latitude, g.lastAccepted.longitude, in.latitude, in.longitude) *
                      1000.0f / static_cast<float>(in.time - g.lastAccepted.time);
  if (speed > kOutlierSpeed || speed - g.previousAcceptedSpeed > kOutlierJump) return false;
  g.previousAcceptedSpeed = speed;
  return true;
}

bool sameCoordinates(const GpsFixInput& in, const GpsCoordinates& c) {
  return in.longitude == c.longitude && in.latitude == c.latitude && in.altitude == c.altitude;
}

void rememberUnsaved(GpsEngineState& g, const GpsFixInput& in) {
  g.lastUnsaved = {in.longitude, in.latitude, in.altitude};
}

}  // namespace

int SportAlgoEngine::gps_init() {
  GpsEngineState& g = state_->gps;
  resetState(g);
  calorie_setBasicCaloriesPerSecond(person_getPersonInfo()->sex, person_getPersonInfo()->age,
                                    person_getPersonInfo()->weight, person_getPersonInfo()->height);
  // The filters are set up after resetState, whose memset would wipe their settings.
  kalman_f64_init(&g.longitudeKalman, kFilterProcessNoise, kFilterMeasurementNoise);
  kalman_f64_init(&g.latitudeKalman, kFilterProcessNoise, kFilterMeasurementNoise);
  kalman_f64_init(&g.altitudeKalman, kFilterProcessNoise, kFilterMeasurementNoise);
  kalman_f32_init(&g.speedKalman, static_cast<float>(kFilterProcessNoise), static_cast<float>(kFilterMeasurementNoise));
  resetFilters(g);
  wavelet_loadFilters();
  return 0;
}

// gps_init puts the default back, so a different limit has to be set after it; gps_start keeps the
// limit.
void SportAlgoEngine::gps_setMaxAccuracy(int32_t limit) { state_->gps.maxAccuracy = limit; }

GpsFixInput* SportAlgoEngine::gps_getFixInput() { return &state_->gps.input; }

TrackStatistics* SportAlgoEngine::gps_getTrackStatistics() { return &state_->gps.stats; }

// A new run clears the statistics; the other kinds move the finished segment into the mFormerSub
// fields, so that former plus current stays the same. The ring and the outlier gate start empty in
// each case. An unknown kind changes nothing.
void SportAlgoEngine::gps_start(int32_t kind, uint64_t time) {
  GpsEngineState& g = state_->gps;
  if (kind != kGpsStartNew && kind != kGpsStartResume && kind != kGpsStartAfterCompensation) {
    sensor_algo_log("gps_start(BUG) unknown start kind:%d\n", kind);
    return;
  }
  TrackStatistics& st = g.stats;
  resetFilters(g);
  g.head = 0;
  g.count = 0;
  g.previousWindowEnd.index = -1;
  g.acceptedMark = -1;
  g.previousAcceptedSpeed = 0;
  for (float& d : g.windowDistances) d = 0;
  g.fixesSinceStart = 0;
  g.segmentStart = time;
  g.startKind = kind;
  g.stopped = false;
  // After a pause the first fix only becomes the reference of the duplicate test, so repeats of it
  // do not open the track.
  g.referencePending = kind == kGpsStartResume;

  // Slots and realtime totals are cleared alike, because updateRealtimeStatistics takes a slot's
  // old values out of those totals. A resume keeps the times in both, and a start after
  // compensation keeps everything.
  for (GpsRealtimeSlot& slot : g.realtime) {
    if (kind == kGpsStartNew) slot.time = 0;
    if (kind != kGpsStartAfterCompensation) {
      slot.distance = 0;
      slot.step = 0;
    }
  }
  if (kind == kGpsStartNew) {
    const uint64_t keptTimestamp = st.mCurTimestamp;
    gps_releaseTrackStatistics(&st);
    std::memset(static_cast<void*>(&st), 0, sizeof st);
    st.mCurTimestamp = keptTimestamp;
  } else {
    st.mFormerSubTime += st.mCurSubTime;
    st.mFormerSubDistance += st.mCurSubDistance;
    st.mFormerSubStep = wrapAdd(st.mFormerSubStep, st.mCurSubStep);
    st.mFormerSubCalorie += st.mCurSubCalorie;
    if (st.mCurGloIndex > 0) st.mLastPauseSampleCount += st.mCurGloIndex;
  }
  st.mCurSubTime = 0;
  st.mCurSubDistance = 0;
  st.mCurSubStep = 0;
  st.mCurSubCalorie = 0;
  st.mCurSubStartTimetamp = 0;
  st.mCurSubStartStep = 0;
  st.mCurGloIndex = 0;
  if (kind != kGpsStartAfterCompensation) {
    st.mRealtimeSampleCount = 0;
    st.mRealtimeDistance = 0;
    st.mRealtimeStep = 0;
  }
}

// Smooths the points still held and credits the time since the last fix: with that fix at 10000
// and a stop at 12500, 2500 ms are added. Without a fix in this segment, time runs from its start.
// The distance is not measured again.
void SportAlgoEngine::gps_stop(uint64_t time) {
  GpsEngineState& g = state_->gps;
  if (g.stopped) return;
  if (g.count > 0) {
    if (g.count % kGpsWindowSize != 0) gps_waveletSmooth(g, g.head, g.count);
    gps_kalmanSmooth(g, g.count);
    keepNewestRaw(g);
  }
  const GpsFixInput& in = g.input;
  const uint64_t reference = (in.lastTime == 0 || in.lastTime < g.segmentStart) ? g.segmentStart : in.lastTime;
  if (reference < time) {
    g.stats.mCurSubTime += time - reference;
    gps_updateSpeedPaceAndKiloInfo(&g.stats);
  }
  g.stopped = true;
}

// Counts time and steps first, even if the position is then refused. The order of the checks
// matters: unusable numbers must be dropped before the outlier gate computes a distance. Only
// saved and too-close fixes enter the realtime window.
GpsSampleResult SportAlgoEngine::gps_receiveSample() {
  GpsEngineState& g = state_->gps;
  GpsFixInput& in = g.input;
  TrackStatistics& st = g.stats;
  st.mTotalStep = in.step;
  g.fixesSinceStart += 1;
  // The first fix of a segment counts time from the segment start but takes its own step total as
  // the base, so steps made during a pause add nothing.
  if (in.lastTime == 0 || g.fixesSinceStart == 1) {
    in.lastTime = g.segmentStart;
    in.lastStep = in.step;
  }
  if (in.time < in.lastTime) {
    sensor_algo_log("gps_receiveSample(OUT-BUG) crTm:%lld is smaller than lsTm:%lld\n", static_cast<long long>(in.time),
                    static_cast<long long>(in.lastTime));
    return kGpsSampleTimeBackwards;
  }
  const uint64_t dt = in.time - in.lastTime;
  // Unsigned subtraction survives a wrap of the step total: from 2147483647 to -2147483648 is one
  // step.
  const int32_t ds = static_cast<int32_t>(static_cast<uint32_t>(in.step) - static_cast<uint32_t>(in.lastStep));
  st.mCurSubTime += dt;
  st.mCurSubStep = wrapAdd(st.mCurSubStep, ds);

  GpsSampleResult result = kGpsSampleIgnored;
  bool saved = false;
  bool countsInRealtime = false;
  if (g.referencePending) {
    rememberUnsaved(g, in);
    g.referencePending = false;
  } else if (sameCoordinates(in, g.lastUnsaved)) {
    // a duplicate of the last unsaved fix
  } else if (!isMeasurableFix(in)) {
    // never measured: dropped without becoming the reference of later fixes
  } else if (!passesOutlierGate(g, in)) {
    rememberUnsaved(g, in);
  } else if (g.count >= 1 && vincentyDistance(g.lastAccepted.latitude, g.lastAccepted.longitude, in.latitude,
                                              in.longitude) < kTooCloseDistance) {
    // lastAccepted stays where it is, so slow movement adds up: a fix 3 m away is too close, and
    // the next one, 6 m from the same point, can be saved.
    rememberUnsaved(g, in);
    result = kGpsSampleTooClose;
    countsInRealtime = true;
  } else {
    if (g.count >= 1) {
      g.acceptedMark = st.mRealtimeSampleCount;
      GpsAcceptedFix& last = g.lastAccepted;
      if (in.longitude != last.longitude || in.latitude != last.latitude || in.altitude != last.altitude) {
        last = {in.longitude, in.latitude, in.altitude, in.time, in.step};
        st.mCurTimestamp = in.time;
      }
    }
    savePoint(g, state_->basicCaloriesPerSecond, in);
    saved = true;
    countsInRealtime = true;
  }
  if (countsInRealtime) {
    // mTotalDistance still holds the total from before this fix, so this must precede
    // gps_updateSpeedPaceAndKiloInfo. Smoothing can shorten the segment, say from 500 m to 497 m,
    // and the realtime sum then gets 0 instead of -3.
    const float grown = st.mFormerSubDistance + st.mCurSubDistance - st.mTotalDistance;
    updateRealtimeStatistics(g, dt, ds, grown > 0 ? grown : 0);
    st.mRealtimeSampleCount += 1;
  }
  if (g.count > 1) {
    gps_updateSpeedPaceAndKiloInfo(&st);
    gps_updateLap(&st);
  }
  if (!saved) return result;
  if (g.count == 1) return kGpsSampleFirstPoint;
  return g.count % kGpsWindowSize == 0 ? kGpsSampleSmoothed : kGpsSampleSaved;
}

// Turns the steps since the last fix into distance and opens a new segment at the current time.
// With a step length of 0.8 m, 150 steps give 120 m.
GpsSampleResult SportAlgoEngine::gps_compensateDistance() {
  GpsEngineState& g = state_->gps;
  GpsFixInput& in = g.input;
  TrackStatistics& st = g.stats;
  if (in.lastTime == 0 || in.lastTime < g.segmentStart) {
    in.lastTime = g.segmentStart;
    in.lastStep = in.step;
  }
  if (in.time < in.lastTime) {
    sensor_algo_log("gps_compensateDistance(OUT-BUG) crTm:%lld is smaller than lsTm:%lld\n",
                    static_cast<long long>(in.time), static_cast<long long>(in.lastTime));
    return kGpsSampleTimeBackwards;
  }
  const uint64_t dt = in.time - in.lastTime;
  st.mCurSubTime += dt;

  float stepLength = st.mTotalStepLength;
  // The negated range also sends NaN to the fallback. If that gives no step length either, the
  // elapsed time stays counted and the segment goes on.
  if (!(stepLength >= kMinStepLength && stepLength <= kMaxStepLength)) {
    if (person_calStepLength() == 1) {
      stepLength = person_getPersonInfo()->stepLength;
      st.mTotalStepLength = stepLength;
    } else {
      sensor_algo_log("gps_compensateDistance(DEBUG) stl:%f is a not valid value\n", static_cast<double>(stepLength));
      return kGpsSampleIgnored;
    }
  }
  const int32_t ds = static_cast<int32_t>(static_cast<uint32_t>(in.step) - static_cast<uint32_t>(in.lastStep));
  const float dm = stepLength * static_cast<float>(ds);
  updateRealtimeStatistics(g, dt, ds, dm);
  st.mRealtimeSampleCount += 1;
  if (ds > 0) {
    // gps_start below adds mCurGloIndex to the index offset, so a lost fix moves the indices of
    // later points on by one.
    if (in.invalid) st.mCurGloIndex += 1;
    st.mCurSubStep = wrapAdd(st.mCurSubStep, ds);
    st.mCurSubDistance += dm;
    st.mTotalCompensateStep += static_cast<float>(ds);
    st.mTotalCompensateDistance += dm;
    st.mCurSubCalorie += calorie_forSpeed(st.mRealtimeSpeed, static_cast<float>(dt) / 1000.0f);
  }
  gps_updateSpeedPaceAndKiloInfo(&st);
  gps_updateLap(&st);
  // Stopping at lastTime adds no time, because dt is already counted, and the next segment begins
  // at in.time, so the interval is not counted twice.
  gps_stop(in.lastTime);
  gps_start(kGpsStartAfterCompensation, in.time);
  return ds > 0 ? kGpsSampleCompensated : kGpsSampleIgnored;
}

// The record is copied aside first, because the new start frees the engine's arrays and saved may
// point at that very record. The resume then moves the restored segment into the mFormerSub
// fields.
void SportAlgoEngine::gps_recoverTrackStatistics(const TrackStatistics* saved, uint64_t time) {
  GpsEngineState& g = state_->gps;
  if (saved == nullptr) return;
  TrackStatistics copy{};
  gps_copyTrackStatistics(&copy, saved);
  gps_start(kGpsStartNew, time);
  gps_copyTrackStatistics(&g.stats, &copy);
  gps_releaseTrackStatistics(&copy);
  gps_start(kGpsStartResume, time);
}

// Fills a list held in the state, so the next call overwrites it. After a smoothing all held
// points are listed, since each may have moved; otherwise only the newest is. Call it before the
// next gps_start, which empties the ring and can change the index offset.
const GpsSample* SportAlgoEngine::gps_getRevisedLocationList(int32_t code) {
  GpsEngineState& g = state_->gps;
  for (GpsSample& entry : g.revised) entry = {-1, 0, 0, 0, 0, 0};
  auto revise = [&g](GpsSample& entry, const GpsSample& point) {
    entry.index = g.stats.mLastPauseSampleCount + point.index;
    entry.longitude = point.longitude;
    entry.latitude = point.latitude;
    entry.altitude = point.altitude;
  };
  if ((code == kGpsSampleSaved || code == kGpsSampleFirstPoint) && g.count > 0) {
    revise(g.revised[0], heldPoint(g, g.count - 1));
  } else if (code == kGpsSampleSmoothed) {
    for (int i = 0; i < g.count; ++i) revise(g.revised[i], heldPoint(g, i));
  }
  return g.revised;
}

#include "sport/algorithm/sensor_algo_gps.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "sport/algorithm/detail/gps_statistics.h"
#include "sport/algorithm/sensor_algo_log.h"
#include "sport/algorithm/sensor_algo_numerics.h"
#include "sport/algorithm/sensor_algo_wavelet.h"

namespace {

constexpr double kFilterProcessNoise = 0.001;
constexpr double kFilterMeasurementNoise = 0.0006;
constexpr float kOutlierSpeed = 30.0f;
constexpr float kOutlierJump = 25.0f;
constexpr float kTooCloseDistance = 5.0f;
constexpr float kRealtimeSpeedFloor = 0.1f;
constexpr float kRealtimeMaxSpeed = 30.0f;
constexpr float kRealtimeMaxCadence = 60.0f;
constexpr float kMinStepLength = 0.3f;
constexpr float kMaxStepLength = 3.0f;

struct RealtimeSlot {
  uint64_t time;
  float distance;
  int32_t step;
};

struct AcceptedFix {
  double longitude;
  double latitude;
  double altitude;
  uint64_t time;
  int32_t step;
};

struct Coordinates {
  double longitude;
  double latitude;
  double altitude;
};

struct GpsEngineState {
  GpsSample ring[kGpsRingSize];
  int head;
  int count;
  float windowDistances[kGpsRingSize / kGpsWindowSize];
  GpsSample previousWindowEnd;
  RealtimeSlot realtime[kGpsRealtimeWindow];
  AcceptedFix lastAccepted;
  int32_t acceptedMark;
  Coordinates lastUnsaved;
  GpsSample newestSmoothed;
  GpsSample newestRaw;
  float previousAcceptedSpeed;
  int32_t maxAccuracy;
  uint64_t segmentStart;
  int32_t startKind;
  bool referencePending;
  bool stopped;
  int32_t fixesSinceStart;
  MedianFilterF32 speedMedian;
  KalmanFilterF32 speedKalman;
  KalmanFilterF64 longitudeKalman;
  KalmanFilterF64 latitudeKalman;
  KalmanFilterF64 altitudeKalman;
  GpsSample revised[kGpsRingSize];
  TrackStatistics stats;
  GpsFixInput input;
};

GpsEngineState gGps;

constexpr double kNoFix = std::numeric_limits<double>::quiet_NaN();

// Steps are counted in 32 bits and wrap as in the original rather than
// overflowing.
int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int slotOf(int n) { return (gGps.head + n) % kGpsRingSize; }

GpsSample& heldPoint(int n) { return gGps.ring[slotOf(n)]; }

float distanceBetween(const GpsSample& a, const GpsSample& b) {
  return vincentyDistance(a.latitude, a.longitude, b.latitude, b.longitude);
}

void resetState() {
  TrackStatistics& st = gGps.stats;
  gps_releaseTrackStatistics(&st);
  const GpsFixInput input = gGps.input;
  std::memset(static_cast<void*>(&gGps), 0, sizeof gGps);
  gGps.input = input;
  gGps.previousWindowEnd.index = -1;
  gGps.acceptedMark = -1;
  // No fix is a duplicate of the first one: the "last unsaved fix" starts
  // empty rather than at 0,0,0, which is a real place.
  gGps.lastUnsaved = {kNoFix, kNoFix, kNoFix};
  gGps.lastAccepted = {kNoFix, kNoFix, kNoFix, 0, 0};
  gGps.maxAccuracy = kGpsDefaultMaxAccuracy;
  gGps.stopped = true;
  for (GpsSample& entry : gGps.revised) entry.index = -1;
}

void resetFilters() {
  median_f32_reset(&gGps.speedMedian);
  kalman_f32_reset(&gGps.speedKalman);
  kalman_f64_reset(&gGps.longitudeKalman);
  kalman_f64_reset(&gGps.latitudeKalman);
  kalman_f64_reset(&gGps.altitudeKalman);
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
void keepNewestRaw() {
  GpsSample& newest = heldPoint(gGps.count - 1);
  gGps.newestSmoothed = newest;
  restoreCoordinates(newest, gGps.newestRaw);
}

void gps_waveletSmooth(int first, int n) {
  if (n < kGpsWindowSize) return;
  const bool keepFirstPoint = gGps.ring[0].index == 0;
  const Coordinates firstPoint = {gGps.ring[0].longitude, gGps.ring[0].latitude, gGps.ring[0].altitude};
  double buffer[kGpsRingSize];
  for (int axis = 0; axis < 3; ++axis) {
    for (int i = 0; i < n; ++i) {
      const GpsSample& p = gGps.ring[(first + i) % kGpsRingSize];
      buffer[i] = axis == 0 ? p.longitude : axis == 1 ? p.latitude : p.altitude;
    }
    wavelet_denoise(buffer, n);
    for (int i = 0; i < n; ++i) {
      GpsSample& p = gGps.ring[(first + i) % kGpsRingSize];
      (axis == 0 ? p.longitude : axis == 1 ? p.latitude : p.altitude) = buffer[i];
    }
  }
  if (keepFirstPoint) {
    gGps.ring[0].longitude = firstPoint.longitude;
    gGps.ring[0].latitude = firstPoint.latitude;
    gGps.ring[0].altitude = firstPoint.altitude;
  }
}

void gps_kalmanSmooth(int n) {
  for (int i = 0; i < n; ++i) {
    GpsSample& p = heldPoint(i);
    p.longitude = kalman_f64_update(&gGps.longitudeKalman, p.longitude);
    p.latitude = kalman_f64_update(&gGps.latitudeKalman, p.latitude);
    p.altitude = kalman_f64_update(&gGps.altitudeKalman, p.altitude);
  }
}

void gps_windowDistance(int start, const GpsSample& predecessor) {
  TrackStatistics& st = gGps.stats;
  const int k = start / kGpsWindowSize;
  st.mCurSubDistance -= gGps.windowDistances[k];
  float sum = predecessor.index >= 0 ? distanceBetween(predecessor, gGps.ring[start]) : 0;
  for (int i = start; i < start + kGpsWindowSize - 1; ++i) sum += distanceBetween(gGps.ring[i], gGps.ring[i + 1]);
  gGps.windowDistances[k] = sum;
  st.mCurSubDistance += sum;
}

void savePoint(const GpsFixInput& in) {
  TrackStatistics& st = gGps.stats;
  if (gGps.count > kGpsRingSize - 1) {
    gGps.previousWindowEnd = heldPoint(kGpsWindowSize - 1);
    gGps.count -= kGpsWindowSize;
    gGps.head = (gGps.head + kGpsWindowSize) % kGpsRingSize;
  }
  if (gGps.count > 0) restoreCoordinates(heldPoint(gGps.count - 1), gGps.newestSmoothed);

  const int slot = slotOf(gGps.count);
  const GpsSample point = {st.mCurGloIndex, in.longitude, in.latitude, in.altitude, in.time, in.step};
  gGps.ring[slot] = point;
  gGps.newestRaw = point;
  gGps.count += 1;
  st.mCurGloIndex += 1;
  if (gGps.acceptedMark == -1) {
    gGps.lastAccepted.longitude = in.longitude;
    gGps.lastAccepted.latitude = in.latitude;
  }
  if (gGps.count == 1) {
    st.mCurSubStartTimetamp = in.time;
    st.mCurSubStartStep = in.step;
  }
  if (gGps.count >= 2) {
    const GpsSample& previous = heldPoint(gGps.count - 2);
    const uint64_t elapsed = in.time > previous.time ? in.time - previous.time : 0;
    st.mCurSubCalorie += calorie_forSpeed(st.mRealtimeSpeed, static_cast<float>(elapsed) / 1000.0f);
  }

  if (gGps.count % kGpsWindowSize != 0) {
    const int k = slot / kGpsWindowSize;
    if (gGps.count % kGpsWindowSize == 1) gGps.windowDistances[k] = 0;
    if (gGps.count >= 2) {
      const float d = distanceBetween(heldPoint(gGps.count - 2), point);
      gGps.windowDistances[k] += d;
      st.mCurSubDistance += d;
    }
  } else {
    gps_waveletSmooth(gGps.head, gGps.count);
    if (gGps.count == kGpsRingSize) gps_kalmanSmooth(kGpsWindowSize);
    for (int w = 0; w < gGps.count / kGpsWindowSize; ++w) {
      const GpsSample& predecessor = w == 0 ? gGps.previousWindowEnd : heldPoint(w * kGpsWindowSize - 1);
      gps_windowDistance(slotOf(w * kGpsWindowSize), predecessor);
    }
  }
  keepNewestRaw();
}

void updateRealtimeStatistics(uint64_t dt, int32_t ds, float dm) {
  TrackStatistics& st = gGps.stats;
  RealtimeSlot& slot = gGps.realtime[static_cast<uint32_t>(st.mRealtimeSampleCount) % kGpsRealtimeWindow];
  st.mRealtimeTime -= slot.time;
  st.mRealtimeDistance -= slot.distance;
  st.mRealtimeStep -= static_cast<uint32_t>(slot.step);
  slot = {dt, dm, ds};
  st.mRealtimeTime += dt;
  st.mRealtimeDistance += dm;
  st.mRealtimeStep += static_cast<uint32_t>(ds);

  const float time = static_cast<float>(st.mRealtimeTime);
  const float raw = st.mRealtimeTime > 0 ? st.mRealtimeDistance * 1000.0f / time : 0;
  float v = kalman_f32_update(&gGps.speedKalman, median_f32_update(&gGps.speedMedian, raw));
  if (v < kRealtimeSpeedFloor) v = 0;
  const float pace = v > 0 ? 1.0f / v : 0;
  const float cadence = st.mRealtimeTime > 0 ? static_cast<float>(st.mRealtimeStep) * 1000.0f / time : 0;
  if (v > kRealtimeMaxSpeed || cadence > kRealtimeMaxCadence) {
    sensor_algo_log("updateRealtimeStatistics(BUG) realtimeStat is too big: %f, %f; rt:%lld,rs:%f,rs:%d\n",
                    static_cast<double>(v), static_cast<double>(cadence),
                    static_cast<long long>(st.mRealtimeTime), static_cast<double>(st.mRealtimeDistance),
                    static_cast<int>(st.mRealtimeStep));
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

bool passesOutlierGate(const GpsFixInput& in) {
  if (in.accuracy > static_cast<float>(gGps.maxAccuracy)) return false;
  if (gGps.acceptedMark == -1) return true;
  if (in.time <= gGps.lastAccepted.time) return false;
  const float speed =
      vincentyDistance(gGps.lastAccepted.latitude, gGps.lastAccepted.longitude, in.latitude, in.longitude) *
      1000.0f / static_cast<float>(in.time - gGps.lastAccepted.time);
  if (speed > kOutlierSpeed || speed - gGps.previousAcceptedSpeed > kOutlierJump) return false;
  gGps.previousAcceptedSpeed = speed;
  return true;
}

bool sameCoordinates(const GpsFixInput& in, const Coordinates& c) {
  return in.longitude == c.longitude && in.latitude == c.latitude && in.altitude == c.altitude;
}

void rememberUnsaved(const GpsFixInput& in) { gGps.lastUnsaved = {in.longitude, in.latitude, in.altitude}; }

}  // namespace

int gps_init() {
  resetState();
  calorie_setBasicCaloriesPerSecond(person_getPersonInfo()->sex, person_getPersonInfo()->age,
                                    person_getPersonInfo()->weight, person_getPersonInfo()->height);
  kalman_f64_init(&gGps.longitudeKalman, kFilterProcessNoise, kFilterMeasurementNoise);
  kalman_f64_init(&gGps.latitudeKalman, kFilterProcessNoise, kFilterMeasurementNoise);
  kalman_f64_init(&gGps.altitudeKalman, kFilterProcessNoise, kFilterMeasurementNoise);
  kalman_f32_init(&gGps.speedKalman, static_cast<float>(kFilterProcessNoise),
                  static_cast<float>(kFilterMeasurementNoise));
  resetFilters();
  wavelet_loadFilters();
  return 0;
}

void gps_setMaxAccuracy(int32_t limit) { gGps.maxAccuracy = limit; }

GpsFixInput* gps_getFixInput() { return &gGps.input; }

TrackStatistics* gps_getTrackStatistics() { return &gGps.stats; }

void gps_start(int32_t kind, uint64_t time) {
  if (kind != kGpsStartNew && kind != kGpsStartResume && kind != kGpsStartAfterCompensation) {
    sensor_algo_log("gps_start(BUG) unknown start kind:%d\n", kind);
    return;
  }
  TrackStatistics& st = gGps.stats;
  resetFilters();
  gGps.head = 0;
  gGps.count = 0;
  gGps.previousWindowEnd.index = -1;
  gGps.acceptedMark = -1;
  gGps.previousAcceptedSpeed = 0;
  for (float& d : gGps.windowDistances) d = 0;
  gGps.fixesSinceStart = 0;
  gGps.segmentStart = time;
  gGps.startKind = kind;
  gGps.stopped = false;
  gGps.referencePending = kind == kGpsStartResume;

  for (RealtimeSlot& slot : gGps.realtime) {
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

void gps_stop(uint64_t time) {
  if (gGps.stopped) return;
  if (gGps.count > 0) {
    if (gGps.count % kGpsWindowSize != 0) gps_waveletSmooth(gGps.head, gGps.count);
    gps_kalmanSmooth(gGps.count);
    keepNewestRaw();
  }
  const GpsFixInput& in = gGps.input;
  const uint64_t reference = (in.lastTime == 0 || in.lastTime < gGps.segmentStart) ? gGps.segmentStart : in.lastTime;
  if (reference < time) {
    gGps.stats.mCurSubTime += time - reference;
    gps_updateSpeedPaceAndKiloInfo(&gGps.stats);
  }
  gGps.stopped = true;
}

GpsSampleResult gps_receiveSample() {
  GpsFixInput& in = gGps.input;
  TrackStatistics& st = gGps.stats;
  st.mTotalStep = in.step;
  gGps.fixesSinceStart += 1;
  if (in.lastTime == 0 || gGps.fixesSinceStart == 1) {
    in.lastTime = gGps.segmentStart;
    in.lastStep = in.step;
  }
  if (in.time < in.lastTime) {
    sensor_algo_log("gps_receiveSample(OUT-BUG) crTm:%lld is smaller than lsTm:%lld\n",
                    static_cast<long long>(in.time), static_cast<long long>(in.lastTime));
    return kGpsSampleTimeBackwards;
  }
  const uint64_t dt = in.time - in.lastTime;
  const int32_t ds = static_cast<int32_t>(static_cast<uint32_t>(in.step) - static_cast<uint32_t>(in.lastStep));
  st.mCurSubTime += dt;
  st.mCurSubStep = wrapAdd(st.mCurSubStep, ds);

  GpsSampleResult result = kGpsSampleIgnored;
  bool saved = false;
  bool countsInRealtime = false;
  if (gGps.referencePending) {
    rememberUnsaved(in);
    gGps.referencePending = false;
  } else if (sameCoordinates(in, gGps.lastUnsaved)) {
    // a duplicate of the last unsaved fix
  } else if (!isMeasurableFix(in)) {
    // never measured: dropped without becoming the reference of later fixes
  } else if (!passesOutlierGate(in)) {
    rememberUnsaved(in);
  } else if (gGps.count >= 1 && vincentyDistance(gGps.lastAccepted.latitude, gGps.lastAccepted.longitude,
                                                  in.latitude, in.longitude) < kTooCloseDistance) {
    rememberUnsaved(in);
    result = kGpsSampleTooClose;
    countsInRealtime = true;
  } else {
    if (gGps.count >= 1) {
      gGps.acceptedMark = st.mRealtimeSampleCount;
      AcceptedFix& last = gGps.lastAccepted;
      if (in.longitude != last.longitude || in.latitude != last.latitude || in.altitude != last.altitude) {
        last = {in.longitude, in.latitude, in.altitude, in.time, in.step};
        st.mCurTimestamp = in.time;
      }
    }
    savePoint(in);
    saved = true;
    countsInRealtime = true;
  }
  if (countsInRealtime) {
    const float grown = st.mFormerSubDistance + st.mCurSubDistance - st.mTotalDistance;
    updateRealtimeStatistics(dt, ds, grown > 0 ? grown : 0);
    st.mRealtimeSampleCount += 1;
  }
  if (gGps.count > 1) {
    gps_updateSpeedPaceAndKiloInfo(&st);
    gps_updateLap(&st);
  }
  if (!saved) return result;
  if (gGps.count == 1) return kGpsSampleFirstPoint;
  return gGps.count % kGpsWindowSize == 0 ? kGpsSampleSmoothed : kGpsSampleSaved;
}

GpsSampleResult gps_compensateDistance() {
  GpsFixInput& in = gGps.input;
  TrackStatistics& st = gGps.stats;
  if (in.lastTime == 0 || in.lastTime < gGps.segmentStart) {
    in.lastTime = gGps.segmentStart;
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
  updateRealtimeStatistics(dt, ds, dm);
  st.mRealtimeSampleCount += 1;
  if (ds > 0) {
    if (in.invalid) st.mCurGloIndex += 1;
    st.mCurSubStep = wrapAdd(st.mCurSubStep, ds);
    st.mCurSubDistance += dm;
    st.mTotalCompensateStep += static_cast<float>(ds);
    st.mTotalCompensateDistance += dm;
    st.mCurSubCalorie += calorie_forSpeed(st.mRealtimeSpeed, static_cast<float>(dt) / 1000.0f);
  }
  gps_updateSpeedPaceAndKiloInfo(&st);
  gps_updateLap(&st);
  gps_stop(in.lastTime);
  gps_start(kGpsStartAfterCompensation, in.time);
  return ds > 0 ? kGpsSampleCompensated : kGpsSampleIgnored;
}

void gps_recoverTrackStatistics(const TrackStatistics* saved, uint64_t time) {
  if (saved == nullptr) return;
  TrackStatistics copy{};
  gps_copyTrackStatistics(&copy, saved);
  gps_start(kGpsStartNew, time);
  gps_copyTrackStatistics(&gGps.stats, &copy);
  gps_releaseTrackStatistics(&copy);
  gps_start(kGpsStartResume, time);
}

const GpsSample* gps_getRevisedLocationList(int32_t code) {
  for (GpsSample& entry : gGps.revised) entry = {-1, 0, 0, 0, 0, 0};
  auto revise = [](GpsSample& entry, const GpsSample& point) {
    entry.index = gGps.stats.mLastPauseSampleCount + point.index;
    entry.longitude = point.longitude;
    entry.latitude = point.latitude;
    entry.altitude = point.altitude;
  };
  if ((code == kGpsSampleSaved || code == kGpsSampleFirstPoint) && gGps.count > 0) {
    revise(gGps.revised[0], heldPoint(gGps.count - 1));
  } else if (code == kGpsSampleSmoothed) {
    for (int i = 0; i < gGps.count; ++i) revise(gGps.revised[i], heldPoint(i));
  }
  return gGps.revised;
}

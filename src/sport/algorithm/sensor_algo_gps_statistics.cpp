/*
 * Derives the run's totals from its finished and current segments, and from those totals the
 * speed, pace and end time of each kilometre and mile. gps_updateLap reads what
 * gps_updateSpeedPaceAndKiloInfo has stored, so the latter has to run first. The split arrays are
 * allocated here and belong to the record that points to them, which is why copying and releasing
 * a record also go through this code. The geodesic distance at the end uses no shared state.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "sport/algorithm/detail/gps_statistics.h"
#include "sport/algorithm/sensor_algo_gps.h"
#include "sport/algorithm/sensor_algo_log.h"

namespace {

constexpr float kPaceDistanceFloor = 0.1f;
// A run of more units than this is a corrupt record, not a run: its splits are
// left alone rather than allocating for them.
constexpr int32_t kMaxSplitUnits = 100000;

// The members refer to fields of a record, so one piece of code serves kilometres and miles, and a
// write through a by-value copy still changes the record. It must not outlive that record.
struct SplitArrays {
  int32_t& lastNum;
  uint64_t& lastTimestamp;
  int32_t& capacity;
  float*& speeds;
  float*& paces;
  uint64_t*& timestamps;
};

SplitArrays kilometres(TrackStatistics* s) {
  return {s->mLastKilometerNum, s->mLastKilometerTimestamp, s->mMaxKilometer,
          s->mKilometerSpeeds,  s->mKilometerPaces,         s->mKilometerTimestamps};
}

SplitArrays miles(TrackStatistics* s) {
  return {s->mLastMileNum, s->mLastMileTimestamp, s->mMaxMile, s->mMileSpeeds, s->mMilePaces, s->mMileTimestamps};
}

// All three arrays grow together, or none does (the old ones stay); new
// entries are 0.
bool growSplits(SplitArrays a, int32_t newCapacity) {
  // The new arrays are complete before the old ones are freed, so a failed allocation changes
  // nothing. newCapacity must be above 0, because calloc may return null for a size of 0.
  const size_t count = static_cast<size_t>(newCapacity);
  auto* speeds = static_cast<float*>(std::calloc(count, sizeof(float)));
  auto* paces = static_cast<float*>(std::calloc(count, sizeof(float)));
  auto* timestamps = static_cast<uint64_t*>(std::calloc(count, sizeof(uint64_t)));
  if (speeds == nullptr || paces == nullptr || timestamps == nullptr) {
    std::free(speeds);
    std::free(paces);
    std::free(timestamps);
    return false;
  }
  const size_t kept = static_cast<size_t>(a.capacity < newCapacity ? a.capacity : newCapacity);
  if (kept > 0) {
    if (a.speeds != nullptr) std::memcpy(speeds, a.speeds, sizeof(float) * kept);
    if (a.paces != nullptr) std::memcpy(paces, a.paces, sizeof(float) * kept);
    if (a.timestamps != nullptr) std::memcpy(timestamps, a.timestamps, sizeof(uint64_t) * kept);
  }
  std::free(a.speeds);
  std::free(a.paces);
  std::free(a.timestamps);
  a.speeds = speeds;
  a.paces = paces;
  a.timestamps = timestamps;
  a.capacity = newCapacity;
  return true;
}

// Rewrites the entry in progress from the average speed since the last unit boundary, then closes
// the units that the total has passed. A total below the units already recorded leaves the splits
// as they are.
void updateUnit(TrackStatistics* s, SplitArrays a, float unit) {
  const float total = s->mTotalDistance;
  if (!std::isfinite(total) || total < 0) return;
  const float units = std::floor(total / unit);
  if (units >= static_cast<float>(kMaxSplitUnits)) {
    sensor_algo_log("gps_updateLap(BUG) distance:%f is beyond the split arrays\n", static_cast<double>(total));
    return;
  }
  const int32_t n = static_cast<int32_t>(units);
  if (a.lastNum < 0 || a.lastNum > n) return;
  // Entry n, the unit in progress, needs room too. Capacity grows from 0 to 1, 3, 7 and 15 as the
  // run reaches units 0, 1, 3 and 7, so allocations become rare.
  if (n >= a.capacity) {
    if (!growSplits(a, a.capacity + n + 1)) {
      sensor_algo_log("gps_updateLap(BUG) cannot grow the split arrays to %d entries\n", a.capacity + n + 1);
      return;
    }
  }
  int32_t i = a.lastNum;
  uint64_t boundary = a.lastTimestamp;
  const float covered = total - static_cast<float>(i) * unit;
  const uint64_t elapsed = s->mTotalTime > boundary ? s->mTotalTime - boundary : 0;
  const float dt = static_cast<float>(elapsed);
  // A unit crossed with no time elapsed (or no distance covered) has no speed
  // and no pace rather than an infinite one.
  const float speed = (covered > 0 && dt > 0) ? covered * 1000.0f / dt : 0;
  const float pace = covered > 0 ? dt / (covered * 1000.0f) : 0;
  // Time the whole unit takes at this average speed, which puts a boundary between two updates. At
  // 1010 m after 404000 ms the first kilometre gets 404000 * 1000 / 1010 = 400000 ms, with a speed
  // of 2.5 m/s and a pace of 0.4 s/m.
  const uint64_t projected = covered > 0 ? static_cast<uint64_t>(dt * (unit / covered)) : 0;
  a.speeds[i] = speed;
  a.paces[i] = pace;
  a.timestamps[i] = boundary + projected;
  // Units crossed in a single update share one speed and one duration. The entry after the last
  // completed one starts with the same figures as a forecast, and the next update replaces them.
  while (i < n) {
    boundary += projected;
    ++i;
    a.lastNum = i;
    a.lastTimestamp = boundary;
    a.speeds[i] = speed;
    a.paces[i] = pace;
    a.timestamps[i] = boundary + projected;
  }
}

// Clearing the pointers and the capacity lets a record be released twice or filled again. The unit
// number and its timestamp are kept.
void freeSplits(SplitArrays a) {
  std::free(a.speeds);
  std::free(a.paces);
  std::free(a.timestamps);
  a.speeds = nullptr;
  a.paces = nullptr;
  a.timestamps = nullptr;
  a.capacity = 0;
}

// Replaces the target's arrays by copies of the source's; with a source
// capacity of 0 the target keeps its pointers and gets capacity 0.
void copySplits(SplitArrays target, float* speeds, float* paces, uint64_t* timestamps, int32_t capacity,
                float* oldSpeeds, float* oldPaces, uint64_t* oldTimestamps) {
  if (capacity <= 0) {
    target.speeds = oldSpeeds;
    target.paces = oldPaces;
    target.timestamps = oldTimestamps;
    target.capacity = 0;
    return;
  }
  std::free(oldSpeeds);
  std::free(oldPaces);
  std::free(oldTimestamps);
  // At this point the fields still hold the source's pointers, taken over by the whole-record
  // assignment. They must be cleared before growSplits, which would otherwise free the source's
  // arrays. If the allocation fails, the target is left without arrays.
  target.speeds = nullptr;
  target.paces = nullptr;
  target.timestamps = nullptr;
  target.capacity = 0;
  if (!growSplits(target, capacity)) return;
  if (speeds != nullptr) std::memcpy(target.speeds, speeds, sizeof(float) * static_cast<size_t>(capacity));
  if (paces != nullptr) std::memcpy(target.paces, paces, sizeof(float) * static_cast<size_t>(capacity));
  if (timestamps != nullptr) {
    std::memcpy(target.timestamps, timestamps, sizeof(uint64_t) * static_cast<size_t>(capacity));
  }
}

// previousMileTime carries the end of one mile to the next call, so miles must be written in
// order. A mile of 480000 ms gives 1609344 / 480000, about 3.35 m/s.
void writeMile(TrackStatistics* s, int32_t index, double time, double& previousMileTime) {
  const double clamped = time > 0 ? time : 0;
  const double dt = clamped - previousMileTime;
  const double lengthMs = static_cast<double>(kGpsMile) * 1000.0;
  s->mMileTimestamps[index] = static_cast<uint64_t>(clamped);
  s->mMileSpeeds[index] = dt > 0 ? static_cast<float>(lengthMs / dt) : 0;
  s->mMilePaces[index] = static_cast<float>(dt > 0 ? dt / lengthMs : 0);
  s->mLastMileTimestamp = s->mMileTimestamps[index];
  previousMileTime = clamped;
}

}  // namespace

void gps_updateSpeedPaceAndKiloInfo(TrackStatistics* s) {
  const float candidate = s->mFormerSubDistance + s->mCurSubDistance;
  s->mTotalDistanceFallBack = candidate;
  s->mTotalValidStep =
      static_cast<int32_t>(static_cast<uint32_t>(s->mFormerSubStep) + static_cast<uint32_t>(s->mCurSubStep));
  s->mTotalCalorie = s->mFormerSubCalorie + s->mCurSubCalorie;
  // The published distance does not fall when smoothing shortens the segment. With 1203 m
  // published and a sum of 1198 m, the distance, time and speeds wait until the sum catches up,
  // while mTotalDistanceFallBack shows 1198. The negated test also stops NaN.
  if (!(candidate >= s->mTotalDistance)) return;
  s->mTotalTime = s->mFormerSubTime + s->mCurSubTime;
  const float time = static_cast<float>(s->mTotalTime);
  s->mTotalSpeed = s->mTotalTime > 0 ? candidate * 1000.0f / time : 0;
  s->mTotalPace = candidate > kPaceDistanceFloor ? time / (candidate * 1000.0f) : 0;
  s->mTotalStepSpeed = s->mTotalTime > 0 ? static_cast<float>(s->mTotalValidStep) * 1000.0f / time : 0;
  s->mTotalDistance = candidate;
  s->mTotalStepLength = s->mTotalValidStep >= 1 ? candidate / static_cast<float>(s->mTotalValidStep) : 0;
}

void gps_updateLap(TrackStatistics* s) {
  updateUnit(s, kilometres(s), kGpsKilometre);
  updateUnit(s, miles(s), kGpsMile);
}

void gps_copyTrackStatistics(TrackStatistics* target, const TrackStatistics* source) {
  if (target == nullptr || source == nullptr) {
    sensor_algo_log("gps_copyTrackStatistics(BUG) targetTrack != NULL && sourceTrack != NULL\n");
    return;
  }
  if (target == source) return;
  // The target's own array pointers are saved before the assignment overwrites them, since
  // copySplits frees or keeps them. The target must therefore be initialised, at least to zeros.
  float* oldKmSpeeds = target->mKilometerSpeeds;
  float* oldKmPaces = target->mKilometerPaces;
  uint64_t* oldKmTimestamps = target->mKilometerTimestamps;
  float* oldMileSpeeds = target->mMileSpeeds;
  float* oldMilePaces = target->mMilePaces;
  uint64_t* oldMileTimestamps = target->mMileTimestamps;
  *target = *source;
  copySplits(kilometres(target), source->mKilometerSpeeds, source->mKilometerPaces, source->mKilometerTimestamps,
             source->mMaxKilometer, oldKmSpeeds, oldKmPaces, oldKmTimestamps);
  copySplits(miles(target), source->mMileSpeeds, source->mMilePaces, source->mMileTimestamps, source->mMaxMile,
             oldMileSpeeds, oldMilePaces, oldMileTimestamps);
}

void gps_releaseTrackStatistics(TrackStatistics* record) {
  if (record == nullptr) return;
  freeSplits(kilometres(record));
  freeSplits(miles(record));
}

void gps_transferFromKilometerToMile(TrackStatistics* record) {
  if (record == nullptr) {
    sensor_algo_log("gps_transferFromKilometerToMile(BUG) targetTrack != NULL\n");
    return;
  }
  freeSplits(miles(record));
  record->mLastMileNum = 0;
  const float total = record->mTotalDistance;
  if (!std::isfinite(total) || total < kGpsMile) return;
  const float units = std::floor(total / kGpsMile);
  if (units >= static_cast<float>(kMaxSplitUnits)) return;
  const int32_t n = static_cast<int32_t>(units);
  // There is room for completed miles only; gps_updateLap grows the arrays before it writes the
  // mile in progress.
  if (!growSplits(miles(record), n)) return;

  // Stored records are read back from text: only the kilometres the arrays
  // really hold are used.
  int32_t kilometresDone = record->mLastKilometerNum;
  if (record->mKilometerTimestamps == nullptr || kilometresDone < 0) kilometresDone = 0;
  if (kilometresDone > record->mMaxKilometer) kilometresDone = record->mMaxKilometer;

  const double mile = kGpsMile;
  double boundary = 0;
  double previousMileTime = 0;
  double previousKilometreTime = 0;
  int32_t written = 0;
  for (int32_t k = 1; k <= kilometresDone; ++k) {
    const double tk = static_cast<double>(record->mKilometerTimestamps[k - 1]);
    // Places each mile end inside its kilometre as if that kilometre was run at an even pace. With
    // kilometres ending at 300000 and 620000 ms, the first mile at 1609.344 m gets 620000 - 320000
    // * 390.656 / 1000, about 494990 ms.
    while (written < n && boundary + mile <= k * 1000.0) {
      boundary += mile;
      const double time = tk - (tk - previousKilometreTime) * (k * 1000.0 - boundary) / 1000.0;
      writeMile(record, written++, time, previousMileTime);
    }
    previousKilometreTime = tk;
  }
  const double totalTime = static_cast<double>(record->mTotalTime);
  // Miles that end after the last whole kilometre are placed between its time and the total time.
  // With no usable kilometres this treats the whole run as evenly paced.
  const double remainder = total - kilometresDone * 1000.0;
  while (written < n && boundary + mile <= total) {
    boundary += mile;
    const double time =
        remainder > 0 ? totalTime - (total - boundary) * (totalTime - previousKilometreTime) / remainder : totalTime;
    writeMile(record, written++, time, previousMileTime);
  }
  record->mLastMileNum = written;
}

// Repeats the longitude correction until it settles or 20 rounds are done, so for nearly opposite
// points, where the method may not converge, the last value is used. NaN coordinates give NaN.
float vincentyDistance(double latitude1, double longitude1, double latitude2, double longitude2) {
  constexpr double kFlattening = 0.0033528106718309896;
  constexpr double kOneMinusF = 0.996647189328169;
  constexpr double kSemiMinor = 6356752.3142;
  constexpr double kSecondEccentricitySquared = 0.006739496756586903;
  constexpr double kRadians = M_PI / 180.0;
  constexpr int kMaxIterations = 20;

  // Needs no special case at the 180 degree meridian, because lambda is used through its sine and
  // cosine: from 179.9 to -179.9 the difference of -359.8 acts like 0.2 degrees.
  const double lonDifference = (longitude2 - longitude1) * kRadians;
  const double u1 = std::atan(kOneMinusF * std::tan(latitude1 * kRadians));
  const double u2 = std::atan(kOneMinusF * std::tan(latitude2 * kRadians));
  const double sinU1 = std::sin(u1), cosU1 = std::cos(u1);
  const double sinU2 = std::sin(u2), cosU2 = std::cos(u2);

  double lambda = lonDifference;
  double sinSigma = 0, cosSigma = 0, sigma = 0, cosSqAlpha = 0, cos2SigmaM = 0;
  for (int i = 0; i < kMaxIterations; ++i) {
    const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
    const double a = cosU2 * sinLambda;
    const double b = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
    sinSigma = std::sqrt(a * a + b * b);
    cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
    sigma = std::atan2(sinSigma, cosSigma);
    // Identical points have sinSigma 0, and the test avoids 0 / 0. The next lines do the same for
    // a path along the equator, where cosSqAlpha is 0.
    const double sinAlpha = sinSigma == 0 ? 0 : cosU1 * cosU2 * sinLambda / sinSigma;
    cosSqAlpha = 1 - sinAlpha * sinAlpha;
    cos2SigmaM = cosSqAlpha == 0 ? 0 : cosSigma - 2 * sinU1 * sinU2 / cosSqAlpha;
    const double c = kFlattening / 16 * cosSqAlpha * (4 + kFlattening * (4 - 3 * cosSqAlpha));
    const double previous = lambda;
    lambda =
        lonDifference + (1 - c) * kFlattening * sinAlpha *
                            (sigma + c * sinSigma * (cos2SigmaM + c * cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)));
    // The change is relative to lambda, except at 0, as for two points on one meridian, where that
    // would divide by zero.
    const double change = lambda != 0 ? std::fabs((lambda - previous) / lambda) : std::fabs(lambda - previous);
    if (change < 1e-12) break;
  }
  const double uSq = cosSqAlpha * kSecondEccentricitySquared;
  const double bigA = 1 + uSq / 16384 * (4096 + uSq * (-768 + uSq * (320 - 175 * uSq)));
  const double bigB = uSq / 1024 * (256 + uSq * (-128 + uSq * (74 - 47 * uSq)));
  const double deltaSigma =
      bigB * sinSigma *
      (cos2SigmaM + bigB / 4 *
                        (cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM) -
                         bigB / 6 * cos2SigmaM * (-3 + 4 * sinSigma * sinSigma) * (-3 + 4 * cos2SigmaM * cos2SigmaM)));
  return static_cast<float>(kSemiMinor * bigA * (sigma - deltaSigma));
}

/*
 * Converts a run's statistics between the algorithm's struct, a plain value item and a JSON
 * dictionary. On the way out, initWithTrackStatistics copies the struct and its raw split arrays
 * into the item, and toDictionary or toJson writes that out by key. On the way back,
 * initWithActivityRecovery parses a stored row through initWithDictionary, and
 * structureBytrackStatistics allocates new split arrays for freeTrackStatistics to release. One
 * key table drives both dictionary directions, while the two struct conversions name their fields
 * by hand, so a new statistic has to be added in all three places.
 */
#include "sport/KVSportActivityRecoveryItem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "sport/DictionaryKVSport.h"
#include "sport/KVSportActivityTrack.h"
#include "sport/detail/JsonRead.h"

using R = KVSportActivityRecoveryItem;
using List = std::optional<std::vector<double>>;

namespace {

// The dictionary keys and the fields they fill, in the statistics' order.
using Field = std::variant<int64_t R::*, uint64_t R::*, int32_t R::*, float R::*, List R::*>;

// Built once, on the first call, and shared by toDictionary and initWithDictionary, so both use
// the same key for a member. The member pointer's type also selects how the value is read back.
// Renaming a key makes rows stored under the old one read as 0 or as no list.
const std::vector<std::pair<const char*, Field>>& fields() {
  static const std::vector<std::pair<const char*, Field>> kFields = {
      {"totalTime", &R::mTotalTime},
      {"totalDistance", &R::mTotalDistance},
      {"totalDistanceFallBack", &R::mTotalDistanceFallBack},
      {"totalCalorie", &R::mTotalCalorie},
      {"totalStep", &R::mTotalStep},
      {"totalValidStep", &R::mTotalValidStep},
      {"totalSpeed", &R::mTotalSpeed},
      {"totalPace", &R::mTotalPace},
      {"totalStepSpeed", &R::mTotalStepSpeed},
      {"totalStepLength", &R::mTotalStepLength},
      {"totalCompensateDistance", &R::mTotalCompensateDistance},
      {"totalCompensateStep", &R::mTotalCompensateStep},
      {"formerSubTime", &R::mFormerSubTime},
      {"formerSubDistance", &R::mFormerSubDistance},
      {"formerSubStep", &R::mFormerSubStep},
      {"formerSubCalorie", &R::mFormerSubCalorie},
      {"curSubTime", &R::mCurSubTime},
      {"curSubDistance", &R::mCurSubDistance},
      {"curSubStep", &R::mCurSubStep},
      {"curSubCalorie", &R::mCurSubCalorie},
      {"curSubStartTimetamp", &R::mCurSubStartTimetamp},
      {"curSubStartStep", &R::mCurSubStartStep},
      {"realtimeSampleCount", &R::mRealtimeSampleCount},
      {"realtimeTime", &R::mRealtimeTime},
      {"realtimeDistance", &R::mRealtimeDistance},
      {"realtimeSpeed", &R::mRealtimeSpeed},
      {"realtimePace", &R::mRealtimePace},
      {"realtimeStepSpeed", &R::mRealtimeStepSpeed},
      {"curTimestamp", &R::mCurTimestamp},
      {"curGloIndex", &R::mCurGloIndex},
      {"totalPauseTime", &R::mTotalPauseTime},
      {"lastPauseSampleCount", &R::mLastPauseSampleCount},
      {"lastPauseTimestamp", &R::mLastPauseTimestamp},
      {"totalPauseStepCount", &R::mTotalPauseStepCount},
      {"lastPauseStepCount", &R::mLastPauseStepCount},
      {"lastKilometerNum", &R::mLastKilometerNum},
      {"lastKilometerTimestamp", &R::mLastKilometerTimestamp},
      {"maxKilometer", &R::mMaxKilometer},
      {"kilometerSpeeds", &R::mKilometerSpeeds},
      {"kilometerPaces", &R::mKilometerPaces},
      {"kilometerTimestamps", &R::mKilometerTimestamps},
      {"lastMileNum", &R::mLastMileNum},
      {"lastMileTimestamp", &R::mLastMileTimestamp},
      {"maxMile", &R::mMaxMile},
      {"mileSpeeds", &R::mMileSpeeds},
      {"milePaces", &R::mMilePaces},
      {"mileTimestamps", &R::mMileTimestamps},
  };
  return kFields;
}

// Copies entries 0 to `last` inclusive, so a `last` of 4 gives five values and a negative one
// gives an empty list. A null array gives no list at all, which callers tell apart from an empty
// one.
template <typename T>
List listOf(const T* array, int32_t last, double scale) {
  if (!array) return std::nullopt;
  std::vector<double> out;
  for (int32_t i = 0; i <= last; ++i) out.push_back(static_cast<double>(array[i]) / scale);
  // Scaled values are cut to whole units: 12999 with a scale of 1000 becomes 12.999 and then 12.
  // With a scale of 1 the fractions of speeds and paces must survive, so nothing is cut.
  if (scale != 1) {
    for (double& v : out) v = std::trunc(v);
  }
  return out;
}

// An absent list or an index past its end reads as 0, which lets buildSplits walk lists of unequal
// length with one index.
double element(const List& list, size_t i) { return list && i < list->size() ? (*list)[i] : 0; }

uint64_t toMilliseconds(double seconds) {
  // Written as a negated comparison so that NaN gives 0 too, along with zero and negative values.
  if (!(seconds > 0)) return 0;
  // Keeps both the cast and the multiplication in range: just below the limit the product is about
  // 1.8e19, still under the 64-bit maximum of about 1.84e19.
  if (seconds >= 1.8e16) return UINT64_MAX;
  // The cast comes before the multiplication, so a fraction of a second is dropped: 12.9 gives
  // 12000.
  return static_cast<uint64_t>(seconds) * 1000;
}

// Allocates the three arrays of one split kind and keeps the split number and
// capacity within them.
void buildSplits(const List& speeds, const List& paces, const List& timestamps, int32_t& last, int32_t& capacity,
                 float*& speedArray, float*& paceArray, uint64_t*& timestampArray) {
  speedArray = nullptr;
  paceArray = nullptr;
  timestampArray = nullptr;
  size_t n = 0;
  // The paces decide the length. With `last` at 5 and three paces, n is 3; with `last` at 1 and
  // ten paces, n is 2. The sign test must come before the cast, since a negative number would turn
  // into a huge size.
  if (paces && !paces->empty() && last >= 0) n = std::min<size_t>(static_cast<size_t>(last) + 1, paces->size());
  if (n == 0) {
    // Capacity 0 goes with the three null pointers set above.
    capacity = 0;
    return;
  }
  speedArray = static_cast<float*>(std::calloc(n, sizeof(float)));
  paceArray = static_cast<float*>(std::calloc(n, sizeof(float)));
  timestampArray = static_cast<uint64_t*>(std::calloc(n, sizeof(uint64_t)));
  for (size_t i = 0; i < n; ++i) {
    // Speeds or timestamps shorter than the paces are filled up with 0, so the three arrays have
    // the same length.
    speedArray[i] = static_cast<float>(element(speeds, i));
    paceArray[i] = static_cast<float>(element(paces, i));
    timestampArray[i] = toMilliseconds(element(timestamps, i));
  }
  // The number and capacity now describe what was allocated: for three entries they become 2 and
  // 3, whatever the row said.
  last = static_cast<int32_t>(n - 1);
  capacity = static_cast<int32_t>(n);
}

List readList(const base::json& dictionary, const char* key) {
  const base::json* value = kvSport_ObjectForSafeKey(dictionary, key);
  if (!value || !value->is_array()) return std::nullopt;
  std::vector<double> out;
  out.reserve(value->size());
  // An entry that is not a number becomes 0 instead of being skipped, because the position in the
  // list is the split's index.
  for (const base::json& e : *value) out.push_back(e.is_number() ? e.get<double>() : 0);
  return out;
}

}  // namespace

// The result owns copies of the split arrays and keeps no pointer into the statistics.
KVSportActivityRecoveryItem KVSportActivityRecoveryItem::initWithTrackStatistics(const TrackStatistics& s) {
  R r;
  r.mTotalTime = static_cast<int64_t>(s.mTotalTime / 1000);
  r.mTotalDistance = s.mTotalDistance;
  r.mTotalDistanceFallBack = s.mTotalDistanceFallBack;
  r.mTotalCalorie = s.mTotalCalorie;
  r.mTotalStep = s.mTotalStep;
  r.mTotalValidStep = s.mTotalValidStep;
  r.mTotalSpeed = s.mTotalSpeed;
  r.mTotalPace = s.mTotalPace;
  // Steps per second to steps per minute, so 2.5 is kept as 150; structureBytrackStatistics
  // divides by 60 again.
  r.mTotalStepSpeed = s.mTotalStepSpeed * 60;
  r.mTotalStepLength = s.mTotalStepLength;
  r.mTotalCompensateDistance = s.mTotalCompensateDistance;
  r.mTotalCompensateStep = s.mTotalCompensateStep;
  // The sub-run, realtime and pause times are copied in the struct's own unit, unlike the total
  // time above.
  r.mFormerSubTime = s.mFormerSubTime;
  r.mFormerSubDistance = s.mFormerSubDistance;
  r.mFormerSubStep = s.mFormerSubStep;
  r.mFormerSubCalorie = s.mFormerSubCalorie;
  r.mCurSubTime = s.mCurSubTime;
  r.mCurSubDistance = s.mCurSubDistance;
  r.mCurSubStep = s.mCurSubStep;
  r.mCurSubCalorie = s.mCurSubCalorie;
  r.mCurSubStartTimetamp = s.mCurSubStartTimetamp;
  r.mCurSubStartStep = s.mCurSubStartStep;
  r.mRealtimeSampleCount = s.mRealtimeSampleCount;
  r.mRealtimeTime = s.mRealtimeTime;
  r.mRealtimeDistance = s.mRealtimeDistance;
  r.mRealtimeSpeed = s.mRealtimeSpeed;
  r.mRealtimePace = s.mRealtimePace;
  r.mRealtimeStepSpeed = s.mRealtimeStepSpeed * 60;
  r.mCurTimestamp = s.mCurTimestamp;
  r.mCurGloIndex = s.mCurGloIndex;
  r.mTotalPauseTime = s.mTotalPauseTime;
  r.mLastPauseSampleCount = s.mLastPauseSampleCount;
  r.mLastPauseTimestamp = s.mLastPauseTimestamp;
  r.mTotalPauseStepCount = s.mTotalPauseStepCount;
  r.mLastPauseStepCount = s.mLastPauseStepCount;
  // Kept as given, even where the lists below are cut shorter; buildSplits fits the number to the
  // lists when the struct is rebuilt.
  r.mLastKilometerNum = s.mLastKilometerNum;
  r.mLastKilometerTimestamp = s.mLastKilometerTimestamp / 1000;
  r.mMaxKilometer = s.mMaxKilometer;
  // The arrays hold entries 0 to the last number, within their capacity.
  int32_t lastKm = std::min(s.mLastKilometerNum, s.mMaxKilometer - 1);
  // The paces decide whether this kind of split is kept at all: without them the three lists stay
  // absent.
  if (s.mKilometerPaces) {
    // A missing speed array is replaced by zeros, one for each pace. The max with 0 matters
    // because `lastKm` may be below -1, and a negative count would turn into an enormous vector
    // size.
    r.mKilometerSpeeds = listOf(s.mKilometerSpeeds, lastKm, 1).value_or(std::vector<double>(std::max(lastKm + 1, 0)));
    r.mKilometerPaces = listOf(s.mKilometerPaces, lastKm, 1);
    r.mKilometerTimestamps =
        listOf(s.mKilometerTimestamps, lastKm, 1000).value_or(std::vector<double>(std::max(lastKm + 1, 0)));
  }
  r.mLastMileNum = s.mLastMileNum;
  r.mLastMileTimestamp = s.mLastMileTimestamp / 1000;
  r.mMaxMile = s.mMaxMile;
  // Same bound as for kilometres: a number of 7 with a capacity of 5 gives 4, so five entries are
  // read.
  int32_t lastMile = std::min(s.mLastMileNum, s.mMaxMile - 1);
  if (s.mMilePaces) {
    r.mMileSpeeds = listOf(s.mMileSpeeds, lastMile, 1).value_or(std::vector<double>(std::max(lastMile + 1, 0)));
    r.mMilePaces = listOf(s.mMilePaces, lastMile, 1);
    r.mMileTimestamps =
        listOf(s.mMileTimestamps, lastMile, 1000).value_or(std::vector<double>(std::max(lastMile + 1, 0)));
  }
  return r;
}

// Value-initialises the struct first, so members not assigned below start at zero. The item is
// only read, and each call allocates its own arrays, so every result needs its own release.
TrackStatistics KVSportActivityRecoveryItem::structureBytrackStatistics() const {
  TrackStatistics s{};
  s.mTotalTime = toMilliseconds(static_cast<double>(mTotalTime));
  s.mTotalDistance = mTotalDistance;
  s.mTotalDistanceFallBack = mTotalDistanceFallBack;
  s.mTotalCalorie = mTotalCalorie;
  s.mTotalStep = mTotalStep;
  s.mTotalValidStep = mTotalValidStep;
  s.mTotalSpeed = mTotalSpeed;
  s.mTotalPace = mTotalPace;
  s.mTotalStepSpeed = mTotalStepSpeed / 60;
  s.mTotalStepLength = mTotalStepLength;
  s.mTotalCompensateDistance = mTotalCompensateDistance;
  s.mTotalCompensateStep = mTotalCompensateStep;
  s.mFormerSubTime = mFormerSubTime;
  s.mFormerSubDistance = mFormerSubDistance;
  s.mFormerSubStep = mFormerSubStep;
  s.mFormerSubCalorie = mFormerSubCalorie;
  s.mCurSubTime = mCurSubTime;
  s.mCurSubDistance = mCurSubDistance;
  s.mCurSubStep = mCurSubStep;
  s.mCurSubCalorie = mCurSubCalorie;
  s.mCurSubStartTimetamp = mCurSubStartTimetamp;
  s.mCurSubStartStep = mCurSubStartStep;
  s.mRealtimeSampleCount = mRealtimeSampleCount;
  s.mRealtimeTime = mRealtimeTime;
  s.mRealtimeDistance = mRealtimeDistance;
  // The item has no counterpart for this count, so it restarts at 0.
  s.mRealtimeStep = 0;
  s.mRealtimeSpeed = mRealtimeSpeed;
  s.mRealtimePace = mRealtimePace;
  s.mRealtimeStepSpeed = mRealtimeStepSpeed / 60;
  s.mCurTimestamp = mCurTimestamp;
  s.mCurGloIndex = mCurGloIndex;
  s.mTotalPauseTime = mTotalPauseTime;
  s.mLastPauseSampleCount = mLastPauseSampleCount;
  s.mLastPauseTimestamp = mLastPauseTimestamp;
  s.mTotalPauseStepCount = mTotalPauseStepCount;
  s.mLastPauseStepCount = mLastPauseStepCount;
  s.mLastKilometerNum = mLastKilometerNum;
  s.mLastKilometerTimestamp = toMilliseconds(static_cast<double>(mLastKilometerTimestamp));
  s.mMaxKilometer = mMaxKilometer;
  // Must follow the two assignments above: buildSplits takes the number and capacity by reference,
  // reads the number as its limit and then overwrites them.
  buildSplits(mKilometerSpeeds, mKilometerPaces, mKilometerTimestamps, s.mLastKilometerNum, s.mMaxKilometer,
              s.mKilometerSpeeds, s.mKilometerPaces, s.mKilometerTimestamps);
  s.mLastMileNum = mLastMileNum;
  s.mLastMileTimestamp = toMilliseconds(static_cast<double>(mLastMileTimestamp));
  s.mMaxMile = mMaxMile;
  buildSplits(mMileSpeeds, mMilePaces, mMileTimestamps, s.mLastMileNum, s.mMaxMile, s.mMileSpeeds, s.mMilePaces,
              s.mMileTimestamps);
  return s;
}

// Takes the struct by value, so the caller's pointers are not cleared and must not be used or
// released again afterwards. Null arrays are fine, as free ignores them. Pass only structs from
// structureBytrackStatistics, whose arrays come from calloc.
void KVSportActivityRecoveryItem::freeTrackStatistics(TrackStatistics statistics) {
  std::free(statistics.mKilometerSpeeds);
  std::free(statistics.mKilometerPaces);
  std::free(statistics.mKilometerTimestamps);
  std::free(statistics.mMileSpeeds);
  std::free(statistics.mMilePaces);
  std::free(statistics.mMileTimestamps);
}

base::json KVSportActivityRecoveryItem::toDictionary() const {
  base::json out = base::json::object();
  // Named variables, not bindings: clang 14 (the fuzz build) cannot capture
  // structured bindings in a lambda.
  for (const auto& entry : fields()) {
    const auto& key = entry.first;
    const auto& field = entry.second;
    // The lambda is instantiated for each member type in the variant, so the type tests inside
    // must be `if constexpr`: dereferencing a number would not compile.
    std::visit(
        [&](auto member) {
          const auto& value = this->*member;
          if constexpr (std::is_same_v<std::decay_t<decltype(value)>, List>) {
            // An absent list leaves its key out, and readList turns the missing key back into an
            // absent list. An empty list is written as an empty array and stays distinct.
            if (value) out[key] = *value;
          } else {
            out[key] = value;
          }
        },
        field);
  }
  // The step baselines are not written here; initWithActivityRecovery takes them from the row's
  // own columns.
  out["trackId"] = trackId;
  return out;
}

std::string KVSportActivityRecoveryItem::toJson() const {
  // A failed conversion gives an empty string, so the caller gets no error to check.
  return kvSport_DictionaryToJsonStringTrimError(toDictionary(), true).value_or("");
}

std::string KVSportActivityRecoveryItem::description() const { return base::stringWithFormat("%@", toDictionary()); }

KVSportActivityRecoveryItem KVSportActivityRecoveryItem::initWithDictionary(const base::json& d) {
  R r;
  // Named variables, not bindings: clang 14 (the fuzz build) cannot capture
  // structured bindings in a lambda.
  for (const auto& entry : fields()) {
    const auto& key = entry.first;
    const auto& field = entry.second;
    std::visit(
        [&](auto member) {
          // A reference into the result, so each branch below assigns straight to the item's
          // member.
          auto& value = r.*member;
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, List>) {
            value = readList(d, key);
          } else if constexpr (std::is_same_v<T, int64_t>) {
            // The total time is read as an unsigned 32-bit number of seconds.
            value = static_cast<int64_t>(std::min<uint64_t>(sport::detail::jsonUnsigned(d, key), UINT32_MAX));
          } else if constexpr (std::is_same_v<T, uint64_t>) {
            value = sport::detail::jsonUnsigned(d, key);
          } else if constexpr (std::is_same_v<T, int32_t>) {
            value = sport::detail::clamp32(sport::detail::jsonInteger(d, key));
          } else {
            value = static_cast<float>(sport::detail::jsonNumber(d, key));
          }
        },
        field);
  }
  // Read apart from the table, whose int64_t branch would cap an id at 4294967295.
  r.trackId = sport::detail::jsonInteger(d, "trackId");
  return r;
}

KVSportActivityRecoveryItem KVSportActivityRecoveryItem::initWithActivityRecovery(const KVSportActivityRecovery& row) {
  base::json dictionary = base::json::object();
  if (auto summary = row.summary()) {
    // Text that parses to something other than an object, such as an array, is passed over like
    // text that fails to parse, leaving the empty dictionary and thus zero statistics.
    if (auto parsed = kvSport_StringToDictionaryError(*summary); parsed && parsed->is_object()) dictionary = *parsed;
  }
  R r = initWithDictionary(dictionary);
  // Set after initWithDictionary, which returns a fresh item with both baselines at 0.
  r.begainSensorStep = sport::detail::clamp32(row.begainSensorStep());
  r.begainDeviceStep = sport::detail::clamp32(row.begainDeviceStep());
  return r;
}

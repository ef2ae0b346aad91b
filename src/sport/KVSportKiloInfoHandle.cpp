/*
 * Turns a stream of heart-rate samples and distance updates into split records held in one JSON
 * object. Samples feed running totals and an average, which a split copies when it completes;
 * completing also zeroes the totals and saves the object. The split in progress sits under
 * top-level keys of the same object, while its location stays in a separate field outside the
 * file. Rendering reads the object, or the saved file while the object is still empty.
 */
#include "sport/KVSportKiloInfoHandle.h"

#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/JsonParse.h"
#include "foundation/KVLogger.h"
#include "platform/Files.h"
#include "sport/CLLocationKVSport.h"
#include "sport/KVSportPersistenceStack.h"
#include "sport/detail/JsonRead.h"
#include "sport/detail/ValidCoordinate.h"

namespace {

// These keys are the layout of the saved file, so a renamed one no longer matches files already
// written. The distance, duration, point index and cadence keys serve twice: at the top level for
// the split in progress and inside each finished record.
constexpr const char* kKiloInfos = "kiloInfos";
constexpr const char* kTotalHeartRate = "totalHeartRate";
constexpr const char* kTotalStatHeartRateTimes = "totalStatHeartRateTimes";
constexpr const char* kDistance = "distance";
constexpr const char* kTimeConst = "timeConst";
constexpr const char* kLocationIndex = "locationIndex";
constexpr const char* kLocationGeohash = "locationGeohash";
constexpr const char* kAverageHeartRate = "averageHeartRate";
constexpr const char* kStepSpeed = "stepSpeed";
constexpr const char* kTimestamp = "timestamp";

// Heart-rate gaps of a minute or more are not filled with the previous rate.
constexpr int64_t kMaxFilledGap = 60;

}  // namespace

// A type other than kMile gets the kilometre file.
KVSportKiloInfoHandle::KVSportKiloInfoHandle(int64_t type, bool keepsFile)
    : totalKiloInfoDictionary_(std::make_unique<base::json>(base::json::object())),
      fileName_(type == kMile ? kMileFileName : kKilometerFileName),
      keepsFile_(keepsFile) {
  // The callback captures this, so the destructor has to remove the observer before the object
  // goes.
  terminateObserver_ = base::NotificationCenter::defaultCenter().addObserver(
      this, kApplicationWillTerminateNotification,
      [this](const base::Notification&) { applicationWillTerminateNotification(); });
}

KVSportKiloInfoHandle::~KVSportKiloInfoHandle() {
  base::NotificationCenter::defaultCenter().removeObserver(terminateObserver_);
}

void KVSportKiloInfoHandle::receiveHeartRateCurrentTimeIsPauseRun(int32_t heartRate, double time, bool isPause) {
  if (!std::isfinite(time)) return;
  const double t = std::floor(time);
  // A paused sample leaves totals and average alone but moves the reference time, so the next
  // running sample fills only the seconds since the last paused one.
  if (isPause) {
    lastUpdateTime_ = t;
    lastHeartRate_ = heartRate;
    hasHeartRate_ = true;
    return;
  }
  if (!hasHeartRate_) {
    totalHeartRate_ = heartRate;
    totalStatHeartRateTimes_ = 1;
  } else {
    // Example: 120 at second 10 and 130 at second 13 give a gap of 3, so the two seconds between
    // count as 120 each: 120 + 240 + 130 = 490 over 4, an average of 122 after integer division.
    const auto gap = static_cast<int64_t>(t - lastUpdateTime_);
    // A sample that is not later than the previous one fills nothing.
    if (gap > 1 && gap < kMaxFilledGap) {
      totalStatHeartRateTimes_ += static_cast<int32_t>(gap - 1);
      totalHeartRate_ += static_cast<int32_t>(gap - 1) * lastHeartRate_;
    }
    totalHeartRate_ += heartRate;
    totalStatHeartRateTimes_ += 1;
  }
  hasHeartRate_ = true;
  lastUpdateTime_ = t;
  lastHeartRate_ = heartRate;
  currentAverageHeartRate_ = totalStatHeartRateTimes_ > 0 ? totalHeartRate_ / totalStatHeartRateTimes_ : 0;
  (*totalKiloInfoDictionary_)[kTotalHeartRate] = totalHeartRate_;
  (*totalKiloInfoDictionary_)[kTotalStatHeartRateTimes] = totalStatHeartRateTimes_;
}

void KVSportKiloInfoHandle::receiveTmpDistanceTimeConstGpsIndexLocationStepSpeed(
    int32_t distance, int32_t timeConst, int64_t gpsIndex, const platform::location::Location& location,
    int64_t stepSpeed) {
  // Nothing is saved here; the values reach the file with the next saveToLocal, such as the one at
  // termination. The distance key also marks a split as open for clearTmpCache.
  base::json& d = *totalKiloInfoDictionary_;
  d[kDistance] = distance;
  d[kTimeConst] = timeConst;
  d[kLocationIndex] = gpsIndex;
  d[kStepSpeed] = stepSpeed;
  pendingLocation_ = location;
}

base::json KVSportKiloInfoHandle::splitRecord(int32_t distance, int32_t timeConst, int64_t gpsIndex,
                                              const std::optional<platform::location::Location>& location,
                                              int64_t stepSpeed) const {
  base::json record = {{kDistance, distance},
                       {kTimeConst, timeConst},
                       {kLocationIndex, gpsIndex},
                       {kAverageHeartRate, currentAverageHeartRate_},
                       {kStepSpeed, stepSpeed}};
  // Without a geohash, stringFromDictionary leaves that field empty and writes -1 as the point
  // index, even though the record holds one.
  if (location && sport::detail::isValidCoordinate(location->coordinate.latitude, location->coordinate.longitude)) {
    record[kLocationGeohash] = kvSport_GeoHash(*location);
  }
  if (location && std::isfinite(location->timestamp.secondsSince1970)) {
    // trackId_ is taken as the run's start in seconds since 1970, so it must be set before a split
    // completes: 1000 and a location at 1300.7 store 300. A location less than a second after the
    // start, or before it, stores no time; the upper bound keeps the cast within int64_t.
    const double since = location->timestamp.secondsSince1970 - static_cast<double>(trackId_);
    if (since >= 1 && since < 1e15) record[kTimestamp] = static_cast<int64_t>(since);
  }
  return record;
}

void KVSportKiloInfoHandle::completeSplit(int32_t distance, int32_t timeConst, int64_t gpsIndex,
                                          const std::optional<platform::location::Location>& location,
                                          int64_t stepSpeed) {
  base::json& d = *totalKiloInfoDictionary_;
  // A restored file may hold something other than an array under this key, and push_back needs an
  // array.
  if (!d.contains(kKiloInfos) || !d[kKiloInfos].is_array()) d[kKiloInfos] = base::json::array();
  d[kKiloInfos].push_back(splitRecord(distance, timeConst, gpsIndex, location, stepSpeed));
  // Zeroed in the members and the dictionary before saving, so a restored state does not carry the
  // finished split's samples. The last sample's time and rate stay, and gap filling continues
  // across the split boundary.
  totalHeartRate_ = 0;
  totalStatHeartRateTimes_ = 0;
  d[kTotalHeartRate] = 0;
  d[kTotalStatHeartRateTimes] = 0;
  saveToLocal();
}

void KVSportKiloInfoHandle::receiveDistanceTimeConstGpsIndexLocationStepSpeed(
    int32_t distance, int32_t timeConst, int64_t gpsIndex, const platform::location::Location& location,
    int64_t stepSpeed) {
  completeSplit(distance, timeConst, gpsIndex, location, stepSpeed);
}

void KVSportKiloInfoHandle::clearTmpCache() {
  base::json& d = *totalKiloInfoDictionary_;
  // After a recovery a split can be open without a pending location; its record then has neither
  // geohash nor time.
  if (d.contains(kDistance)) {
    completeSplit(sport::detail::clamp32(sport::detail::jsonInteger(d, kDistance)),
                  sport::detail::clamp32(sport::detail::jsonInteger(d, kTimeConst)),
                  sport::detail::jsonInteger(d, kLocationIndex), pendingLocation_,
                  sport::detail::jsonInteger(d, kStepSpeed));
  }
  KVLOG(base::stringWithFormat("end %@ \n%@", fileName_, d));
  for (const char* key : {kDistance, kTimeConst, kLocationIndex, kStepSpeed}) d.erase(key);
  pendingLocation_.reset();
}

std::string KVSportKiloInfoHandle::stringFromDictionary(const base::json& dictionary) {
  // The key is checked first because operator[] on a const object requires it to exist.
  if (!dictionary.is_object() || !dictionary.contains(kKiloInfos) || !dictionary[kKiloInfos].is_array()) return {};
  std::string text;
  // Counts rendered records only, so a skipped entry leaves no hole in the numbering.
  int32_t position = 0;
  for (const base::json& record : dictionary[kKiloInfos]) {
    if (!record.is_object()) continue;
    std::string group = base::stringWithFormat("%d", position);
    group += base::stringWithFormat(",%d", sport::detail::clamp32(sport::detail::jsonInteger(record, kTimeConst)));
    const std::optional<std::string> geohash = sport::detail::jsonText(record, kLocationGeohash);
    if (geohash && !geohash->empty()) {
      group += base::stringWithFormat(",%@,%d", *geohash,
                                      sport::detail::clamp32(sport::detail::jsonInteger(record, kLocationIndex)));
    } else {
      // Placeholders keep six fields in each group: a first split of 300 seconds with no geohash,
      // heart rate or time reads "0,300,,-1,-1,0".
      group += base::stringWithFormat(",,%ld", int64_t{-1});
    }
    const int64_t heartRate = sport::detail::jsonInteger(record, kAverageHeartRate);
    group += base::stringWithFormat(",%ld", heartRate > 0 ? heartRate : int64_t{-1});
    const int64_t since = sport::detail::jsonInteger(record, kTimestamp);
    group += base::stringWithFormat(",%ld", since >= 1 ? since : int64_t{0});
    text += base::stringWithFormat("%@;", group);
    ++position;
  }
  if (!text.empty()) text.pop_back();
  return text;
}

std::string KVSportKiloInfoHandle::kiloInfoString() const {
  std::string text;
  // Content in memory wins even when it holds no finished split yet, and the file is then not
  // read.
  if (!totalKiloInfoDictionary_->empty()) {
    text = stringFromDictionary(*totalKiloInfoDictionary_);
  } else if (const std::string path = cachePath(); !path.empty()) {
    if (auto content = platform::Files::readFile(path); content.ok()) {
      text = stringFromDictionary(base::parseJson(content.value()));
    }
  }
  KVLOG(base::stringWithFormat("%@ %@", text, fileName_));
  return text;
}

std::string KVSportKiloInfoHandle::cachePath() const {
  if (!keepsFile_) return {};
  const std::string directory = KVSportPersistenceStack::sharedInstance()->storeDirectoryURL();
  if (directory.empty()) return {};
  return (std::filesystem::path(directory) / fileName_).string();
}

void KVSportKiloInfoHandle::saveToLocal() const {
  // Tested before the path so that a memory-only handle returns without logging an error.
  if (!keepsFile_) return;
  const std::string path = cachePath();
  if (path.empty()) {
    KVERR(base::stringWithFormat("%@ not saved: the run store is not open", fileName_));
    return;
  }
  // The pending location is never part of the dictionary, so it all goes.
  const base::Status written = platform::Files::writeFileAtomically(path, totalKiloInfoDictionary_->dump());
  if (!written.ok()) KVERR(base::stringWithFormat("%@ not saved: %@", fileName_, written.error()));
}

void KVSportKiloInfoHandle::recoveryFromLocal() {
  const std::string path = cachePath();
  if (path.empty()) return;
  auto content = platform::Files::readFile(path);
  if (!content.ok()) return;
  base::json saved = base::parseJson(content.value());
  // Checked before the move, so an unreadable file leaves the state in memory as it was.
  if (!saved.is_object()) {
    KVERR(base::stringWithFormat("%@ unreadable, splits not restored", fileName_));
    return;
  }
  *totalKiloInfoDictionary_ = std::move(saved);
  totalHeartRate_ = sport::detail::clamp32(sport::detail::jsonInteger(*totalKiloInfoDictionary_, kTotalHeartRate));
  totalStatHeartRateTimes_ =
      sport::detail::clamp32(sport::detail::jsonInteger(*totalKiloInfoDictionary_, kTotalStatHeartRateTimes));
  // This location belonged to the state just replaced and must not end up in a restored split.
  pendingLocation_.reset();
}

// Only the file goes; the splits in memory stay, and a later save writes them again.
void KVSportKiloInfoHandle::clearLocalCache() const {
  const std::string path = cachePath();
  if (path.empty()) return;
  (void)platform::Files::fileSystem().removeFile(path);  // a missing file is the goal
}

void KVSportKiloInfoHandle::applicationWillTerminateNotification() { saveToLocal(); }

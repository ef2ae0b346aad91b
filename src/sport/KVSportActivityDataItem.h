#pragma once

#include <cstdint>

#include "base/Json.h"
#include "platform/location/Location.h"

// A live track point of the run being recorded. Every field but trackId
// remembers whether it was set: the store's partial update writes only the
// set ones, so a point revised with a few fields keeps the rest, and negative
// coordinates and altitudes are ordinary values (not "unset").
class KVSportActivityDataItem {
 public:
  enum Field : uint32_t {
    kState = 1u << 0,
    kIndex = 1u << 1,
    kLongitude = 1u << 2,
    kLatitude = 1u << 3,
    kAltitude = 1u << 4,
    kPace = 1u << 5,
    kTimestamp = 1u << 6,
    kHorizontalAccuracy = 1u << 7,
    kVerticalAccuracy = 1u << 8,
    kCourse = 1u << 9,
    kRunTime = 1u << 10,
    kStepCount = 1u << 11,
    kStepLength = 1u << 12,
  };

  // The empty item: nothing set; the getters answer -1 (0 for trackId,
  // coordinates, altitude and timestamp).
  KVSportActivityDataItem() = default;
  // From a fix: coordinate, altitude, accuracies, course, pace (the fix's
  // speed), timestamp, and state 1.
  static KVSportActivityDataItem initWithLocation(const platform::location::Location& location);

  platform::location::Coordinate2D locationCoordinate2D() const { return {latitude_, longitude_}; }
  platform::location::Location location() const;
  // Latitude within -90..90 and longitude within -180..180, bounds included.
  bool isValid() const;
  // State 2 or 3.
  bool isPause() const { return state_ == 2 || state_ == 3; }
  bool isSet(Field field) const { return (set_ & field) != 0; }

  base::json dictionary() const;
  std::string description() const;

  int64_t trackId() const { return trackId_; }
  int64_t state() const { return state_; }
  int64_t index() const { return index_; }
  double longitude() const { return longitude_; }
  double latitude() const { return latitude_; }
  double altitude() const { return altitude_; }
  double pace() const { return pace_; }
  double timestamp() const { return timestamp_; }
  double horizontalAccuracy() const { return horizontalAccuracy_; }
  double verticalAccuracy() const { return verticalAccuracy_; }
  double course() const { return course_; }
  int32_t runTime() const { return runTime_; }
  int32_t stepCount() const { return stepCount_; }
  double stepLength() const { return stepLength_; }

  void setTrackId(int64_t v) { trackId_ = v; }
  void setState(int64_t v) {
    state_ = v;
    set_ |= kState;
  }
  void setIndex(int64_t v) {
    index_ = v;
    set_ |= kIndex;
  }
  void setLongitude(double v) {
    longitude_ = v;
    set_ |= kLongitude;
  }
  void setLatitude(double v) {
    latitude_ = v;
    set_ |= kLatitude;
  }
  void setAltitude(double v) {
    altitude_ = v;
    set_ |= kAltitude;
  }
  void setPace(double v) {
    pace_ = v;
    set_ |= kPace;
  }
  void setTimestamp(double v) {
    timestamp_ = v;
    set_ |= kTimestamp;
  }
  void setHorizontalAccuracy(double v) {
    horizontalAccuracy_ = v;
    set_ |= kHorizontalAccuracy;
  }
  void setVerticalAccuracy(double v) {
    verticalAccuracy_ = v;
    set_ |= kVerticalAccuracy;
  }
  void setCourse(double v) {
    course_ = v;
    set_ |= kCourse;
  }
  void setRunTime(int32_t v) {
    runTime_ = v;
    set_ |= kRunTime;
  }
  void setStepCount(int32_t v) {
    stepCount_ = v;
    set_ |= kStepCount;
  }
  void setStepLength(double v) {
    stepLength_ = v;
    set_ |= kStepLength;
  }

 private:
  int64_t trackId_ = 0;
  int64_t state_ = -1;
  int64_t index_ = -1;
  double longitude_ = 0;
  double latitude_ = 0;
  double altitude_ = 0;
  double pace_ = -1;
  double timestamp_ = 0;
  double horizontalAccuracy_ = -1;
  double verticalAccuracy_ = -1;
  double course_ = -1;
  int32_t runTime_ = -1;
  int32_t stepCount_ = -1;
  double stepLength_ = -1;
  uint32_t set_ = 0;
};

// A heart-rate sample of the run being recorded.
struct KVSportActivityHeartRateItem {
  int64_t trackId = 0;
  int64_t time = 0;  // as the recorder gives it (whole seconds since 1970)
  int32_t heartRate = 0;
};

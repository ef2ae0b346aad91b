/*
 * Converts a track point from and to a location fix, and lists its fields as JSON. Filling from a
 * fix goes through the setters, so the copied fields are marked as set, while track id, index, run
 * time and step values are left to the caller.
 */
#include "sport/KVSportActivityDataItem.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"

KVSportActivityDataItem KVSportActivityDataItem::initWithLocation(const platform::location::Location& fix) {
  KVSportActivityDataItem item;
  item.setLatitude(fix.coordinate.latitude);
  item.setLongitude(fix.coordinate.longitude);
  item.setAltitude(fix.altitude);
  item.setHorizontalAccuracy(fix.horizontalAccuracy);
  item.setVerticalAccuracy(fix.verticalAccuracy);
  item.setCourse(fix.course);
  // The speed is stored unconverted, which lets location() put it back as it was.
  item.setPace(fix.speed);
  item.setTimestamp(fix.timestamp.timeIntervalSince1970());
  item.setState(1);
  return item;
}

// Defaults are copied as well: an empty item gives a fix at 0, 0 with speed and course -1.
platform::location::Location KVSportActivityDataItem::location() const {
  platform::location::Location fix;
  fix.coordinate = locationCoordinate2D();
  fix.altitude = altitude_;
  fix.horizontalAccuracy = horizontalAccuracy_;
  fix.verticalAccuracy = verticalAccuracy_;
  fix.course = course_;
  fix.speed = pace_;
  fix.timestamp = base::Date{timestamp_};
  return fix;
}

bool KVSportActivityDataItem::isValid() const {
  // Unset coordinates pass, because 0, 0 is in range; isSet tells them apart. A NaN fails the
  // comparisons and is invalid.
  return latitude_ >= -90 && latitude_ <= 90 && longitude_ >= -180 && longitude_ <= 180;
}

base::json KVSportActivityDataItem::dictionary() const {
  // Fields are listed whether set or not, so an unset pace appears as -1.
  return base::json{{"trackId", trackId_},
                    {"state", state_},
                    {"index", index_},
                    {"longitude", longitude_},
                    {"latitude", latitude_},
                    {"altitude", altitude_},
                    {"pace", pace_},
                    {"timestamp", timestamp_},
                    {"horizontalAccuracy", horizontalAccuracy_},
                    {"verticalAccuracy", verticalAccuracy_},
                    {"course", course_},
                    {"runTime", runTime_},
                    {"stepCount", stepCount_},
                    {"stepLength", stepLength_}};
}

std::string KVSportActivityDataItem::description() const { return base::stringWithFormat("%@", dictionary()); }

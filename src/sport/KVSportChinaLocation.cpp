/*
 * Decides whether a point is in mainland China by comparing it with two fixed lists of boxes. The
 * constructor fills both lists from its tables, and afterwards they are only read. A point counts
 * as inside when a region box holds it and no exclusion box does.
 */
#include "sport/KVSportChinaLocation.h"

#include <algorithm>

// Sorting lets callers swap the two bounds, but a box across the 180° meridian cannot be
// expressed: 170 and -170 become -170 to 170.
KVSportRectangle::KVSportRectangle(double eastLongitude, double westLongitude, double southLatitude,
                                   double northLatitude)
    : West(std::min(eastLongitude, westLongitude)),
      East(std::max(eastLongitude, westLongitude)),
      South(std::min(southLatitude, northLatitude)),
      North(std::max(southLatitude, northLatitude)) {}

KVSportRectangle KVSportRectangle::rectangleWithEastLongitudeWestLongitudeSouthLatitudeNorthLatitude(
    double eastLongitude, double westLongitude, double southLatitude, double northLatitude) {
  return KVSportRectangle(eastLongitude, westLongitude, southLatitude, northLatitude);
}

const KVSportChinaLocation& KVSportChinaLocation::shareInstance() {
  static const KVSportChinaLocation instance;
  return instance;
}

KVSportChinaLocation::KVSportChinaLocation() {
  // (west, east, south, north) in the order of the tables.
  const double regions[][4] = {
      {79.4462, 96.33, 42.8899, 49.2204},        {109.6872, 135.0002, 39.3742, 54.1415},
      {73.1246, 124.143255, 29.5297, 42.8899},   {82.9684, 97.0352, 26.7186, 29.5297},
      {97.0253, 124.367395, 20.414096, 29.5297}, {107.975793, 111.744104, 17.871542, 20.414096},
  };
  const double exclusions[][4] = {
      {119.921265, 122.497559, 21.785006, 25.398623}, {101.8652, 106.665, 20.0988, 22.284},
      {106.4525, 108.051, 20.4878, 21.5422},          {109.0323, 119.127, 50.3257, 55.8175},
      {127.4568, 137.0227, 49.5574, 55.8175},         {131.2662, 137.0227, 42.5692, 44.8922},
  };
  // Rows hold west first while the constructor takes east first, hence r[1] before r[0].
  for (const auto& r : regions) regionRectangle_.emplace_back(r[1], r[0], r[2], r[3]);
  for (const auto& r : exclusions) excludeRectangle_.emplace_back(r[1], r[0], r[2], r[3]);
}

bool KVSportChinaLocation::inRectangleLocation(const KVSportRectangle& rectangle, sport::Coordinate2D coordinate) {
  return rectangle.West <= coordinate.longitude && coordinate.longitude <= rectangle.East &&
         rectangle.South <= coordinate.latitude && coordinate.latitude <= rectangle.North;
}

// The first matching region settles the answer, since the exclusions are the same for all regions.
// Longitude 121, latitude 23.5 lies in the fifth region but also in the first exclusion, so the
// answer is false.
bool KVSportChinaLocation::isInsideChina(sport::Coordinate2D coordinate) const {
  for (const KVSportRectangle& region : regionRectangle_) {
    if (!inRectangleLocation(region, coordinate)) continue;
    return std::none_of(excludeRectangle_.begin(), excludeRectangle_.end(),
                        [&](const KVSportRectangle& r) { return inRectangleLocation(r, coordinate); });
  }
  return false;
}

#pragma once

#include <vector>

#include "sport/Coordinate2D.h"

// One latitude-longitude rectangle; the bounds are stored sorted whatever
// order they are given in.
struct KVSportRectangle {
  double West = 0;
  double East = 0;
  double South = 0;
  double North = 0;

  KVSportRectangle(double eastLongitude, double westLongitude, double southLatitude, double northLatitude);
  static KVSportRectangle rectangleWithEastLongitudeWestLongitudeSouthLatitudeNorthLatitude(double eastLongitude,
                                                                                            double westLongitude,
                                                                                            double southLatitude,
                                                                                            double northLatitude);
};

// Whether a coordinate lies in mainland China, approximated by six region
// rectangles minus six exclusion rectangles. Immutable after creation, so any
// thread may ask.
class KVSportChinaLocation {
 public:
  static const KVSportChinaLocation& shareInstance();

  KVSportChinaLocation();

  bool isInsideChina(sport::Coordinate2D coordinate) const;
  // Bounds included.
  static bool inRectangleLocation(const KVSportRectangle& rectangle, sport::Coordinate2D coordinate);

  const std::vector<KVSportRectangle>& regionRectangle() const { return regionRectangle_; }
  const std::vector<KVSportRectangle>& excludeRectangle() const { return excludeRectangle_; }

 private:
  std::vector<KVSportRectangle> regionRectangle_;
  std::vector<KVSportRectangle> excludeRectangle_;
};

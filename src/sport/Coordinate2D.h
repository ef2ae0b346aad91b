#pragma once

namespace sport {

// A position in degrees, as the platform's location services give it.
struct Coordinate2D {
  double latitude = 0;
  double longitude = 0;

  bool operator==(const Coordinate2D&) const = default;
};

}  // namespace sport

#pragma once

#include <vector>

#include "platform/graphics/Color.h"

namespace platform::graphics {

// Colours at locations from 0 to 1 along a line or between two circles.
// Locations are ascending; an empty list spreads the colours evenly.
struct Gradient {
  std::vector<Color> colors;
  std::vector<double> locations;
  bool operator==(const Gradient&) const = default;

  // The locations in use: the given ones when there is one per colour, else
  // evenly spread from 0 to 1 (a single colour sits at 0).
  std::vector<double> resolvedLocations() const;
  // The colour at t, interpolated per component; the end colours beyond the
  // ends; clear for a gradient without colours.
  Color colorAt(double t) const;
};

}  // namespace platform::graphics

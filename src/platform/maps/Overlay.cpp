/*
 * Turns a shape's coordinates into points of the map plane once, when it is made, and works out
 * the rectangle around them.
 */
#include "platform/maps/Overlay.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::maps {

Annotation::~Annotation() = default;
Overlay::~Overlay() = default;

MultiPoint::MultiPoint(const std::vector<Coordinate2D>& coordinates) : coordinates_(coordinates) {
  points_.reserve(coordinates.size());
  for (const Coordinate2D& c : coordinates) {
    // A coordinate that is not finite becomes a NaN point rather than being dropped, so points_
    // and coordinates_ keep matching indices.
    const bool usable = std::isfinite(c.latitude) && std::isfinite(c.longitude);
    points_.push_back(
        usable ? mapPointForCoordinate(c)
               : MapPoint{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()});
  }
}

MapRect MultiPoint::boundingMapRect() const {
  double minX = std::numeric_limits<double>::infinity(), minY = minX;
  double maxX = -minX, maxY = -minX;
  for (const MapPoint& p : points_) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  // Without one finite point minX is still +infinity and maxX -infinity, hence the default
  // rectangle.
  if (minX > maxX) return {};
  return {{minX, minY}, maxX - minX, maxY - minY};
}

}  // namespace platform::maps

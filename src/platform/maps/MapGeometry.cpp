/*
 * Converts between degrees and the flat map, for single points and for whole regions, and fits
 * rectangles to a view's shape. Points go through the Mercator formulas; the region functions
 * build on them by converting the centre and the two latitude edges. The functions keep no state
 * and do not check their input, so a caller tests isValid first.
 */
#include "platform/maps/MapGeometry.h"

#include <algorithm>
#include <cmath>

namespace platform::maps {

namespace {

// At a pole the sine is 1 or -1 and the logarithm in mapPointForCoordinate has no finite value;
// the clamp keeps y within the world.
double clampedLatitude(double latitude) { return std::clamp(latitude, -kMaxLatitude, kMaxLatitude); }

}  // namespace

bool CoordinateRegion::isValid() const {
  // The comparisons below would let an infinite span through, so finiteness is tested by itself.
  const bool finite = std::isfinite(center.latitude) && std::isfinite(center.longitude) &&
                      std::isfinite(span.latitudeDelta) && std::isfinite(span.longitudeDelta);
  return finite && std::abs(center.latitude) <= 90 && std::abs(center.longitude) <= 180 && span.latitudeDelta >= 0 &&
         span.longitudeDelta >= 0;
}

MapPoint mapPointForCoordinate(Coordinate2D coordinate) {
  // Longitude is linear and is not wrapped. Coordinate (0, 0) gives the middle of the world,
  // 134217728 on both axes.
  const double x = (coordinate.longitude + 180.0) / 360.0 * kMapSizeWorld;
  const double sine = std::sin(clampedLatitude(coordinate.latitude) * M_PI / 180.0);
  const double y = (0.5 - std::log((1 + sine) / (1 - sine)) / (4 * M_PI)) * kMapSizeWorld;
  return {x, y};
}

Coordinate2D coordinateForMapPoint(MapPoint point) {
  // The inverse of the y formula: y = 0 gives n = pi and the latitude kMaxLatitude, the middle
  // gives n = 0 and the equator.
  const double n = M_PI - 2 * M_PI * point.y / kMapSizeWorld;
  return {std::atan(std::sinh(n)) * 180.0 / M_PI, point.x / kMapSizeWorld * 360.0 - 180.0};
}

CoordinateRegion regionMakeWithDistance(Coordinate2D center, double latitudinalMetres, double longitudinalMetres) {
  const double cosine = std::cos(center.latitude * M_PI / 180.0);
  const double longitudeDelta =
      cosine > 1e-9 ? std::min(360.0, longitudinalMetres / (kMetresPerDegree * cosine)) : 360.0;
  return {center, {latitudinalMetres / kMetresPerDegree, longitudeDelta}};
}

MapRect mapRectForRegion(const CoordinateRegion& region) {
  const MapPoint middle = mapPointForCoordinate(region.center);
  const double north = mapPointForCoordinate({region.center.latitude + region.span.latitudeDelta / 2, 0}).y;
  const double south = mapPointForCoordinate({region.center.latitude - region.span.latitudeDelta / 2, 0}).y;
  const double height = south - north;
  const double width = std::min(region.span.longitudeDelta, 360.0) / 360.0 * kMapSizeWorld;
  // The plane stretches towards the poles, so the centre is not midway between the edges. For 60
  // degrees with a span of 20, the top falls short of 70 and the bottom passes 50.
  return {{middle.x - width / 2, middle.y - height / 2}, width, height};
}

CoordinateRegion regionForMapRect(const MapRect& rect) {
  const Coordinate2D middle = coordinateForMapPoint({rect.origin.x + rect.width / 2, rect.origin.y + rect.height / 2});
  const double north = coordinateForMapPoint({0, rect.origin.y}).latitude;
  const double south = coordinateForMapPoint({0, rect.origin.y + rect.height}).latitude;
  return {middle, {north - south, rect.width / kMapSizeWorld * 360.0}};
}

MapRect mapRectFittingSize(const MapRect& rect, const graphics::Size& size) {
  MapRect fitted = rect;
  // Growing the width alone is enough, as the aspect step below then sets the height.
  if (fitted.width < kMinimumMapSide && fitted.height < kMinimumMapSide) {
    fitted.origin.x -= (kMinimumMapSide - fitted.width) / 2;
    fitted.width = kMinimumMapSide;
  }
  // Written as a negation so that a NaN side returns here too.
  if (!(size.width > 0) || !(size.height > 0)) return fitted;
  const double aspect = size.width / size.height;
  // The height test comes first to avoid dividing by zero. For a 200 by 100 view, a 300 by 100
  // rectangle becomes 150 high and starts 25 further up; a 100 by 100 one becomes 200 wide and
  // starts 50 further left.
  if (fitted.height <= 0 || fitted.width / fitted.height > aspect) {
    const double height = fitted.width / aspect;
    fitted.origin.y -= (height - fitted.height) / 2;
    fitted.height = height;
  } else {
    const double width = fitted.height * aspect;
    fitted.origin.x -= (width - fitted.width) / 2;
    fitted.width = width;
  }
  return fitted;
}

}  // namespace platform::maps

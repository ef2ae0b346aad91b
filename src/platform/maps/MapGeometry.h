#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/location/Location.h"

// Positions on the flat map: the Web Mercator plane (the sphere of the
// WGS 84 equatorial radius), in map points from the north-west corner of the
// world, x growing east and y south. Plain values, any thread.
namespace platform::maps {

using location::Coordinate2D;

struct CoordinateSpan {
  double latitudeDelta = 0;
  double longitudeDelta = 0;
  bool operator==(const CoordinateSpan&) const = default;
};

// A centre and the spans around it, in degrees.
struct CoordinateRegion {
  Coordinate2D center;
  CoordinateSpan span;
  bool operator==(const CoordinateRegion&) const = default;
  // Finite, a centre within -90..90 and -180..180, spans not negative.
  bool isValid() const;
};

struct MapPoint {
  double x = 0;
  double y = 0;
  bool operator==(const MapPoint&) const = default;
};

struct MapRect {
  MapPoint origin;
  double width = 0;
  double height = 0;
  bool operator==(const MapRect&) const = default;
};

// The world's side in map points; latitudes beyond kMaxLatitude fall outside
// the plane and are held to its edges.
inline constexpr double kMapSizeWorld = 268435456.0;
inline constexpr double kMaxLatitude = 85.05112877980659;
inline constexpr double kMetresPerDegree = 111319.49079327357;

MapPoint mapPointForCoordinate(Coordinate2D coordinate);
Coordinate2D coordinateForMapPoint(MapPoint point);

// `latitudinalMetres` north-south by `longitudinalMetres` east-west around
// the centre; the longitude span widens away from the equator, at most 360.
CoordinateRegion regionMakeWithDistance(Coordinate2D center, double latitudinalMetres, double longitudinalMetres);

// The region's rectangle on the plane, centred on its centre: as wide as its
// longitude span and as high as the distance between its northern and
// southern edges.
MapRect mapRectForRegion(const CoordinateRegion& region);
CoordinateRegion regionForMapRect(const MapRect& rect);

// `rect` widened on one axis to the aspect of `size`, keeping its middle; a
// rectangle narrower and lower than kMinimumMapSide first grows to that width.
// An empty size leaves it as it is.
MapRect mapRectFittingSize(const MapRect& rect, const graphics::Size& size);
inline constexpr double kMinimumMapSide = 8;  // about a metre at the equator

}  // namespace platform::maps

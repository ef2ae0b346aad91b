#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/maps/MapGeometry.h"

// What the application puts on a map: annotations (markers at a coordinate,
// shown by annotation views) and overlays (shapes drawn over the map by the
// renderers the map's delegate hands out). Shapes are values once made; the
// map reads annotations on the main thread.
namespace platform::maps {

class Annotation {
 public:
  virtual ~Annotation();
  virtual Coordinate2D coordinate() const = 0;
  // Shown in the callout; empty for none.
  virtual std::string title() const { return {}; }
  virtual std::string subtitle() const { return {}; }
};

class Overlay {
 public:
  virtual ~Overlay();
  // The smallest rectangle of the plane holding the shape.
  virtual MapRect boundingMapRect() const = 0;
};

// Points in order, kept as map points and as the coordinates they came from.
// Coordinates that are not finite stay in the list; drawing leaves them out
// and breaks the line there.
class MultiPoint : public Overlay {
 public:
  explicit MultiPoint(const std::vector<Coordinate2D>& coordinates);
  const std::vector<MapPoint>& points() const { return points_; }
  const std::vector<Coordinate2D>& coordinates() const { return coordinates_; }
  size_t pointCount() const { return points_.size(); }
  MapRect boundingMapRect() const override;

 private:
  std::vector<Coordinate2D> coordinates_;
  std::vector<MapPoint> points_;
};

class Polyline : public MultiPoint {
 public:
  using MultiPoint::MultiPoint;
  static std::shared_ptr<Polyline> polylineWithCoordinates(const std::vector<Coordinate2D>& coordinates) {
    return std::make_shared<Polyline>(coordinates);
  }
};

// Closed: the last point joins the first.
class Polygon : public MultiPoint {
 public:
  using MultiPoint::MultiPoint;
  static std::shared_ptr<Polygon> polygonWithCoordinates(const std::vector<Coordinate2D>& coordinates) {
    return std::make_shared<Polygon>(coordinates);
  }
};

}  // namespace platform::maps

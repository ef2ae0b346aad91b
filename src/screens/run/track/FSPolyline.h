#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/maps/Overlay.h"

// A map polyline that carries its kind: 0 a raw segment, 1 a smoothed one.
class FSPolyline : public platform::maps::Polyline {
 public:
  using Polyline::Polyline;
  static std::shared_ptr<FSPolyline> polylineWithCoordinates(
      const std::vector<platform::maps::Coordinate2D>& coordinates) {
    return std::make_shared<FSPolyline>(coordinates);
  }

  uint64_t type() const { return type_; }
  void setType(uint64_t type) { type_ = type; }

 private:
  uint64_t type_ = 0;
};

#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Layer.h"

namespace platform::ui {

// A layer filled with a linear gradient between two points given as
// fractions of its bounds (top centre to bottom centre by default).
// Locations: one per colour, ascending; otherwise spread evenly.
class GradientLayer : public Layer {
 public:
  GradientLayer() = default;
  static std::shared_ptr<GradientLayer> create() { return std::make_shared<GradientLayer>(); }
  const char* className() const override { return "GradientLayer"; }

  std::vector<Color> colors;
  std::vector<double> locations;
  Point startPoint{0.5, 0};
  Point endPoint{0.5, 1};

 protected:
  GradientLayer(const GradientLayer&) = default;
  std::shared_ptr<Layer> clone() const override { return std::shared_ptr<Layer>(new GradientLayer(*this)); }
};

}  // namespace platform::ui

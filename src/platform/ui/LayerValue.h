#pragma once

#include <optional>
#include <string>
#include <variant>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Path.h"

namespace platform::ui {

using graphics::Color;
using graphics::Path;
using graphics::Point;
using graphics::Rect;
using graphics::Size;
using graphics::Transform3D;

// A value a layer property takes under a key path ("opacity", "position",
// "transform.rotation.z", a shape's "path"), as animations carry it. Plain value.
using LayerValue = std::variant<double, Point, Size, Rect, Color, Transform3D, Path>;

// The value a fraction `t` of the way from `from` to `to` (per component;
// t outside 0..1 extrapolates). Values of different kinds give `to`; paths
// move point by point when they have the same elements, else give `to`.
LayerValue interpolate(const LayerValue& from, const LayerValue& to, double t);
// `a` plus `b` per component (by-values of basic animations); a mismatch gives `a`.
LayerValue addValues(const LayerValue& a, const LayerValue& b);

// The parts of an affine transform as the "transform.*" key paths read and
// write them: scale, then rotation about z, then translation. Shear is lost.
struct TransformParts {
  double scaleX = 1, scaleY = 1, scaleZ = 1;
  double rotationZ = 0;
  double translationX = 0, translationY = 0, translationZ = 0;
  static TransformParts of(const Transform3D& t);
  Transform3D compose() const;
};

// The media time animations are measured on: the installed clock's
// monotonic seconds.
double currentMediaTime();

}  // namespace platform::ui

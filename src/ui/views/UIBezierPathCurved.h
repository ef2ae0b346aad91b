#pragma once

#include "platform/graphics/Path.h"

// A smoothed copy of a path: a uniform Catmull-Rom spline through its points
// (every element's first point except closings, and the control points of
// curves), as lines. Fewer than 4 points give a plain copy; a granularity of
// 1 or less the polyline through the points.
class UIBezierPathCurved {
 public:
  static platform::graphics::Path smoothedPathWithGranularity(const platform::graphics::Path& path, int granularity);
};

/*
 * Flattens a path into a list of points, then draws a curve through them as short straight lines.
 * Each stretch between two neighbouring points is shaped by the point before and the point after
 * it.
 */
#include "ui/views/UIBezierPathCurved.h"

#include <vector>

using platform::graphics::Path;
using platform::graphics::Point;

Path UIBezierPathCurved::smoothedPathWithGranularity(const Path& path, int granularity) {
  std::vector<Point> points;
  for (const Path::Element& e : path.elements()) {
    switch (e.type) {
      // A closing has no point of its own, so the result gets no closing line. A moveTo counts
      // like a lineTo, which joins separate subpaths into one line.
      case Path::ElementType::closeSubpath:
        break;
      case Path::ElementType::moveTo:
      case Path::ElementType::lineTo:
        points.push_back(e.points[0]);
        break;
      case Path::ElementType::quadCurveTo:
        points.insert(points.end(), {e.points[0], e.points[1]});
        break;
      case Path::ElementType::curveTo:
        points.insert(points.end(), {e.points[0], e.points[1], e.points[2]});
        break;
    }
  }
  if (points.size() < 4) return path;
  // Doubling both ends gives the first and last stretches their missing neighbour: A B C D becomes
  // A A B C D D, and the loop draws AB, BC and CD.
  points.insert(points.begin(), points.front());
  points.push_back(points.back());

  Path smoothed;
  smoothed.moveTo(points.front());
  for (size_t index = 1; index + 2 < points.size(); ++index) {
    const Point p0 = points[index - 1], p1 = points[index], p2 = points[index + 1], p3 = points[index + 2];
    // A granularity of 4 gives t = 0.25, 0.5 and 0.75; p2 itself is added exactly after the loop.
    for (int i = 1; i < granularity; ++i) {
      // The step is taken in single precision.
      const double t = static_cast<float>(static_cast<float>(i) * (1.0f / static_cast<float>(granularity)));
      const double tt = t * t, ttt = tt * t;
      const auto spline = [&](double a, double b, double c, double d) {
        // Gives b at t = 0 and c at t = 1. For 0, 0, 10, 20 at t = 0.5 it gives 4.375.
        return 0.5 * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * tt + (3 * b - a - 3 * c + d) * ttt);
      };
      smoothed.lineTo({spline(p0.x, p1.x, p2.x, p3.x), spline(p0.y, p1.y, p2.y, p3.y)});
    }
    smoothed.lineTo(p2);
  }
  smoothed.lineTo(points.back());
  return smoothed;
}

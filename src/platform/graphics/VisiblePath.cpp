/*
 * Shortens a path to what matters near a visible rectangle. A first pass only looks for a segment
 * beyond the widened rectangle and returns nothing if there is none, so the usual case copies no
 * elements. Otherwise a second pass rebuilds the path, folding runs of outside segments into
 * single lines. Both passes track the current point and the sub-path's start, because an element
 * does not store where it begins.
 */
#include "platform/graphics/VisiblePath.h"

#include <algorithm>
#include <cstdint>

namespace platform::graphics {

namespace {

// The sides of the widened rectangle a segment lies wholly beyond.
enum Side : uint8_t { kLeft = 1, kRight = 2, kAbove = 4, kBelow = 8 };

// The edges already include the reach. Comparisons are strict, so a segment touching an edge
// counts as inside, and one past a corner gets two bits, such as left and above.
struct Beyond {
  double left, top, right, bottom;

  // Of the segment's end points and controls (the hull holds the segment).
  uint8_t sides(const Point& from, const Point* points, int count) const {
    double x0 = from.x, x1 = from.x, y0 = from.y, y1 = from.y;
    for (int i = 0; i < count; ++i) {
      x0 = std::min(x0, points[i].x);
      x1 = std::max(x1, points[i].x);
      y0 = std::min(y0, points[i].y);
      y1 = std::max(y1, points[i].y);
    }
    return static_cast<uint8_t>((x1 < left ? kLeft : 0) | (x0 > right ? kRight : 0) | (y1 < top ? kAbove : 0) |
                                (y0 > bottom ? kBelow : 0));
  }
};

int pointCount(Path::ElementType type) {
  switch (type) {
    case Path::ElementType::lineTo:
      return 1;
    case Path::ElementType::quadCurveTo:
      return 2;
    case Path::ElementType::curveTo:
      return 3;
    default:
      return 0;
  }
}

}  // namespace

std::optional<Path> visiblePart(const Path& path, const Rect& visible, double reach) {
  const Beyond beyond{visible.minX() - reach, visible.minY() - reach, visible.maxX() + reach, visible.maxY() + reach};
  const auto& elements = path.elements();
  // Most paths lie where they are drawn: look before copying.
  {
    Point current{}, start{};
    bool any = false;
    for (const Path::Element& e : elements) {
      const int n = pointCount(e.type);
      if (n > 0 && beyond.sides(current, e.points.data(), n) != 0) {
        any = true;
        break;
      }
      if (e.type == Path::ElementType::moveTo) start = e.points[0];
      // Without points the element is a close, which returns to the start, or a moveTo, whose
      // target is its first point.
      current = e.type == Path::ElementType::closeSubpath ? start : (n > 0 ? e.points[n - 1] : e.points[0]);
    }
    if (!any) return std::nullopt;
  }
  Path out;
  out.reserve(elements.size());
  Point current{}, start{};
  // The run beyond: the sides all its segments share, and where it ends.
  uint8_t run = 0;
  Point runEnd{};
  const auto endRun = [&] {
    // Must come before anything else is appended, since the next element starts from the run's
    // end.
    if (run != 0) out.lineTo(runEnd);
    run = 0;
  };
  for (const Path::Element& e : elements) {
    const int n = pointCount(e.type);
    if (n == 0) {
      endRun();
      if (e.type == Path::ElementType::moveTo) {
        out.moveTo(e.points[0]);
        current = start = e.points[0];
      } else {
        out.closeSubpath();
        current = start;
      }
      continue;
    }
    const Point end = e.points[n - 1];
    const uint8_t sides = beyond.sides(current, e.points.data(), n);
    if (sides == 0) {
      endRun();
      switch (e.type) {
        case Path::ElementType::lineTo:
          out.lineTo(end);
          break;
        case Path::ElementType::quadCurveTo:
          out.quadCurveTo(e.points[0], end);
          break;
        default:
          out.curveTo(e.points[0], e.points[1], end);
          break;
      }
    } else if ((run & sides) != 0) {
      // Keeps only the sides common to the whole run, so the replacing line stays beyond one of
      // them too. Left and above (5), then left (1), leaves 1; a segment that is only above (4)
      // shares nothing with that and opens a new run, though it shared a side with the first.
      run &= sides;
      runEnd = end;
    } else {
      endRun();
      run = sides;
      runEnd = end;
    }
    current = end;
  }
  // A path may end inside a run, with no later element to write its line.
  endRun();
  return out;
}

}  // namespace platform::graphics

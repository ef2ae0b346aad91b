#pragma once

#include <array>
#include <iosfwd>
#include <optional>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform::graphics {

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };
enum class FillRule { nonZero, evenOdd };

// A path as data: sub-paths of lines and Bézier curves, as drawing code
// builds it. Drawing contexts fill, stroke and clip to it; a recording keeps
// it. A plain value, any thread.
//
// A segment without a current point starts one at its first point, as the
// platform does; closing moves the current point back to the sub-path's start.
class Path {
 public:
  enum class ElementType { moveTo, lineTo, quadCurveTo, curveTo, closeSubpath };
  struct Element {
    ElementType type;
    // moveTo and lineTo use points[0]; quadCurveTo control, end; curveTo
    // control 1, control 2, end; closeSubpath none.
    std::array<Point, 3> points{};
    bool operator==(const Element&) const = default;
  };

  bool operator==(const Path&) const = default;

  static Path rect(const Rect& r);
  static Path ellipseInRect(const Rect& r);
  static Path roundedRect(const Rect& r, double cornerRadius);

  void moveTo(const Point& p);
  void lineTo(const Point& p);
  void quadCurveTo(const Point& control, const Point& end);
  void curveTo(const Point& control1, const Point& control2, const Point& end);
  void closeSubpath();
  // A closed rectangle sub-path, clockwise on screen from the top-left corner.
  void addRect(const Rect& r);
  void addEllipseInRect(const Rect& r);
  // Corner radius clamped to half the shorter side.
  void addRoundedRect(const Rect& r, double cornerRadius);
  // An arc of the circle around `center` from `startAngle` to `endAngle`
  // (radians, 0 along +x, growing towards +y); `clockwise` as seen on a y-down
  // screen. A line joins the current point to the arc's start.
  void addArc(const Point& center, double radius, double startAngle, double endAngle, bool clockwise);
  void addPath(const Path& other, const AffineTransform& t = {});

  const std::vector<Element>& elements() const { return elements_; }
  // Room for `count` elements, for a path built of many pieces.
  void reserve(size_t count) { elements_.reserve(count); }
  bool isEmpty() const { return elements_.empty(); }
  std::optional<Point> currentPoint() const { return current_; }

  Path transformed(const AffineTransform& t) const;
  // The smallest rectangle holding every point the path passes through
  // (curves measured, control points not counted); zero for an empty path.
  Rect bounds() const;
  // The length along every segment (curves flattened finely), closing
  // segments included.
  double length() const;
  // The part between the fractions `start` and `end` of the length (each
  // clamped to 0..1), as a stroke-start/stroke-end pair draws it: lines stay
  // lines, curves become fine polylines, a closing segment a line. The whole
  // range gives the path unchanged; end <= start an empty path.
  Path trimmed(double start, double end) const;
  // The area a stroke of that width covers, as closed polygons to fill with
  // the non-zero rule: a quadrilateral per flattened piece, round caps and
  // joins as polygons, square caps as extended ends. Miter joins are drawn
  // as bevels (the tips are left out).
  Path strokedOutline(double width, LineCap cap, LineJoin join) const;

 private:
  void ensureStart(const Point& p);

  std::vector<Element> elements_;
  std::optional<Point> current_;
  std::optional<Point> subpathStart_;
};

std::ostream& operator<<(std::ostream& out, const Path& path);

}  // namespace platform::graphics

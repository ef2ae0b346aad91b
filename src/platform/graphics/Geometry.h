#pragma once

#include <iosfwd>

namespace platform::graphics {

// Points, as views and drawing measure them (a point is `scale` pixels of a
// screen or a bitmap). Plain values, any thread.
struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

// Distances inwards from each edge of a rectangle.
struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  bool operator==(const EdgeInsets&) const = default;
};

struct Rect {
  Point origin;
  Size size;
  bool operator==(const Rect&) const = default;

  static Rect make(double x, double y, double width, double height) { return {{x, y}, {width, height}}; }

  // Edges of a rectangle with a non-negative size.
  double minX() const { return origin.x; }
  double minY() const { return origin.y; }
  double maxX() const { return origin.x + size.width; }
  double maxY() const { return origin.y + size.height; }
  double midX() const { return origin.x + size.width / 2; }
  double midY() const { return origin.y + size.height / 2; }
  bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
  bool contains(const Point& p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
  // The rectangle moved in by the insets (negative insets move out).
  Rect inset(const EdgeInsets& insets) const {
    return make(origin.x + insets.left, origin.y + insets.top, size.width - insets.left - insets.right,
                size.height - insets.top - insets.bottom);
  }
};

// An affine map of the plane: (x, y) -> (a x + c y + tx, b x + d y + ty), as
// drawing contexts and views use it.
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  bool operator==(const AffineTransform&) const = default;

  static AffineTransform identity() { return {}; }
  static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static AffineTransform scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Counter-clockwise in a y-up plane, clockwise on a y-down screen.
  static AffineTransform rotation(double radians);

  bool isIdentity() const { return *this == AffineTransform{}; }
  // This transform first, then `next`.
  AffineTransform concatenating(const AffineTransform& next) const;
  // Nothing when the transform squashes the plane (determinant 0).
  bool invertible() const { return a * d - b * c != 0; }
  AffineTransform inverted() const;  // the identity when not invertible

  Point apply(const Point& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Size apply(const Size& s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
  // The smallest rectangle holding the four mapped corners.
  Rect apply(const Rect& r) const;
};

// A 4 x 4 transform of a layer, rows as the platform stores them (m41..m43
// translate; m34 gives perspective).
struct Transform3D {
  double m11 = 1, m12 = 0, m13 = 0, m14 = 0;
  double m21 = 0, m22 = 1, m23 = 0, m24 = 0;
  double m31 = 0, m32 = 0, m33 = 1, m34 = 0;
  double m41 = 0, m42 = 0, m43 = 0, m44 = 1;
  bool operator==(const Transform3D&) const = default;

  static Transform3D identity() { return {}; }
  static Transform3D translation(double x, double y, double z);
  static Transform3D scaling(double x, double y, double z);
  // About the axis (x, y, z); a zero axis gives the identity.
  static Transform3D rotation(double radians, double x, double y, double z);
  static Transform3D fromAffine(const AffineTransform& t);

  bool isIdentity() const { return *this == Transform3D{}; }
  // This transform first, then `next`.
  Transform3D concatenating(const Transform3D& next) const;
  // Whether it maps the plane z = 0 onto itself without perspective.
  bool isAffine() const;
  // The part acting on the plane (exact when isAffine()).
  AffineTransform affine() const { return {m11, m12, m21, m22, m41, m42}; }
};

// For test failure messages: "{1, 2}", "{3 x 4}", "{{1, 2}, {3 x 4}}".
std::ostream& operator<<(std::ostream& out, const Point& point);
std::ostream& operator<<(std::ostream& out, const Size& size);
std::ostream& operator<<(std::ostream& out, const Rect& rect);
std::ostream& operator<<(std::ostream& out, const EdgeInsets& insets);
std::ostream& operator<<(std::ostream& out, const AffineTransform& t);

}  // namespace platform::graphics

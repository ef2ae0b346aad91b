#pragma once

// Plain geometry values for drawing code: a point, a rectangle and a 4x4
// transform that maps row vectors (x, y, z, 1), translation in m41..m43.

struct KVPoint {
  double x = 0;
  double y = 0;
  bool operator==(const KVPoint&) const = default;
};

struct KVRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const KVRect&) const = default;
};

struct KVTransform3D {
  double m11 = 1, m12 = 0, m13 = 0, m14 = 0;
  double m21 = 0, m22 = 1, m23 = 0, m24 = 0;
  double m31 = 0, m32 = 0, m33 = 1, m34 = 0;
  double m41 = 0, m42 = 0, m43 = 0, m44 = 1;

  static KVTransform3D identity() { return {}; }
  static KVTransform3D translation(double tx, double ty, double tz);
  // `a` followed by `b` (the matrix product a x b).
  static KVTransform3D concat(const KVTransform3D& a, const KVTransform3D& b);
  bool operator==(const KVTransform3D&) const = default;
};

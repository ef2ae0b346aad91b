/*
 * Builds translation matrices and multiplies two transforms into one. Because points are row
 * vectors, the left factor of the product acts first.
 */
#include "foundation/KVGeometry.h"

KVTransform3D KVTransform3D::translation(double tx, double ty, double tz) {
  KVTransform3D t;
  t.m41 = tx;
  t.m42 = ty;
  t.m43 = tz;
  return t;
}

KVTransform3D KVTransform3D::concat(const KVTransform3D& a, const KVTransform3D& b) {
  const double A[4][4] = {{a.m11, a.m12, a.m13, a.m14},
                          {a.m21, a.m22, a.m23, a.m24},
                          {a.m31, a.m32, a.m33, a.m34},
                          {a.m41, a.m42, a.m43, a.m44}};
  const double B[4][4] = {{b.m11, b.m12, b.m13, b.m14},
                          {b.m21, b.m22, b.m23, b.m24},
                          {b.m31, b.m32, b.m33, b.m34},
                          {b.m41, b.m42, b.m43, b.m44}};
  double R[4][4] = {};
  // Order matters: doubling x and then moving by 1 maps x to 2x + 1, while moving first gives 2x +
  // 2, since the translation in row 4 is then doubled too.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) R[i][j] += A[i][k] * B[k][j];
  return KVTransform3D{R[0][0], R[0][1], R[0][2], R[0][3], R[1][0], R[1][1], R[1][2], R[1][3],
                       R[2][0], R[2][1], R[2][2], R[2][3], R[3][0], R[3][1], R[3][2], R[3][3]};
}

// Transform arithmetic and the printing of the drawing value types.
#include "platform/graphics/Geometry.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Gradient.h"

namespace platform::graphics {

// Rows follow the point formula in AffineTransform, so a quarter turn gives about {0, 1, -1, 0}
// and takes (1, 0) to (0, 1).
AffineTransform AffineTransform::rotation(double radians) {
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  return {c, s, -s, c, 0, 0};
}

// The matrix product with this transform on the left, which makes points pass through it first.
// The order matters: translation(10, 0) followed by scaling(2, 2) ends with tx = 10 * 2 = 20, the
// other way round with tx = 10.
AffineTransform AffineTransform::concatenating(const AffineTransform& n) const {
  return {a * n.a + b * n.c, a * n.b + b * n.d,          c * n.a + d * n.c,
          c * n.b + d * n.d, tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
}

// Divides the adjugate by the determinant; the last two terms undo the translation. With scale 2
// and tx 10, det is 4, the new a is 0.5 and the new tx is (0 - 2 * 10) / 4 = -5, so 12 goes back
// to 1.
AffineTransform AffineTransform::inverted() const {
  const double det = a * d - b * c;
  if (det == 0) return {};
  return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

// A turned rectangle comes back as its bounding box: {0, 0} 2 x 1 after a quarter turn covers x
// from -1 to 0 and y from 0 to 2. Taking the minimum and maximum also makes the size non-negative
// when the map mirrors.
Rect AffineTransform::apply(const Rect& r) const {
  const Point corners[] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                           apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
  double minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
  for (const Point& p : corners) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  return Rect::make(minX, minY, maxX - minX, maxY - minY);
}

Transform3D Transform3D::translation(double x, double y, double z) {
  Transform3D t;
  t.m41 = x;
  t.m42 = y;
  t.m43 = z;
  return t;
}

Transform3D Transform3D::scaling(double x, double y, double z) {
  Transform3D t;
  t.m11 = x;
  t.m22 = y;
  t.m33 = z;
  return t;
}

// The axis-angle formula, which needs a unit axis; hence the normalising first. About (0, 0, 1) it
// gives m11 = c, m12 = s and m21 = -s, the same turn as AffineTransform::rotation.
Transform3D Transform3D::rotation(double radians, double x, double y, double z) {
  const double norm = std::sqrt(x * x + y * y + z * z);
  // Tested before the divisions, which would fill the matrix with NaN.
  if (norm == 0) return {};
  x /= norm;
  y /= norm;
  z /= norm;
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  const double k = 1 - c;
  // Row-vector convention (p' = p M), matching fromAffine and concatenating.
  Transform3D t;
  t.m11 = c + x * x * k;
  t.m12 = x * y * k + z * s;
  t.m13 = x * z * k - y * s;
  t.m21 = x * y * k - z * s;
  t.m22 = c + y * y * k;
  t.m23 = y * z * k + x * s;
  t.m31 = x * z * k + y * s;
  t.m32 = y * z * k - x * s;
  t.m33 = c + z * z * k;
  return t;
}

// The z row and column stay those of the identity, so isAffine() holds for finite input and
// affine() gives t back.
Transform3D Transform3D::fromAffine(const AffineTransform& t) {
  Transform3D r;
  r.m11 = t.a;
  r.m12 = t.b;
  r.m21 = t.c;
  r.m22 = t.d;
  r.m41 = t.tx;
  r.m42 = t.ty;
  return r;
}

Transform3D Transform3D::concatenating(const Transform3D& n) const {
  const double l[4][4] = {{m11, m12, m13, m14}, {m21, m22, m23, m24}, {m31, m32, m33, m34}, {m41, m42, m43, m44}};
  const double r[4][4] = {{n.m11, n.m12, n.m13, n.m14},
                          {n.m21, n.m22, n.m23, n.m24},
                          {n.m31, n.m32, n.m33, n.m34},
                          {n.m41, n.m42, n.m43, n.m44}};
  double o[4][4];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // Row i of this transform times column j of the next one.
      o[i][j] = l[i][0] * r[0][j] + l[i][1] * r[1][j] + l[i][2] * r[2][j] + l[i][3] * r[3][j];
    }
  }
  // Fills the members in their declaration order, m11 to m44 row by row; reordering the fields of
  // Transform3D would break this.
  return {o[0][0], o[0][1], o[0][2], o[0][3], o[1][0], o[1][1], o[1][2], o[1][3],
          o[2][0], o[2][1], o[2][2], o[2][3], o[3][0], o[3][1], o[3][2], o[3][3]};
}

// Compares exactly. A full turn about the x axis leaves a sine near 1e-16 in m23 and so does not
// count as affine.
bool Transform3D::isAffine() const {
  return m13 == 0 && m14 == 0 && m23 == 0 && m24 == 0 && m31 == 0 && m32 == 0 && m33 == 1 && m34 == 0 && m43 == 0 &&
         m44 == 1;
}

// A list of the wrong length is ignored as a whole, not padded: three colours with two locations
// sit at 0, 0.5 and 1.
std::vector<double> Gradient::resolvedLocations() const {
  if (locations.size() == colors.size()) return locations;
  std::vector<double> spread(colors.size());
  for (size_t i = 0; i < spread.size(); ++i) {
    // A single colour is set apart because the division would be 0 / 0.
    spread[i] = spread.size() == 1 ? 0 : static_cast<double>(i) / static_cast<double>(spread.size() - 1);
  }
  return spread;
}

Color Gradient::colorAt(double t) const {
  // Must come before at.front(), which is undefined on an empty list.
  if (colors.empty()) return Color::clear();
  const std::vector<double> at = resolvedLocations();
  if (t <= at.front()) return colors.front();
  for (size_t i = 1; i < colors.size(); ++i) {
    // The first stop at or past t ends the segment. With stops 0, 0.5 and 1, t = 0.25 mixes the
    // first two colours half and half. Where two stops share a location, t equal to it takes the
    // earlier colour.
    if (t <= at[i]) {
      const double span = at[i] - at[i - 1];
      const double f = span > 0 ? (t - at[i - 1]) / span : 1;
      const Color& p = colors[i - 1];
      const Color& q = colors[i];
      return {p.red + (q.red - p.red) * f, p.green + (q.green - p.green) * f, p.blue + (q.blue - p.blue) * f,
              p.alpha + (q.alpha - p.alpha) * f};
    }
  }
  return colors.back();
}

std::ostream& operator<<(std::ostream& out, const Point& point) {
  return out << "{" << point.x << ", " << point.y << "}";
}

std::ostream& operator<<(std::ostream& out, const Size& size) {
  return out << "{" << size.width << " x " << size.height << "}";
}

std::ostream& operator<<(std::ostream& out, const Rect& rect) {
  return out << "{" << rect.origin << ", " << rect.size << "}";
}

std::ostream& operator<<(std::ostream& out, const EdgeInsets& i) {
  return out << "{" << i.top << ", " << i.left << ", " << i.bottom << ", " << i.right << "}";
}

// Same order as the aggregate initialiser; the identity prints as [1 0 0 1 0 0].
std::ostream& operator<<(std::ostream& out, const AffineTransform& t) {
  return out << "[" << t.a << " " << t.b << " " << t.c << " " << t.d << " " << t.tx << " " << t.ty << "]";
}

std::ostream& operator<<(std::ostream& out, const Color& color) {
  return out << "rgba(" << color.red << ", " << color.green << ", " << color.blue << ", " << color.alpha << ")";
}

std::ostream& operator<<(std::ostream& out, const Font& font) { return out << font.name << " " << font.pointSize; }

}  // namespace platform::graphics

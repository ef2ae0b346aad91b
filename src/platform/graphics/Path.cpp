/*
 * Builds vector paths and derives new ones from them: transformed copies, trimmed parts and stroke
 * outlines. The drawing methods append elements and keep current_ and subpathStart_ in step with
 * them, and the shape helpers are built from those methods. Whatever needs distances goes through
 * flatten(), which turns curves into short straight pieces, so bounds, lengths, trims and strokes
 * share one approximation. Angles are in radians on a y-down screen.
 */
#include "platform/graphics/Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>

namespace platform::graphics {

namespace {

// Pieces a curve is cut into for lengths, bounds and trimming: fine enough
// that a stroke of a trimmed circle looks round at any size the screens use.
constexpr int kCurveSteps = 32;
// The cubic handle length that best approximates a quarter circle.
constexpr double kKappa = 0.5522847498307936;

Point lerp(const Point& p, const Point& q, double t) { return {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t}; }
double distance(const Point& p, const Point& q) { return std::hypot(q.x - p.x, q.y - p.y); }

// De Casteljau's method: blending the control points pairwise until one point is left gives the
// point on the curve at t.
Point quadAt(const Point& p0, const Point& c, const Point& p1, double t) {
  return lerp(lerp(p0, c, t), lerp(c, p1, t), t);
}

Point cubicAt(const Point& p0, const Point& c1, const Point& c2, const Point& p1, double t) {
  Point a = lerp(p0, c1, t), b = lerp(c1, c2, t), c = lerp(c2, p1, t);
  return lerp(lerp(a, b, t), lerp(b, c, t), t);
}

// One straight piece of the flattened path.
struct Piece {
  Point from;
  Point to;
  bool startsSubpath;   // the first piece after a moveTo or a close
  bool closed = false;  // its sub-path ends with a close
};

// The path as straight pieces, in order. Sub-paths made of a moveTo alone
// have no pieces.
std::vector<Piece> flatten(const std::vector<Path::Element>& elements) {
  std::vector<Piece> pieces;
  Point current{}, start{};
  bool fresh = true;
  size_t subpathFirst = 0;
  // Appends a line from current to the given point. The first one after a moveTo or a close also
  // records where its sub-path begins, so a later close can find its pieces.
  auto add = [&](const Point& to) {
    if (fresh) subpathFirst = pieces.size();
    pieces.push_back({current, to, fresh});
    fresh = false;
    current = to;
  };
  for (const Path::Element& e : elements) {
    switch (e.type) {
      case Path::ElementType::moveTo:
        current = start = e.points[0];
        fresh = true;
        break;
      case Path::ElementType::lineTo:
        add(e.points[0]);
        break;
      case Path::ElementType::quadCurveTo: {
        // A copy is needed, because add() moves current at each step while the curve's start must
        // stay fixed.
        const Point p0 = current;
        // Starts at 1 because t = 0 is the current point; the last step has t = 1 and lands on the
        // end.
        for (int i = 1; i <= kCurveSteps; ++i) add(quadAt(p0, e.points[0], e.points[1], double(i) / kCurveSteps));
        break;
      }
      case Path::ElementType::curveTo: {
        const Point p0 = current;
        for (int i = 1; i <= kCurveSteps; ++i) {
          add(cubicAt(p0, e.points[0], e.points[1], e.points[2], double(i) / kCurveSteps));
        }
        break;
      }
      case Path::ElementType::closeSubpath:
        // The closing line is added only when there is a gap, so a sub-path already back at its
        // start gets no zero-length piece.
        if (current != start) add(start);
        // While fresh is set this sub-path has no pieces and subpathFirst still points into an
        // earlier one, which must not be marked closed.
        for (size_t k = subpathFirst; !fresh && k < pieces.size(); ++k) pieces[k].closed = true;
        // Drawing may go on after a close without a moveTo; it then starts a new sub-path at the
        // same start point.
        current = start;
        fresh = true;
        break;
    }
  }
  return pieces;
}

}  // namespace

Path Path::rect(const Rect& r) {
  Path p;
  p.addRect(r);
  return p;
}

Path Path::ellipseInRect(const Rect& r) {
  Path p;
  p.addEllipseInRect(r);
  return p;
}

Path Path::roundedRect(const Rect& r, double cornerRadius) {
  Path p;
  p.addRoundedRect(r, cornerRadius);
  return p;
}

// Lets a path begin without a moveTo. A first lineTo() then starts at its own end point, and a
// first curve at its first control point.
void Path::ensureStart(const Point& p) {
  if (!current_) moveTo(p);
}

void Path::moveTo(const Point& p) {
  elements_.push_back({ElementType::moveTo, {p}});
  current_ = subpathStart_ = p;
}

void Path::lineTo(const Point& p) {
  ensureStart(p);
  elements_.push_back({ElementType::lineTo, {p}});
  current_ = p;
}

void Path::quadCurveTo(const Point& control, const Point& end) {
  ensureStart(control);
  elements_.push_back({ElementType::quadCurveTo, {control, end}});
  current_ = end;
}

void Path::curveTo(const Point& control1, const Point& control2, const Point& end) {
  ensureStart(control1);
  elements_.push_back({ElementType::curveTo, {control1, control2, end}});
  current_ = end;
}

void Path::closeSubpath() {
  // An empty path has nothing to close.
  if (!current_) return;
  elements_.push_back({ElementType::closeSubpath, {}});
  // The current point returns to the start of the sub-path, matching what flatten() does after a
  // close.
  current_ = subpathStart_;
}

void Path::addRect(const Rect& r) {
  moveTo({r.minX(), r.minY()});
  lineTo({r.maxX(), r.minY()});
  lineTo({r.maxX(), r.maxY()});
  lineTo({r.minX(), r.maxY()});
  closeSubpath();
}

void Path::addEllipseInRect(const Rect& r) {
  const double rx = r.size.width / 2, ry = r.size.height / 2;
  const double cx = r.midX(), cy = r.midY();
  // The handles follow each half-axis: with a half-width of 100, kx is about 55.2.
  const double kx = rx * kKappa, ky = ry * kKappa;
  // Starts at the rightmost point and runs through the bottom, left and top, which is clockwise on
  // a y-down screen, the same way as addRect().
  moveTo({cx + rx, cy});
  curveTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
  curveTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
  curveTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
  curveTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
  closeSubpath();
}

void Path::addRoundedRect(const Rect& r, double cornerRadius) {
  // At most half the shorter side, so opposite corners cannot overlap: a 20 x 10 rectangle asked
  // for radius 50 gets 5.
  const double radius = std::clamp(cornerRadius, 0.0, std::min(r.size.width, r.size.height) / 2);
  if (radius <= 0) {
    addRect(r);
    return;
  }
  constexpr double kHalfPi = std::numbers::pi / 2;
  // Starts on the top edge just after the top-left corner. The straight edges are not drawn here,
  // because addArc() joins each arc to the current point with a line.
  moveTo({r.minX() + radius, r.minY()});
  addArc({r.maxX() - radius, r.minY() + radius}, radius, -kHalfPi, 0, true);
  addArc({r.maxX() - radius, r.maxY() - radius}, radius, 0, kHalfPi, true);
  addArc({r.minX() + radius, r.maxY() - radius}, radius, kHalfPi, std::numbers::pi, true);
  addArc({r.minX() + radius, r.minY() + radius}, radius, std::numbers::pi, 3 * kHalfPi, true);
  closeSubpath();
}

void Path::addArc(const Point& center, double radius, double startAngle, double endAngle, bool clockwise) {
  // On a y-down screen, growing angles turn clockwise.
  double sweep = endAngle - startAngle;
  constexpr double kTwoPi = 2 * std::numbers::pi;
  if (clockwise) {
    // A negative sweep is brought round to the same end in the positive direction: from 3π/2 to 0
    // is -3π/2, which becomes π/2. A sweep of exactly -2π becomes a full turn. One that is
    // positive already is kept as it is, even past a full turn.
    if (sweep < 0) sweep = std::fmod(sweep, kTwoPi) + kTwoPi;
  } else if (sweep > 0) {
    sweep = std::fmod(sweep, kTwoPi) - kTwoPi;
  }
  const Point first{center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle)};
  // The comparison is exact, so an arc that starts a rounding error away from the current point
  // gets a very short line first.
  if (current_ && *current_ != first) {
    lineTo(first);
  } else if (!current_) {
    moveTo(first);
  }
  // One curve per quarter turn at most. The small subtraction keeps a quarter turn with a rounding
  // error from being split in two, and a zero sweep still makes one piece.
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
  const double step = sweep / pieces;
  // The handle length for an arc of this step; a quarter turn gives about 0.5523 of the radius,
  // the same as kKappa. It is negative for a negative step, which turns the handles to the other
  // direction.
  const double handle = 4.0 / 3.0 * std::tan(step / 4) * radius;
  double angle = startAngle;
  for (int i = 0; i < pieces; ++i) {
    const double next = angle + step;
    const Point p0{center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)};
    const Point p1{center.x + radius * std::cos(next), center.y + radius * std::sin(next)};
    // The tangent at an angle is (-sin, cos). The first handle goes forward along it from p0, the
    // second backward from p1.
    curveTo({p0.x - handle * std::sin(angle), p0.y + handle * std::cos(angle)},
            {p1.x + handle * std::sin(next), p1.y - handle * std::cos(next)}, p1);
    angle = next;
  }
}

void Path::addPath(const Path& other, const AffineTransform& t) {
  // The transformed copy is what the loop walks, so a path can be added to itself. Binding
  // directly to the temporary's member keeps it alive for the loop; a function returning a
  // reference would not do that before C++23.
  for (const Element& e : other.transformed(t).elements_) {
    switch (e.type) {
      case ElementType::moveTo:
        moveTo(e.points[0]);
        break;
      case ElementType::lineTo:
        lineTo(e.points[0]);
        break;
      case ElementType::quadCurveTo:
        quadCurveTo(e.points[0], e.points[1]);
        break;
      case ElementType::curveTo:
        curveTo(e.points[0], e.points[1], e.points[2]);
        break;
      case ElementType::closeSubpath:
        closeSubpath();
        break;
    }
  }
}

Path Path::transformed(const AffineTransform& t) const {
  Path out = *this;
  for (Element& e : out.elements_) {
    for (Point& p : e.points) p = t.apply(p);
  }
  // The stored points must move along with the elements, or the next segment or close on the copy
  // would go on from the old position.
  if (out.current_) out.current_ = t.apply(*out.current_);
  if (out.subpathStart_) out.subpathStart_ = t.apply(*out.subpathStart_);
  return out;
}

Rect Path::bounds() const {
  bool any = false;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  auto take = [&](const Point& p) {
    if (!any) {
      minX = maxX = p.x;
      minY = maxY = p.y;
      any = true;
    }
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  };
  for (const Element& e : elements_) {
    // A sub-path of a moveTo alone yields no pieces, so its point is counted here.
    if (e.type == ElementType::moveTo) take(e.points[0]);
  }
  // Curves count by their points, not their control points: a quadratic from (0, 0) to (20, 0)
  // with control (10, 20) reaches y = 10, not 20.
  for (const Piece& piece : flatten(elements_)) {
    take(piece.from);
    take(piece.to);
  }
  return any ? Rect::make(minX, minY, maxX - minX, maxY - minY) : Rect{};
}

double Path::length() const {
  double total = 0;
  // Closing lines count; the jumps between sub-paths do not.
  for (const Piece& piece : flatten(elements_)) total += distance(piece.from, piece.to);
  return total;
}

Path Path::trimmed(double start, double end) const {
  start = std::clamp(start, 0.0, 1.0);
  end = std::clamp(end, 0.0, 1.0);
  // The whole path keeps its curves and closes. Any smaller part comes back as open straight
  // lines, even where the original was closed.
  if (start <= 0 && end >= 1) return *this;
  Path out;
  if (end <= start) return out;
  const double total = length();
  // Fractions become distances along the path. On a 10 x 10 square, 0.125 to 0.4 is 5 to 16: the
  // first side is kept from its middle, and the second up to 0.6 of its length.
  const double from = start * total, to = end * total;
  double at = 0;
  bool drawing = false;
  for (const Piece& piece : flatten(elements_)) {
    const double len = distance(piece.from, piece.to);
    const double next = at + len;
    // The length test also keeps the divisions below from dividing by zero.
    if (next >= from && at <= to && len > 0) {
      const Point a = at >= from ? piece.from : lerp(piece.from, piece.to, (from - at) / len);
      const Point b = next <= to ? piece.to : lerp(piece.from, piece.to, (to - at) / len);
      // A new sub-path is needed for the first piece kept, where the original starts one, and
      // where the cut falls inside a piece. Otherwise the line continues from the previous end.
      if (!drawing || piece.startsSubpath || at < from) out.moveTo(a);
      drawing = true;
      out.lineTo(b);
    } else if (piece.startsSubpath) {
      // A skipped piece, such as one of zero length, may be the one that starts a sub-path.
      // Resetting here makes the next kept piece begin with a moveTo and not a line across the
      // gap.
      drawing = false;
    }
    at = next;
    if (at > to) break;
  }
  return out;
}

Path Path::strokedOutline(double width, LineCap cap, LineJoin join) const {
  Path out;
  const double half = width / 2;
  // Written as a negation so that NaN is refused along with zero and negative widths.
  if (!(half > 0) || !std::isfinite(half)) return out;
  // Every polygon winds the same way, so the non-zero rule unites them.
  auto polygon = [&](std::vector<Point> points) {
    // Twice the signed area by the shoelace formula. Its sign gives the winding, and zero means a
    // polygon with nothing to fill, such as the join of two pieces in line.
    double area = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      const Point& p = points[i];
      const Point& q = points[(i + 1) % points.size()];
      area += p.x * q.y - q.x * p.y;
    }
    if (area == 0) return;
    // Without this, overlapping polygons of opposite winding would cancel out and leave holes
    // under the non-zero rule.
    if (area < 0) std::reverse(points.begin(), points.end());
    out.moveTo(points[0]);
    for (size_t i = 1; i < points.size(); ++i) out.lineTo(points[i]);
    out.closeSubpath();
  };
  auto disk = [&](const Point& c) {
    std::vector<Point> points;
    // A circle as 24 straight sides, used for round caps and round joins.
    for (int i = 0; i < 24; ++i) {
      const double a = 2 * std::numbers::pi * i / 24;
      points.push_back({c.x + half * std::cos(a), c.y + half * std::sin(a)});
    }
    polygon(std::move(points));
  };
  auto normal = [&](const Piece& p) {
    const double len = distance(p.from, p.to);
    // Half the stroke width at right angles to the piece: for a piece along +x it is (0, half). It
    // divides by the length, so zero-length pieces must be filtered out first.
    return Point{-(p.to.y - p.from.y) / len * half, (p.to.x - p.from.x) / len * half};
  };
  auto joinAt = [&](const Point& at, const Piece& in, const Piece& next) {
    if (join == LineJoin::round) {
      disk(at);
      return;
    }
    const Point n1 = normal(in), n2 = normal(next);
    // A triangle on each side of the corner. One fills the wedge that opens on the outside of the
    // turn; the other falls on the inside, where the pieces overlap already.
    polygon({at, {at.x + n1.x, at.y + n1.y}, {at.x + n2.x, at.y + n2.y}});
    polygon({at, {at.x - n1.x, at.y - n1.y}, {at.x - n2.x, at.y - n2.y}});
  };

  // Zero-length pieces have no direction; the next piece starts the sub-path in their place.
  std::vector<Piece> pieces;
  bool startPending = false;
  for (Piece p : flatten(elements_)) {
    startPending = startPending || p.startsSubpath;
    if (distance(p.from, p.to) == 0) continue;
    // Carries over a start flag from dropped pieces, so a sub-path is not joined to the one before
    // it.
    p.startsSubpath = startPending;
    startPending = false;
    pieces.push_back(p);
  }
  size_t first = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    // Remembered for the closing join, which connects the last piece of a closed sub-path to its
    // first.
    if (p.startsSubpath) first = i;
    const bool last = i + 1 == pieces.size() || pieces[i + 1].startsSubpath;
    const double len = distance(p.from, p.to);
    const Point d{(p.to.x - p.from.x) / len, (p.to.y - p.from.y) / len};
    const Point n = normal(p);
    Point a = p.from, b = p.to;
    // Caps belong only to the ends of open sub-paths; a closed one gets a join there.
    const bool openStart = p.startsSubpath && !p.closed;
    const bool openEnd = last && !p.closed;
    // A square cap only lengthens the piece by half the width before its rectangle is made.
    if (cap == LineCap::square && openStart) a = {a.x - d.x * half, a.y - d.y * half};
    if (cap == LineCap::square && openEnd) b = {b.x + d.x * half, b.y + d.y * half};
    polygon({{a.x + n.x, a.y + n.y}, {b.x + n.x, b.y + n.y}, {b.x - n.x, b.y - n.y}, {a.x - n.x, a.y - n.y}});
    if (cap == LineCap::round && openStart) disk(p.from);
    if (cap == LineCap::round && openEnd) disk(p.to);
    // Joins are made inside flattened curves too, closing the small gaps between their pieces.
    if (!last) joinAt(p.to, p, pieces[i + 1]);
    if (last && p.closed) joinAt(p.to, p, pieces[first]);
  }
  return out;
}

std::ostream& operator<<(std::ostream& out, const Path& path) {
  // Indexed by the numeric value of the element type, so the order must follow the enum.
  static const char* kNames[] = {"M", "L", "Q", "C", "Z"};
  out << "path[";
  for (const Path::Element& e : path.elements()) {
    out << kNames[static_cast<int>(e.type)];
    // The number of points this type of element uses; a close has none.
    const int count = e.type == Path::ElementType::closeSubpath  ? 0
                      : e.type == Path::ElementType::curveTo     ? 3
                      : e.type == Path::ElementType::quadCurveTo ? 2
                                                                 : 1;
    for (int i = 0; i < count; ++i) out << " " << e.points[i].x << "," << e.points[i].y;
    out << " ";
  }
  return out << "]";
}

}  // namespace platform::graphics

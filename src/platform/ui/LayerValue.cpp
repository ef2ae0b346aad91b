/*
 * Blends, adds and takes apart the values that layer animations carry. interpolate() hands both
 * variants to a visitor that mixes equal kinds component by component; addValues() works the same
 * way for sums. Flat transforms are blended through TransformParts, whose of() and compose() have
 * to agree on one order of scale, rotation and translation.
 */
#include "platform/ui/LayerValue.h"

#include <cmath>

#include "platform/Clock.h"

namespace platform::ui {

namespace {

double mix(double a, double b, double t) { return a + (b - a) * t; }

struct Interpolator {
  double t;
  LayerValue operator()(double a, double b) const { return mix(a, b, t); }
  LayerValue operator()(const Point& a, const Point& b) const { return Point{mix(a.x, b.x, t), mix(a.y, b.y, t)}; }
  LayerValue operator()(const Size& a, const Size& b) const {
    return Size{mix(a.width, b.width, t), mix(a.height, b.height, t)};
  }
  LayerValue operator()(const Rect& a, const Rect& b) const {
    return Rect::make(mix(a.origin.x, b.origin.x, t), mix(a.origin.y, b.origin.y, t),
                      mix(a.size.width, b.size.width, t), mix(a.size.height, b.size.height, t));
  }
  LayerValue operator()(const Color& a, const Color& b) const {
    return Color{mix(a.red, b.red, t), mix(a.green, b.green, t), mix(a.blue, b.blue, t), mix(a.alpha, b.alpha, t)};
  }
  LayerValue operator()(const Transform3D& a, const Transform3D& b) const {
    // Through the parts when both are flat, so a turn stays a turn halfway.
    if (a.isAffine() && b.isAffine()) {
      const TransformParts pa = TransformParts::of(a), pb = TransformParts::of(b);
      TransformParts m;
      m.scaleX = mix(pa.scaleX, pb.scaleX, t);
      m.scaleY = mix(pa.scaleY, pb.scaleY, t);
      m.scaleZ = mix(pa.scaleZ, pb.scaleZ, t);
      // The angle is mixed as a plain number, so from 170 to -170 degrees it passes through 0.
      // From 0 to 90 degrees, t 0.5 gives 45 with the scale still 1, where mixing the matrix
      // entries would shrink it to about 0.71.
      m.rotationZ = mix(pa.rotationZ, pb.rotationZ, t);
      m.translationX = mix(pa.translationX, pb.translationX, t);
      m.translationY = mix(pa.translationY, pb.translationY, t);
      m.translationZ = mix(pa.translationZ, pb.translationZ, t);
      return m.compose();
    }
    Transform3D r;
    // Walks the sixteen entries as one run of doubles from m11 on, so this depends on how
    // Transform3D lays out its members.
    const double* pa = &a.m11;
    const double* pb = &b.m11;
    double* pr = &r.m11;
    for (int i = 0; i < 16; ++i) pr[i] = mix(pa[i], pb[i], t);
    return r;
  }
  LayerValue operator()(const Path& a, const Path& b) const {
    const auto& ea = a.elements();
    const auto& eb = b.elements();
    if (ea.size() != eb.size()) return b;
    Path r;
    for (size_t i = 0; i < ea.size(); ++i) {
      // A differing element further on drops what r holds so far and gives the whole end path,
      // never a half-mixed one.
      if (ea[i].type != eb[i].type) return b;
      auto p = [&](size_t k) {
        return Point{mix(ea[i].points[k].x, eb[i].points[k].x, t), mix(ea[i].points[k].y, eb[i].points[k].y, t)};
      };
      switch (ea[i].type) {
        case Path::ElementType::moveTo:
          r.moveTo(p(0));
          break;
        case Path::ElementType::lineTo:
          r.lineTo(p(0));
          break;
        case Path::ElementType::quadCurveTo:
          r.quadCurveTo(p(0), p(1));
          break;
        case Path::ElementType::curveTo:
          r.curveTo(p(0), p(1), p(2));
          break;
        case Path::ElementType::closeSubpath:
          r.closeSubpath();
          break;
      }
    }
    return r;
  }
  // Taken when the two kinds differ; for equal kinds the overloads above win as exact non-template
  // matches.
  template <class A, class B>
  LayerValue operator()(const A&, const B& b) const {
    return b;
  }
};

}  // namespace

LayerValue interpolate(const LayerValue& from, const LayerValue& to, double t) {
  return std::visit(Interpolator{t}, from, to);
}

LayerValue addValues(const LayerValue& a, const LayerValue& b) {
  if (a.index() != b.index()) return a;
  // Transforms are joined, not summed. This has to come before the visit, whose last branch would
  // return `a` alone.
  if (std::holds_alternative<Transform3D>(a)) return std::get<Transform3D>(a).concatenating(std::get<Transform3D>(b));
  return std::visit(
      [](const auto& x, const auto& y) -> LayerValue {
        using X = std::decay_t<decltype(x)>;
        using Y = std::decay_t<decltype(y)>;
        if constexpr (!std::is_same_v<X, Y>) {
          return x;
        } else if constexpr (std::is_same_v<X, double>) {
          return x + y;
        } else if constexpr (std::is_same_v<X, Point>) {
          return Point{x.x + y.x, x.y + y.y};
        } else if constexpr (std::is_same_v<X, Size>) {
          return Size{x.width + y.width, x.height + y.height};
        } else if constexpr (std::is_same_v<X, Rect>) {
          return Rect::make(x.origin.x + y.origin.x, x.origin.y + y.origin.y, x.size.width + y.size.width,
                            x.size.height + y.size.height);
        } else if constexpr (std::is_same_v<X, Color>) {
          return Color{x.red + y.red, x.green + y.green, x.blue + y.blue, x.alpha + y.alpha};
        } else {
          // At run time only two paths get here; the first is given unchanged.
          return x;
        }
      },
      a, b);
}

TransformParts TransformParts::of(const Transform3D& t) {
  TransformParts p;
  p.scaleX = std::hypot(t.m11, t.m12);
  p.rotationZ = p.scaleX == 0 ? 0 : std::atan2(t.m12, t.m11);
  // Dividing the determinant by scaleX keeps its sign, so a mirror shows as a negative scaleY: m11
  // -1 and m22 1 give scaleX 1, rotation pi and scaleY -1, which compose() turns back into the
  // same matrix. With scaleX 0 there is no angle to read and nothing to divide by, so the second
  // row's length serves.
  p.scaleY = p.scaleX == 0 ? std::hypot(t.m21, t.m22) : (t.m11 * t.m22 - t.m12 * t.m21) / p.scaleX;
  p.scaleZ = t.m33;
  p.translationX = t.m41;
  p.translationY = t.m42;
  p.translationZ = t.m43;
  return p;
}

Transform3D TransformParts::compose() const {
  return Transform3D::scaling(scaleX, scaleY, scaleZ)
      .concatenating(Transform3D::rotation(rotationZ, 0, 0, 1))
      .concatenating(Transform3D::translation(translationX, translationY, translationZ));
}

double currentMediaTime() { return Clock::current().monotonicSeconds(); }

}  // namespace platform::ui

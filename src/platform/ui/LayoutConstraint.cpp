/*
 * Places sibling views by repeated passes instead of solving equations. resolve() first checks the
 * form of every constraint, then remembers where the views stand, then in each pass turns the
 * constraints into wishes per view and axis and moves the views to meet them. A pass that moves
 * nothing ends the work with success; running out of passes puts every view back and gives an
 * error. All reading and writing of places goes through layoutRect() and setLayoutRect(), which
 * have to stay exact inverses.
 */
#include "platform/ui/LayoutConstraint.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "base/Format.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

namespace platform::ui {

namespace {

using Attribute = LayoutConstraint::Attribute;
using Relation = LayoutConstraint::Relation;

// Targets are read before any view of the pass moves, so a chain of views each following the one
// before settles one link per pass, and one more pass must find nothing to move. That leaves room
// for chains of 15 links.
constexpr int kMaxPasses = 16;

// Leading is left and trailing is right whatever the language direction, so the code after this
// knows only two horizontal edges.
Attribute normalized(Attribute a) {
  if (a == Attribute::leading) return Attribute::left;
  if (a == Attribute::trailing) return Attribute::right;
  return a;
}

// Whatever is not horizontal counts as vertical here, notAnAttribute too; resolve() turns that one
// away by its other checks.
bool isHorizontal(Attribute a) {
  a = normalized(a);
  return a == Attribute::left || a == Attribute::right || a == Attribute::width || a == Attribute::centerX;
}
bool isEdge(Attribute a) {
  a = normalized(a);
  return a == Attribute::left || a == Attribute::right || a == Attribute::top || a == Attribute::bottom;
}
bool isSize(Attribute a) { return a == Attribute::width || a == Attribute::height; }
bool isCentre(Attribute a) { return a == Attribute::centerX || a == Attribute::centerY; }

const char* nameOf(Attribute a) {
  switch (a) {
    case Attribute::notAnAttribute:
      return "notAnAttribute";
    case Attribute::left:
      return "left";
    case Attribute::right:
      return "right";
    case Attribute::top:
      return "top";
    case Attribute::bottom:
      return "bottom";
    case Attribute::leading:
      return "leading";
    case Attribute::trailing:
      return "trailing";
    case Attribute::width:
      return "width";
    case Attribute::height:
      return "height";
    case Attribute::centerX:
      return "centerX";
    case Attribute::centerY:
      return "centerY";
  }
  return "?";
}

// The attribute's value of a rectangle.
double valueOf(const Rect& r, Attribute a) {
  switch (normalized(a)) {
    case Attribute::left:
      return r.minX();
    case Attribute::right:
      return r.maxX();
    case Attribute::top:
      return r.minY();
    case Attribute::bottom:
      return r.maxY();
    case Attribute::width:
      return r.size.width;
    case Attribute::height:
      return r.size.height;
    case Attribute::centerX:
      return r.midX();
    case Attribute::centerY:
      return r.midY();
    default:
      return 0;
  }
}

// The rectangle constraints place: the view's bounds around its centre, before
// its transform. A scaled view (a collapsing header's page) keeps its place and
// size under its constraints and only shows smaller; reading the transformed
// frame back would never match what was set, and the layout would not settle.
Rect layoutRect(const View& view) {
  // With bounds 100 by 40, the anchor at 0.5, 0.5 and the centre at 150, 70, the origin comes out
  // as 100, 50.
  const Size size = view.bounds().size;
  const Point anchor = view.layer()->anchorPoint();
  const Point centre = view.center();
  return Rect::make(centre.x - size.width * anchor.x, centre.y - size.height * anchor.y, size.width, size.height);
}

// Sets the rectangle layoutRect reads, leaving the transform as it is.
void setLayoutRect(View& view, const Rect& rect) {
  const Point anchor = view.layer()->anchorPoint();
  // The bounds keep their own origin, so content shifted by it stays shifted; only the size is
  // replaced.
  view.setBounds({view.bounds().origin, rect.size});
  view.setCenter({rect.origin.x + rect.size.width * anchor.x, rect.origin.y + rect.size.height * anchor.y});
}

// What the constraints of one view ask of it on one axis.
struct AxisWish {
  // An empty optional means that no constraint speaks of it, and what the view has now is kept.
  // The limits start at 0 and infinity, so a size never comes out negative.
  std::optional<double> low, high, centre, size;
  double minSize = 0, maxSize = INFINITY;
};

}  // namespace

std::shared_ptr<LayoutConstraint> LayoutConstraint::make(const std::shared_ptr<View>& first, Attribute firstAttribute,
                                                         Relation relation, const std::shared_ptr<View>& second,
                                                         Attribute secondAttribute, double multiplier,
                                                         double constant) {
  std::shared_ptr<LayoutConstraint> c(new LayoutConstraint);
  c->first_ = first;
  c->second_ = second;
  // Remembered apart from the weak pointer, which alone could not tell a constraint made without a
  // second item from one whose second item has been released.
  c->hasSecond_ = second != nullptr;
  c->firstAttribute_ = firstAttribute;
  c->secondAttribute_ = secondAttribute;
  c->relation_ = relation;
  c->multiplier_ = multiplier;
  c->constant_ = constant;
  return c;
}

std::shared_ptr<LayoutConstraint> LayoutConstraint::fixed(const std::shared_ptr<View>& first, Attribute attribute,
                                                          double constant) {
  return make(first, attribute, Relation::equal, nullptr, Attribute::notAnAttribute, 1, constant);
}

void LayoutConstraint::setConstant(double constant) {
  constant_ = constant;
  // Nothing is placed here: the new constant counts from the next resolve(). A released first
  // item, or one without a superview, leaves nothing to mark.
  if (auto first = first_.lock()) {
    if (auto parent = first->superview()) parent->setNeedsLayout();
  }
}

std::string LayoutConstraint::description() const {
  const auto itemName = [](const std::shared_ptr<View>& v) { return v ? std::string(v->className()) : "(released)"; };
  const char* rel = relation_ == Relation::equal ? "==" : relation_ == Relation::lessThanOrEqual ? "<=" : ">=";
  std::string text = identifier.empty() ? "" : identifier + ": ";
  text += itemName(firstItem()) + "." + nameOf(firstAttribute_) + " " + rel + " ";
  // Asks hasSecond_ and not the pointer, so a released second item still shows in the text, as
  // "(released)".
  if (hasSecond_) {
    text += base::stringWithFormat("%g * ", multiplier_) + itemName(secondItem()) + "." + nameOf(secondAttribute_) +
            base::stringWithFormat(" + %g", constant_);
  } else {
    text += base::stringWithFormat("%g", constant_);
  }
  return text;
}

base::Status LayoutConstraint::resolve(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
  const auto fail = [](const LayoutConstraint& c, const std::string& why) {
    return base::Error{"LayoutConstraint", 1, "cannot resolve constraint " + c.description() + ": " + why};
  };
  // Check every form first, so that nothing moves for a set with an error.
  for (const auto& c : constraints) {
    if (!c) continue;
    auto first = c->firstItem();
    if (!first) return fail(*c, "its first item is gone");
    const Attribute a = c->firstAttribute_;
    if (a == Attribute::notAnAttribute) return fail(*c, "no first attribute");
    if (!std::isfinite(c->constant_) || !std::isfinite(c->multiplier_)) return fail(*c, "a value that is not finite");
    if (!c->hasSecond_) {
      // Without a second item the relation may be any of the three, and the multiplier plays no
      // part in the target.
      if (!isSize(a)) return fail(*c, "only a width or a height can be a constant");
      continue;
    }
    auto second = c->secondItem();
    if (!second) return fail(*c, "its second item is gone");
    const Attribute b = c->secondAttribute_;
    if (c->relation_ != Relation::equal) return fail(*c, "only sizes may be bounded");
    if (isHorizontal(a) != isHorizontal(b)) return fail(*c, "it mixes the axes");
    // The edges need not be the same one: a left may follow a sibling's right, which is how views
    // are set in a row.
    if (isEdge(a) && (!isEdge(b) || c->multiplier_ != 1)) return fail(*c, "an edge follows an edge, unscaled");
    if (isSize(a) && !isSize(b)) return fail(*c, "a size follows a size");
    if (isCentre(a) && b != a) return fail(*c, "a centre follows the same centre");
    auto parent = first->superview();
    if (!parent) return fail(*c, "its first item has no superview");
    // Only these two share a coordinate space with the first item: a sibling's rectangle and the
    // superview's bounds can be compared with its own directly.
    if (second != parent && second->superview() != parent)
      return fail(*c, "its second item is no superview or sibling");
  }

  std::vector<std::pair<std::shared_ptr<View>, Rect>> originals;
  for (const auto& c : constraints) {
    // A view named by several constraints is stored several times, each time with the same
    // rectangle, since nothing has moved yet.
    if (c) originals.emplace_back(c->firstItem(), layoutRect(*c->firstItem()));
  }
  std::vector<std::shared_ptr<View>> order;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    // The map is keyed by address, so `order` keeps the views in the order the constraints name
    // them and placing does not depend on where they lie in memory.
    std::map<View*, std::pair<AxisWish, AxisWish>> wishes;
    order.clear();
    for (const auto& c : constraints) {
      if (!c) continue;
      auto first = c->firstItem();
      if (!wishes.count(first.get())) order.push_back(first);
      auto& pair = wishes[first.get()];
      AxisWish& w = isHorizontal(c->firstAttribute_) ? pair.first : pair.second;
      double target = c->constant_;
      if (c->hasSecond_) {
        auto second = c->secondItem();
        // Children lie in the superview's bounds, not in its frame, which is measured in the space
        // one level further up.
        const Rect frame = second == first->superview() ? second->bounds() : layoutRect(*second);
        // Half of a superview 320 wide plus 10 asks for 0.5 * 320 + 10 = 170.
        target = c->multiplier_ * valueOf(frame, c->secondAttribute_) + c->constant_;
      }
      const Attribute a = normalized(c->firstAttribute_);
      if (isSize(a)) {
        // Of several equal sizes the last one listed wins; of several bounds the tightest wins, in
        // whatever order they come.
        if (c->relation_ == Relation::equal) w.size = target;
        if (c->relation_ == Relation::lessThanOrEqual) w.maxSize = std::min(w.maxSize, target);
        if (c->relation_ == Relation::greaterThanOrEqual) w.minSize = std::max(w.minSize, target);
      } else if (a == Attribute::left || a == Attribute::top) {
        w.low = target;
      } else if (a == Attribute::right || a == Attribute::bottom) {
        w.high = target;
      } else {
        w.centre = target;
      }
    }
    bool moved = false;
    for (const auto& view : order) {
      const auto& [h, v] = wishes[view.get()];
      const Rect old = layoutRect(*view);
      // A fixed size beats the span between two edges, and the low edge beats the high one, which
      // beats the centre. Low 10 and high 110 with a maximum of 60 give size 60 at 10, so the high
      // edge is not met.
      const auto place = [](const AxisWish& w, double origin, double size) {
        if (w.size) size = *w.size;
        if (w.low && w.high && !w.size) size = *w.high - *w.low;
        // std::clamp needs its upper limit no lower than its lower one. Raising it makes the
        // minimum win in a conflict: at least 50 and at most 30 gives 50.
        size = std::clamp(size, w.minSize, std::max(w.minSize, w.maxSize));
        if (w.low) {
          origin = *w.low;
        } else if (w.high) {
          origin = *w.high - size;
        } else if (w.centre) {
          origin = *w.centre - size / 2;
        }
        return std::pair{origin, size};
      };
      const auto [x, width] = place(h, old.origin.x, old.size.width);
      const auto [y, height] = place(v, old.origin.y, old.size.height);
      const Rect next = Rect::make(x, y, width, height);
      // A frame is kept as position and bounds, so an origin read back may
      // differ in the last bits from the one set: that is no move.
      const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(a)); };
      // The tolerance grows with the value, 1e-9 up to 1 and 2e-6 at 2000. Without it rounding
      // alone could keep every pass moving until the limit.
      if (!near(next.origin.x, old.origin.x) || !near(next.origin.y, old.origin.y) ||
          !near(next.size.width, old.size.width) || !near(next.size.height, old.size.height)) {
        setLayoutRect(*view, next);
        moved = true;
      }
    }
    if (!moved) return {};
  }
  // Reached by a set such as A.left = B.left + 10 with B.left = A.left + 10, where both views move
  // on by 10 in each pass.
  for (auto it = originals.rbegin(); it != originals.rend(); ++it) setLayoutRect(*it->first, it->second);
  return fail(*constraints.front(), "the constraints do not settle (a cycle)");
}

}  // namespace platform::ui

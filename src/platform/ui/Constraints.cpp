/*
 * Builds layout constraints and adds them to the view that holds them. Everything goes through
 * relate or fix: pin is relate with the parent as both holder and target, and pinSides and
 * pinEdges repeat pin for several edges. The parent is dereferenced in pin, so it must not be
 * null.
 */
#include "platform/ui/Constraints.h"

#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace platform::ui::constraints {

std::shared_ptr<LayoutConstraint> relate(View& holder, const std::shared_ptr<View>& view, Attribute attribute,
                                         const std::shared_ptr<View>& to, Attribute toAttribute, double constant,
                                         double multiplier, std::string identifier) {
  auto made =
      LayoutConstraint::make(view, attribute, LayoutConstraint::Relation::equal, to, toAttribute, multiplier, constant);
  made->identifier = std::move(identifier);
  holder.addConstraint(made);
  return made;
}

std::shared_ptr<LayoutConstraint> fix(View& holder, const std::shared_ptr<View>& view, Attribute attribute,
                                      double constant, std::string identifier) {
  auto made = LayoutConstraint::fixed(view, attribute, constant);
  made->identifier = std::move(identifier);
  holder.addConstraint(made);
  return made;
}

std::shared_ptr<LayoutConstraint> pin(const std::shared_ptr<View>& parent, const std::shared_ptr<View>& view,
                                      Attribute attribute, double constant) {
  return relate(*parent, view, attribute, parent, attribute, constant);
}

void pinSides(const std::shared_ptr<View>& parent, const std::shared_ptr<View>& view, double inset) {
  pin(parent, view, Attribute::left, inset);
  // The constant is added to the parent's right edge, so it must be negative to move inwards: an
  // inset of 16 in a parent 320 wide gives a left of 16 and a right of 304.
  pin(parent, view, Attribute::right, -inset);
}

std::vector<std::shared_ptr<LayoutConstraint>> pinEdges(const std::shared_ptr<View>& parent,
                                                        const std::shared_ptr<View>& view) {
  std::vector<std::shared_ptr<LayoutConstraint>> made;
  for (Attribute edge : {Attribute::left, Attribute::right, Attribute::top, Attribute::bottom}) {
    made.push_back(pin(parent, view, edge));
  }
  return made;
}

// At a scale of 2 this is 0.5 points; a scale of zero or less gives a whole point instead of a
// division by zero.
double hairline() {
  const double scale = Screen::main().scale();
  return scale > 0 ? 1 / scale : 1;
}

}  // namespace platform::ui::constraints

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/LayoutConstraint.h"

namespace platform::ui {

class View;

// The few constraint forms the kit and the screens write, each made and added
// to its holder in one call (the holder is the views' common superview, or
// the superview itself when a view is tied to it). Each returns what it added
// so a caller can keep a constraint to change later. Main thread only.
namespace constraints {

using Attribute = LayoutConstraint::Attribute;

// view.attribute == multiplier * to.toAttribute + constant.
std::shared_ptr<LayoutConstraint> relate(View& holder, const std::shared_ptr<View>& view, Attribute attribute,
                                         const std::shared_ptr<View>& to, Attribute toAttribute, double constant = 0,
                                         double multiplier = 1, std::string identifier = {});
// view.attribute == constant (a width or a height).
std::shared_ptr<LayoutConstraint> fix(View& holder, const std::shared_ptr<View>& view, Attribute attribute,
                                      double constant, std::string identifier = {});
// view.attribute == parent.attribute + constant (an edge or a centre), held
// by `parent`.
std::shared_ptr<LayoutConstraint> pin(const std::shared_ptr<View>& parent, const std::shared_ptr<View>& view,
                                      Attribute attribute, double constant = 0);
// Left and right `inset` inside the parent.
void pinSides(const std::shared_ptr<View>& parent, const std::shared_ptr<View>& view, double inset = 0);
// All four edges on the parent's (left, right, top, bottom, in that order).
std::vector<std::shared_ptr<LayoutConstraint>> pinEdges(const std::shared_ptr<View>& parent,
                                                        const std::shared_ptr<View>& view);

// One pixel of the main screen in points: the thickness of separator lines.
double hairline();

}  // namespace constraints
}  // namespace platform::ui

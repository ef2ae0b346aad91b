#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Result.h"

namespace platform::ui {

class View;

// One linear relation between two views' attributes, as layouts state them:
//   first.attribute  relation  multiplier * second.attribute + constant
// The resolver places views for these forms only:
//   - an edge (left, right, top, bottom; leading and trailing as left and
//     right) equal to an edge on the same axis of the superview or a sibling;
//   - a width or height equal to a constant, or at most / at least one
//     (with no second item);
//   - a width or height equal to a multiple of a width or height of the
//     superview or a sibling, plus the constant;
//   - a centre equal to the same centre of the superview or a sibling, times
//     the multiplier, plus the constant.
// Anything else, a second item that is neither the superview nor a sibling,
// a released item or a set that does not settle (a cycle) makes resolve()
// fail with a message naming the constraint; nothing is moved then.
//
// Views are held weakly. Main thread only.
class LayoutConstraint {
 public:
  enum class Attribute { notAnAttribute, left, right, top, bottom, leading, trailing, width, height, centerX, centerY };
  enum class Relation { lessThanOrEqual, equal, greaterThanOrEqual };

  static std::shared_ptr<LayoutConstraint> make(const std::shared_ptr<View>& first, Attribute firstAttribute,
                                                Relation relation, const std::shared_ptr<View>& second,
                                                Attribute secondAttribute, double multiplier, double constant);
  // first.attribute == constant (a fixed size).
  static std::shared_ptr<LayoutConstraint> fixed(const std::shared_ptr<View>& first, Attribute attribute,
                                                 double constant);

  std::shared_ptr<View> firstItem() const { return first_.lock(); }
  std::shared_ptr<View> secondItem() const { return second_.lock(); }
  Attribute firstAttribute() const { return firstAttribute_; }
  Attribute secondAttribute() const { return secondAttribute_; }
  Relation relation() const { return relation_; }
  double multiplier() const { return multiplier_; }
  double constant() const { return constant_; }
  // Marks the first item's superview for layout.
  void setConstant(double constant);
  std::string identifier;
  // "identifier: View.width == 0.5 * View.width + 10".
  std::string description() const;

  // Places the first items of `constraints` (their frames in their
  // superviews); an error names the first constraint it cannot use.
  static base::Status resolve(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

 private:
  LayoutConstraint() = default;

  std::weak_ptr<View> first_, second_;
  bool hasSecond_ = false;
  Attribute firstAttribute_ = Attribute::notAnAttribute;
  Attribute secondAttribute_ = Attribute::notAnAttribute;
  Relation relation_ = Relation::equal;
  double multiplier_ = 1;
  double constant_ = 0;
};

}  // namespace platform::ui

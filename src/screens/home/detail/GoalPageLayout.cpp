/*
 * Lays out a goal page from measured label sizes, working upward from the container's bottom edge.
 * Each pass measures the labels again, so a longer text moves the labels stacked above or beside
 * it. Setting the count's text marks its superview for layout, and the next pass centres it
 * afresh.
 */
#include "screens/home/detail/GoalPageLayout.h"

#include <algorithm>

namespace screens::home::detail {

namespace {

using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::Size;

constexpr double kUnitGap = 4;
constexpr double kLineGap = 2;
// The unit's bottom lies this fraction of the count's line above the line's bottom.
constexpr double kCountDescent = 0.2;

// An expired label measures as zero, so the others can still be placed.
Size fit(const std::shared_ptr<Label>& label) { return label ? label->sizeThatFits({0, 0}) : Size{}; }

}  // namespace

void GoalPageContainer::layoutSubviews() {
  View::layoutSubviews();
  const Rect box = bounds();
  const auto targetLabel = target.lock(), countLabel = count.lock(), unitLabel = unit.lock(), titleLabel = title.lock();
  const Size targetSize = fit(targetLabel), countSize = fit(countLabel), unitSize = fit(unitLabel),
             titleSize = fit(titleLabel);
  const auto centred = [&box](double width) { return (box.size.width - width) / 2; };
  double y = box.size.height - targetSize.height;
  if (targetLabel) targetLabel->setFrame(Rect::make(centred(targetSize.width), y, targetSize.width, targetSize.height));
  y -= kLineGap + countSize.height;
  // Count and unit are centred as one group: in a box 200 wide, 60 and 20 with the gap take 84 and
  // start at 58.
  const double countX = centred(countSize.width + kUnitGap + unitSize.width);
  if (countLabel) countLabel->setFrame(Rect::make(countX, y, countSize.width, countSize.height));
  if (unitLabel) {
    unitLabel->setFrame(Rect::make(countX + countSize.width + kUnitGap,
                                   y + countSize.height * (1 - kCountDescent) - unitSize.height, unitSize.width,
                                   unitSize.height));
  }
  y -= kLineGap + titleSize.height;
  if (titleLabel) {
    // In a box too short for the stack, the title stops at the top edge.
    titleLabel->setFrame(Rect::make(centred(titleSize.width), std::max(y, 0.0), titleSize.width, titleSize.height));
  }
}

void GoalCountLabel::setText(std::string text) {
  Label::setText(std::move(text));
  if (auto container = superview()) container->setNeedsLayout();
}

}  // namespace screens::home::detail

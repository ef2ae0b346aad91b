/*
 * Separator handling for grouped list cells: build makes three hairlines once, and from then on
 * styling only hides or shows them. A row's position and its section's count pick one of four
 * styles, each of which sets all three lines through showLines, so a reused cell keeps nothing
 * from its previous row. Selection and highlight changes run through the base class first and then
 * repaint the lines.
 */
#include "ui/lists/KVMDTableViewCell.h"

#include "platform/ui/Constraints.h"
#include "ui/style/KVAppColor.h"

using platform::ui::View;
using Attribute = platform::ui::LayoutConstraint::Attribute;
namespace constraints = platform::ui::constraints;

namespace {

// Pins `line` to the content view: left and right insets, and the top or the bottom.
void pin(const std::shared_ptr<View>& content, const std::shared_ptr<View>& line, double inset, Attribute edge) {
  content->addSubview(line);
  constraints::pinSides(content, line, inset);
  constraints::pin(content, line, edge);
  constraints::fix(*content, line, Attribute::height, constraints::hairline());
}

}  // namespace

void KVMDTableViewCell::build() {
  TableViewCell::build();
  auto selected = View::create();
  selected->setBackgroundColor(KVAppColor::kvCellSelectionColor());
  setSelectedBackgroundView(selected);
  topLineView_ = View::create();
  middleLineView_ = View::create();
  bottomLineView_ = View::create();
  pin(contentView(), topLineView_, 0, Attribute::top);
  pin(contentView(), middleLineView_, kMiddleLineInset, Attribute::top);
  pin(contentView(), bottomLineView_, 0, Attribute::bottom);
  forceUpdateLineViewColors();
}

void KVMDTableViewCell::forceUpdateLineViewColors() {
  for (const auto* line : {&topLineView_, &middleLineView_, &bottomLineView_}) {
    // The null test lets a selection or highlight change arrive before build has made the lines;
    // showLines has no such test and needs build to have run.
    if (*line) (*line)->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
  }
}

void KVMDTableViewCell::setSelected(bool selected, bool animated) {
  // The base call comes first because the repaint has to undo what it does to the line
  // backgrounds.
  TableViewCell::setSelected(selected, animated);
  forceUpdateLineViewColors();
}

void KVMDTableViewCell::setHighlighted(bool highlighted, bool animated) {
  TableViewCell::setHighlighted(highlighted, animated);
  forceUpdateLineViewColors();
}

void KVMDTableViewCell::showLines(bool top, bool middle, bool bottom) {
  topLineView_->setHidden(!top);
  middleLineView_->setHidden(!middle);
  bottomLineView_->setHidden(!bottom);
}

// The inset line sits at a cell's top, so it parts a row from the one above. Three rows show top,
// then middle, then middle and bottom, which gives one separator at each boundary.
void KVMDTableViewCell::applyFirstStyle() { showLines(true, false, false); }
void KVMDTableViewCell::applyMiddleStyle() { showLines(false, true, false); }
void KVMDTableViewCell::applyLastStyle() { showLines(false, true, true); }
void KVMDTableViewCell::applyLonelyStyle() { showLines(true, false, true); }

void KVMDTableViewCell::applyStyleAtRowOfCount(size_t row, size_t count) {
  if (row == 0) {
    count == 1 ? applyLonelyStyle() : applyFirstStyle();
  } else if (row + 1 == count) {
    applyLastStyle();
  } else {
    applyMiddleStyle();
  }
}

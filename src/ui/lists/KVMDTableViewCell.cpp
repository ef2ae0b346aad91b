#include "ui/lists/KVMDTableViewCell.h"

#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Screen.h"
#include "ui/style/KVAppColor.h"

using platform::ui::LayoutConstraint;
using platform::ui::View;
using Attribute = LayoutConstraint::Attribute;
using Relation = LayoutConstraint::Relation;

namespace {

// One device pixel (one point on a screen that reports no scale).
double hairline() {
  const double scale = platform::ui::Screen::main().scale();
  return scale > 0 ? 1 / scale : 1;
}

// Pins `line` to the content view: left and right insets, and the top or the bottom.
void pin(const std::shared_ptr<View>& content, const std::shared_ptr<View>& line, double inset, Attribute edge) {
  content->addSubview(line);
  const auto tie = [&](Attribute a, double constant) {
    content->addConstraint(LayoutConstraint::make(line, a, Relation::equal, content, a, 1, constant));
  };
  tie(Attribute::left, inset);
  tie(Attribute::right, -inset);
  tie(edge, 0);
  content->addConstraint(LayoutConstraint::fixed(line, Attribute::height, hairline()));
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
    if (*line) (*line)->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
  }
}

void KVMDTableViewCell::setSelected(bool selected, bool animated) {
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

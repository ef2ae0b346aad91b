/*
 * Builds one segment of the ruler in two stages. configureWithIndexPath creates the label and mark
 * views and works out each mark's left edge from the copied values; layoutSubviews later turns
 * these into frames. The values must therefore be set before configuring, and changing them
 * afterwards does not move the marks.
 */
#include "screens/common/DYRulerCollectionViewCell.h"

#include <algorithm>

#include "platform/ui/Label.h"

using platform::ui::Rect;
using platform::ui::Size;

namespace {

// The label's centre below the major mark.
constexpr double kLabelDrop = 20;
// Marks hang this far below the cell's top.
constexpr double kMarkTop = 1;

}  // namespace

void DYRulerCollectionViewCell::configureWithIndexPath(const platform::ui::IndexPath& path) {
  // A copy of the list, because removing a subview changes the list being walked.
  const auto held = contentView()->subviews();
  for (const auto& subview : held) subview->removeFromSuperview();
  marks_.clear();
  placements_.clear();

  label_ = platform::ui::Label::create();
  label_->setTextColor(platform::ui::Color::white());
  if (majorScaleFont) label_->setFont(*majorScaleFont);
  label_->setTextAlignment(platform::ui::TextAlignment::center);
  contentView()->addSubview(label_);

  const int64_t item = static_cast<int64_t>(path.row);
  if (item == 0) {
    label_->setHidden(true);
    setNeedsLayout();
    return;
  }
  label_->setText(labelText);

  int64_t first = 0;
  int64_t last = minorScaleCount;
  // With a single major mark, item 1 is also the last item; this branch wins and positions 1 to m
  // are made.
  if (item == 1) {
    first = 1;
  } else if (item == majorScaleCount) {
    last = 1;
  }
  const double s = static_cast<double>(scaleSpacing);
  for (int64_t i = first; i <= last; ++i) {
    Mark mark;
    mark.view = platform::ui::View::create();
    if (i == 1) {
      mark.size = majorScaleSize;
      mark.left = s - majorScaleSize.width * 0.5;
      mark.placed = true;
    } else if (isShowMinorScale) {
      mark.size = minorScaleSize;
      // Position m falls on the cell's right edge, where the next cell has its position 0: with
      // spacing 8 and m = 10 that is 80.
      mark.left = static_cast<double>(i) * s - minorScaleSize.width * 0.5;
      mark.placed = true;
    }
    // A hidden minor is still added, without colour or frame, so marks_ keeps one entry per
    // position.
    if (mark.placed) mark.view->setBackgroundColor(platform::ui::Color::white());
    contentView()->addSubview(mark.view);
    marks_.push_back(mark.view);
    placements_.push_back(mark);
  }
  setNeedsLayout();
}

void DYRulerCollectionViewCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  for (const Mark& mark : placements_) {
    if (mark.placed) mark.view->setFrame(Rect::make(mark.left, kMarkTop, mark.size.width, mark.size.height));
  }
  if (!label_) return;
  const double height = bounds().size.height;
  // Keeps the label's height within what major mark and pointer leave free: a cell 100 high with a
  // mark of 20 and a pointer of 50 leaves 30.
  const double maxHeight = std::max(0.0, height - majorScaleSize.height - pointerHeight);
  const Size fits = label_->sizeThatFits(Size{0, 0});
  const double labelHeight = std::min(fits.height, maxHeight);
  const double centreX = static_cast<double>(scaleSpacing) + minorScaleSize.width * 0.5;
  const double centreY = majorScaleSize.height + kLabelDrop;
  label_->setFrame(Rect::make(centreX - fits.width / 2, centreY - labelHeight / 2, fits.width, labelHeight));
}

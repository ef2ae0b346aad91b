/*
 * Builds a cell's title, check mark and two separators in code, then adjusts them per row. The
 * content view owns the subviews while the cell keeps weak references, so the later setters lock a
 * reference and do nothing if its target is gone. A mode changes only the bottom line's insets and
 * the top line's visibility.
 */
#include "ui/lists/KVMultipleLineCell.h"

#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/Screen.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::View;
using Attribute = platform::ui::LayoutConstraint::Attribute;
namespace constraints = platform::ui::constraints;

void KVMultipleLineCell::build() {
  TableViewCell::build();
  const auto content = contentView();

  auto top = View::create();
  top->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
  content->addSubview(top);
  constraints::pinSides(content, top);
  constraints::pin(content, top, Attribute::top);
  constraints::fix(*content, top, Attribute::height, constraints::hairline());
  topLineView_ = top;

  auto bottom = View::create();
  bottom->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
  content->addSubview(bottom);
  // Both side constraints are kept because setCellLinesWithMode later rewrites their constants.
  buttomLineLeftLC_ = constraints::pin(content, bottom, Attribute::left, kLineInset);
  // The right inset is a distance from the right edge.
  buttomLineRightLC_ = constraints::pin(content, bottom, Attribute::right, -kLineInset);
  constraints::pin(content, bottom, Attribute::bottom);
  constraints::fix(*content, bottom, Attribute::height, constraints::hairline());

  auto title = Label::create();
  title->setFont(KVAppFonts::systemFontOfSize(16));
  title->setTextColor(KVAppColor::kvDarkTextColor());
  content->addSubview(title);
  constraints::pin(content, title, Attribute::left, kLineInset);
  constraints::pin(content, title, Attribute::top);
  constraints::pin(content, title, Attribute::bottom);
  // The title stops 45 points from the right edge and the mark 15 points from it, leaving 30
  // points for the mark: in a content view 320 wide the title ends at 275 and the mark at 305.
  constraints::pin(content, title, Attribute::right, -(kLineInset + 30));
  titleLbl_ = title;

  auto mark = ImageView::create();
  mark->setImage(
      platform::graphics::ImageCatalog::shared().named(kMarkImageName, platform::ui::Screen::main().scale()));
  // Measured after the image is set, since the fixed width and height below come from this size.
  const auto size = mark->sizeThatFits({});
  content->addSubview(mark);
  constraints::pin(content, mark, Attribute::right, -kLineInset);
  constraints::pin(content, mark, Attribute::centerY);
  constraints::fix(*content, mark, Attribute::width, size.width);
  constraints::fix(*content, mark, Attribute::height, size.height);
  selectedMarkImgView_ = mark;
}

void KVMultipleLineCell::setupCellWithModeAndTitle(int mode, const std::string& title) {
  // A mode outside 0 to 2 leaves the lines as they were, yet the title is still replaced.
  setCellLinesWithMode(mode);
  if (auto label = titleLbl()) label->setText(title);
}

void KVMultipleLineCell::setCellLinesWithMode(int mode) {
  auto left = buttomLineLeftLC(), right = buttomLineRightLC();
  auto top = topLineView();
  // All three are checked before any is touched, so a mode is applied whole or not at all.
  if (!left || !right || !top) return;
  switch (mode) {
    case 0:
    case 1:
      left->setConstant(kLineInset);
      right->setConstant(-kLineInset);
      // Modes 0 and 1 share the insets and differ here alone: 0 shows the top line, 1 hides it.
      top->setHidden(mode != 0);
      break;
    case 2:
      left->setConstant(0);
      right->setConstant(0);
      top->setHidden(true);
      break;
    default:
      break;
  }
}

void KVMultipleLineCell::setMarkImgHidden(bool hidden) {
  if (auto mark = selectedMarkImgView()) mark->setHidden(hidden);
}

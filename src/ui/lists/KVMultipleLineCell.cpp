#include "ui/lists/KVMultipleLineCell.h"

#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Screen.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::LayoutConstraint;
using platform::ui::View;
using Attribute = LayoutConstraint::Attribute;
using Relation = LayoutConstraint::Relation;

void KVMultipleLineCell::build() {
  TableViewCell::build();
  const auto content = contentView();
  const double scale = platform::ui::Screen::main().scale();
  const double hairline = scale > 0 ? 1 / scale : 1;
  const auto tie = [&](const std::shared_ptr<View>& view, Attribute a, double constant) {
    auto c = LayoutConstraint::make(view, a, Relation::equal, content, a, 1, constant);
    content->addConstraint(c);
    return c;
  };

  auto top = View::create();
  top->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
  content->addSubview(top);
  tie(top, Attribute::left, 0);
  tie(top, Attribute::right, 0);
  tie(top, Attribute::top, 0);
  content->addConstraint(LayoutConstraint::fixed(top, Attribute::height, hairline));
  topLineView_ = top;

  auto bottom = View::create();
  bottom->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
  content->addSubview(bottom);
  buttomLineLeftLC_ = tie(bottom, Attribute::left, kLineInset);
  // The right inset is a distance from the right edge.
  buttomLineRightLC_ = tie(bottom, Attribute::right, -kLineInset);
  tie(bottom, Attribute::bottom, 0);
  content->addConstraint(LayoutConstraint::fixed(bottom, Attribute::height, hairline));

  auto title = Label::create();
  title->setFont(KVAppFonts::systemFontOfSize(16));
  title->setTextColor(KVAppColor::kvDarkTextColor());
  content->addSubview(title);
  tie(title, Attribute::left, kLineInset);
  tie(title, Attribute::top, 0);
  tie(title, Attribute::bottom, 0);
  tie(title, Attribute::right, -(kLineInset + 30));
  titleLbl_ = title;

  auto mark = ImageView::create();
  mark->setImage(platform::graphics::ImageCatalog::shared().named(kMarkImageName, platform::ui::Screen::main().scale()));
  const auto size = mark->image() ? mark->image()->size() : platform::ui::Size{};
  content->addSubview(mark);
  tie(mark, Attribute::right, -kLineInset);
  tie(mark, Attribute::centerY, 0);
  content->addConstraint(LayoutConstraint::fixed(mark, Attribute::width, size.width));
  content->addConstraint(LayoutConstraint::fixed(mark, Attribute::height, size.height));
  selectedMarkImgView_ = mark;
}

void KVMultipleLineCell::setupCellWithModeAndTitle(int mode, const std::string& title) {
  setCellLinesWithMode(mode);
  if (auto label = titleLbl()) label->setText(title);
}

void KVMultipleLineCell::setCellLinesWithMode(int mode) {
  auto left = buttomLineLeftLC(), right = buttomLineRightLC();
  auto top = topLineView();
  if (!left || !right || !top) return;
  switch (mode) {
    case 0:
    case 1:
      left->setConstant(kLineInset);
      right->setConstant(-kLineInset);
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

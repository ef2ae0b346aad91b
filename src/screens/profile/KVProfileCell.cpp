#include "screens/profile/KVProfileCell.h"

#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Rect;

namespace {

constexpr double kMargin = 16;
constexpr double kIconSide = 24;
constexpr double kTitleLeft = 56;
constexpr double kArrowSide = 20;
constexpr double kTitleFontSize = 16;

std::shared_ptr<const platform::graphics::Image> imageNamed(const std::string& name) {
  return platform::graphics::ImageCatalog::shared().named(name, platform::ui::Screen::main().scale());
}

}  // namespace

void KVProfileCell::build() {
  KVMDTableViewCell::build();
  auto icon = platform::ui::ImageView::create();
  icon->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  auto title = platform::ui::Label::create();
  title->setFont(KVAppFonts::systemFontOfSize(kTitleFontSize));
  auto arrow = platform::ui::ImageView::create();
  arrow->setImage(imageNamed("public_arrow_right"));
  arrow->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  auto buttons = platform::ui::View::create();
  if (isLogoutLayout()) {
    icon->setHidden(true);
    arrow->setHidden(true);
    title->setTextAlignment(platform::ui::TextAlignment::center);
    title->setTextColor(KVAppColor::kvAppTintColor());
  } else {
    title->setTextColor(KVAppColor::kvDarkTextColor());
  }
  for (const std::shared_ptr<platform::ui::View>& part :
       std::initializer_list<std::shared_ptr<platform::ui::View>>{icon, title, arrow, buttons}) {
    contentView()->addSubview(part);
  }
  contentView()->setBackgroundColor(platform::ui::Color::white());
  imageViewIcon_ = icon;
  labelItemName_ = title;
  imageViewArrow_ = arrow;
  buttonContainerView_ = buttons;
}

void KVProfileCell::layoutSubviews() {
  KVMDTableViewCell::layoutSubviews();
  const Rect box = contentView()->bounds();
  const double h = box.size.height;
  if (auto icon = imageViewIcon()) icon->setFrame(Rect::make(kMargin, (h - kIconSide) / 2, kIconSide, kIconSide));
  if (auto arrow = imageViewArrow()) {
    arrow->setFrame(Rect::make(box.size.width - kMargin - kArrowSide, (h - kArrowSide) / 2, kArrowSide, kArrowSide));
  }
  if (auto buttons = buttonContainerView()) {
    buttons->setFrame(Rect::make(box.size.width - kMargin - kArrowSide, 0, kArrowSide, h));
  }
  if (auto title = labelItemName()) {
    title->setFrame(isLogoutLayout() ? Rect::make(kMargin, 0, box.size.width - 2 * kMargin, h)
                                     : Rect::make(kTitleLeft, 0, box.size.width - kTitleLeft - 2 * kMargin - kArrowSide, h));
  }
}

void KVProfileCell::configureWithModel(const KVProfileCellModelPtr& model) {
  if (!model) return;
  if (auto title = labelItemName()) title->setText(model->itemName);
  if (auto icon = imageViewIcon()) icon->setImage(imageNamed(model->iconName));
}

void KVProfileCell::setHighlighted(bool highlighted, bool animated) {
  KVMDTableViewCell::setHighlighted(highlighted, animated);
  contentView()->setBackgroundColor(highlighted ? KVAppColor::kvCellSelectionColor() : platform::ui::Color::white());
}

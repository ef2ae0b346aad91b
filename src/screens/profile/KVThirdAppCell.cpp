#include "screens/profile/KVThirdAppCell.h"

#include "foundation/KVAPPLanguage.h"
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
constexpr double kLineHeight = 22;

std::shared_ptr<const platform::graphics::Image> imageNamed(const std::string& name) {
  return platform::graphics::ImageCatalog::shared().named(name, platform::ui::Screen::main().scale());
}

}  // namespace

void KVThirdAppCell::build() {
  KVMDTableViewCell::build();
  auto icon = platform::ui::ImageView::create();
  icon->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  auto arrow = platform::ui::ImageView::create();
  arrow->setImage(imageNamed("public_arrow_right"));
  arrow->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  auto title = platform::ui::Label::create();
  title->setFont(KVAppFonts::systemFontOfSize(16));
  title->setTextColor(KVAppColor::kvDarkTextColor());
  auto beside = platform::ui::Label::create();
  beside->setFont(KVAppFonts::systemFontOfSize(14));
  beside->setTextColor(KVAppColor::kvLightGrayTextColor());
  beside->setTextAlignment(platform::ui::TextAlignment::right);
  auto below = platform::ui::Label::create();
  below->setFont(KVAppFonts::systemFontOfSize(13));
  below->setTextColor(KVAppColor::kvLightGrayTextColor());
  // The layout shows the nickname beside the title; other languages swap.
  below->setHidden(true);
  for (const std::shared_ptr<platform::ui::View>& part :
       std::initializer_list<std::shared_ptr<platform::ui::View>>{icon, title, beside, below, arrow}) {
    contentView()->addSubview(part);
  }
  contentView()->setBackgroundColor(platform::ui::Color::white());
  imageViewIcon_ = icon;
  imageViewArrow_ = arrow;
  labelItemName_ = title;
  labelItemNickName_ = beside;
  ENlabelItemNickName_ = below;
}

void KVThirdAppCell::layoutSubviews() {
  KVMDTableViewCell::layoutSubviews();
  if (KVAPPLanguage::getCurrentAppLanguage() != KVAppLanguageCodeSimplifiedChinese) {
    labelItemNickName()->setHidden(true);
    ENlabelItemNickName()->setHidden(false);
  }
  const Rect box = contentView()->bounds();
  const double w = box.size.width;
  const double h = box.size.height;
  imageViewIcon()->setFrame(Rect::make(kMargin, (h - kIconSide) / 2, kIconSide, kIconSide));
  imageViewArrow()->setFrame(Rect::make(w - kMargin - kArrowSide, (h - kArrowSide) / 2, kArrowSide, kArrowSide));
  const double textWidth = w - kTitleLeft - 2 * kMargin - kArrowSide;
  const bool twoLines = !ENlabelItemNickName()->isHidden() && !ENlabelItemNickName()->text().empty();
  if (twoLines) {
    const double top = (h - 2 * kLineHeight) / 2;
    labelItemName()->setFrame(Rect::make(kTitleLeft, top, textWidth, kLineHeight));
    ENlabelItemNickName()->setFrame(Rect::make(kTitleLeft, top + kLineHeight, textWidth, kLineHeight));
  } else {
    labelItemName()->setFrame(Rect::make(kTitleLeft, 0, textWidth, h));
    ENlabelItemNickName()->setFrame(Rect::make(kTitleLeft, h, textWidth, 0));
  }
  labelItemNickName()->setFrame(Rect::make(kTitleLeft + textWidth / 2, 0, textWidth / 2, h));
}

void KVThirdAppCell::configureWithModel(const KVThirdAppCellModelPtr& model) {
  if (!model) return;
  labelItemName()->setText(model->itemName);
  imageViewIcon()->setImage(imageNamed(model->iconName));
  labelItemNickName()->setText(model->nickName);
  ENlabelItemNickName()->setText(model->nickName);
  setNeedsLayout();
}

void KVThirdAppCell::setHighlighted(bool highlighted, bool animated) {
  KVMDTableViewCell::setHighlighted(highlighted, animated);
  contentView()->setBackgroundColor(highlighted ? KVAppColor::kvCellSelectionColor() : platform::ui::Color::white());
}

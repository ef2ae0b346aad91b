#include "screens/devices/KVBandRemindTableViewCell.h"

#include <algorithm>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "screens/devices/detail/Looks.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Rect;
using platform::ui::outlet;

namespace {

constexpr double kSide = 16;
constexpr double kIconSide = 36;
constexpr double kTextLeft = 68;

}  // namespace

std::shared_ptr<platform::ui::View> KVBandRemindTableViewCell::buildLayout() {
  auto content = platform::ui::View::create();
  auto icon = platform::ui::ImageView::create();
  icon->setAccessibilityIdentifier(kIconId);
  icon->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  content->addSubview(icon);
  auto title = platform::ui::Label::create();
  title->setAccessibilityIdentifier(kTitleId);
  title->setFont(KVAppFonts::systemFontOfSize(16));
  content->addSubview(title);
  auto subTitle = platform::ui::Label::create();
  subTitle->setAccessibilityIdentifier(kSubTitleId);
  subTitle->setFont(KVAppFonts::systemFontOfSize(13));
  content->addSubview(subTitle);
  return content;
}

void KVBandRemindTableViewCell::build() {
  KVMDTableViewCell::build();
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  std::shared_ptr<platform::ui::View> content = loaded.ok() ? *loaded : buildLayout();
  contentView()->addSubview(content);
  iconImageView = outlet<platform::ui::ImageView>(content, kIconId);
  titleLabel = outlet<platform::ui::Label>(content, kTitleId);
  subTitleLabel = outlet<platform::ui::Label>(content, kSubTitleId);
}

void KVBandRemindTableViewCell::layoutSubviews() {
  KVMDTableViewCell::layoutSubviews();
  const Rect b = contentView()->bounds();
  if (auto content = contentView()->subviews().empty() ? nullptr : contentView()->subviews().back()) {
    content->setFrame(b);
  }
  const double w = b.size.width, h = b.size.height;
  if (iconImageView) iconImageView->setFrame(Rect::make(kSide, (h - kIconSide) / 2, kIconSide, kIconSide));
  const double textWidth = std::max(0.0, w - kSide - kTextLeft);
  if (titleLabel) titleLabel->setFrame(Rect::make(kTextLeft, h / 2 - 24, textWidth, 22));
  if (subTitleLabel) subTitleLabel->setFrame(Rect::make(kTextLeft, h / 2 + 2, textWidth, 20));
}

void KVBandRemindTableViewCell::setItem(const KVBandRemindCellContent::Item& item) {
  if (!item) return;
  item_ = item;
  setEnabledAnimated(item->enabled, false);
  if (iconImageView) {
    iconImageView->setImage(item->iconName.empty() ? nullptr : screens::devices::detail::imageNamed(item->iconName));
  }
  if (titleLabel) titleLabel->setText(item->titleName);
  if (subTitleLabel) subTitleLabel->setText(item->subtitleName);
}

void KVBandRemindTableViewCell::setEnabledAnimated(bool enabled, bool /*animated*/) {
  if (titleLabel) {
    titleLabel->setTextColor(enabled ? KVAppColor::kvLightGrayTextColor() : KVAppColor::kvDisabledLightGrayTextColor());
  }
  if (subTitleLabel) {
    subTitleLabel->setTextColor(enabled ? KVAppColor::kvDarkTextColor() : KVAppColor::kvDisabledLightGrayTextColor());
  }
  if (iconImageView) iconImageView->setAlpha(enabled ? 1 : kDisabledAlpha);
  // Touched in both states: the grey is only how the row looks.
  setUserInteractionEnabled(true);
}

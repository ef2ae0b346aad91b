/*
 * Fills one row of the reminder list from a KVBandRemindItem. build() creates the content and
 * finds its views by identifier, setItem() then writes the item's texts, icon and look into them,
 * and layoutSubviews() places them. Views that weren't found are skipped when an item is set.
 */
#include "screens/devices/KVBandRemindTableViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Outlets.h"
#include "screens/devices/detail/IconTitleRow.h"
#include "screens/devices/detail/Looks.h"
#include "ui/style/KVAppColor.h"

using platform::ui::outlet;
using platform::ui::Rect;
namespace looks = screens::devices::detail;

std::shared_ptr<platform::ui::View> KVBandRemindTableViewCell::buildLayout() {
  return screens::devices::detail::buildIconTitleRow(kIconId, kTitleId, kSubTitleId);
}

void KVBandRemindTableViewCell::build() {
  KVMDTableViewCell::build();
  auto content = looks::addCellContent(*this, kNibName, buildLayout);
  iconImageView = outlet<platform::ui::ImageView>(content, kIconId);
  titleLabel = outlet<platform::ui::Label>(content, kTitleId);
  subTitleLabel = outlet<platform::ui::Label>(content, kSubTitleId);
}

void KVBandRemindTableViewCell::layoutSubviews() {
  KVMDTableViewCell::layoutSubviews();
  const Rect b = looks::fitCellContent(*this);
  looks::layoutIconTitleRow(b, b.size.width - 8, iconImageView.get(), titleLabel.get(), subTitleLabel.get());
}

void KVBandRemindTableViewCell::setItem(const KVBandRemindCellContent::Item& item) {
  // An empty item leaves the previous one on show, in item_ as well as in the views.
  if (!item) return;
  item_ = item;
  setEnabledAnimated(item->enabled, false);
  if (iconImageView) {
    // An empty name sets a null image, which clears the icon a reused cell had from its last item.
    iconImageView->setImage(item->iconName.empty() ? nullptr : looks::imageNamed(item->iconName));
  }
  if (titleLabel) titleLabel->setText(item->titleName);
  if (subTitleLabel) subTitleLabel->setText(item->subtitleName);
}

// The flag for animation is ignored: colours and alpha change at once, with the icon at 0.54 when
// disabled.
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

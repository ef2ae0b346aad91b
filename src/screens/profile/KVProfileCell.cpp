/*
 * Draws a row of the Me page from shared row parts, in a normal or a log out form. Both forms hold
 * the same views, so configuring and layout run the same way and the log out form only hides or
 * restyles some of them.
 */
#include "screens/profile/KVProfileCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "screens/profile/detail/MeRows.h"
#include "ui/style/KVAppColor.h"

using platform::ui::Rect;
using screens::profile::detail::MeRowParts;

void KVProfileCell::build() {
  KVMDTableViewCell::build();
  MeRowParts parts = MeRowParts::addTo(*contentView());
  auto buttons = platform::ui::View::create();
  contentView()->addSubview(buttons);
  if (isLogoutLayout()) {
    parts.icon->setHidden(true);
    parts.arrow->setHidden(true);
    parts.title->setTextAlignment(platform::ui::TextAlignment::center);
    parts.title->setTextColor(KVAppColor::kvAppTintColor());
  }
  // The content view owns the parts and the cell keeps weak references, hence the null checks
  // wherever they are used.
  imageViewIcon_ = parts.icon;
  labelItemName_ = parts.title;
  imageViewArrow_ = parts.arrow;
  buttonContainerView_ = buttons;
}

void KVProfileCell::layoutSubviews() {
  KVMDTableViewCell::layoutSubviews();
  auto icon = imageViewIcon();
  auto title = labelItemName();
  auto arrow = imageViewArrow();
  auto buttons = buttonContainerView();
  if (!icon || !title || !arrow || !buttons) return;
  const Rect box = contentView()->bounds();
  // This runs first because the button container takes its left edge from the arrow's frame.
  const double textWidth = MeRowParts{icon, title, arrow}.layout(box);
  buttons->setFrame(Rect::make(arrow->frame().minX(), 0, MeRowParts::kArrowSide, box.size.height));
  // The log out title gets equal margins on both sides, so its centred text is centred in the row.
  // The normal title starts after the icon and takes the width the shared layout returned.
  title->setFrame(isLogoutLayout()
                      ? Rect::make(MeRowParts::kMargin, 0, box.size.width - 2 * MeRowParts::kMargin, box.size.height)
                      : Rect::make(MeRowParts::kTitleLeft, 0, textWidth, box.size.height));
}

void KVProfileCell::configureWithModel(const KVProfileCellModelPtr& model) {
  if (!model) return;
  if (auto title = labelItemName()) title->setText(model->itemName);
  if (auto icon = imageViewIcon()) icon->setImage(screens::profile::detail::imageNamed(model->iconName));
}

void KVProfileCell::setHighlighted(bool highlighted, bool animated) {
  KVMDTableViewCell::setHighlighted(highlighted, animated);
  screens::profile::detail::showHighlight(*contentView(), highlighted);
}

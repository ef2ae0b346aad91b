/*
 * Builds, loads and fills the two kinds of row in the family list. The kind given to the
 * constructor decides in build which colours, caption and picture a cell gets, and later how
 * awakeFromNib and layoutSubviews size and place its icon. fromNib sizes the icon before it
 * returns the cell, and layoutSubviews reads that side back from the icon's bounds, so
 * awakeFromNib has to run before the first layout.
 */
#include "screens/weight/KVFamilyTableCell.h"

#include "base/Localization.h"
#include "foundation/KVLogger.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "screens/weight/KVFamilyCellModel.h"
#include "screens/weight/KVFamilyMemberIcon.h"
#include "screens/weight/detail/NibCells.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Rect;

namespace {
constexpr double kSide = 16;
constexpr double kTextLeft = 76;
constexpr double kAddIconSide = 24;
}  // namespace

KVFamilyTableCell::KVFamilyTableCell(int64_t itemType)
    : KVMDTableViewCell(platform::ui::TableViewCellStyle::plain, kIdentifier), itemType_(itemType) {}

std::shared_ptr<platform::ui::View> KVFamilyTableCell::buildLayout() {
  // fromNib picks a cell by its position, 0 for member and 1 for add, so the order of these two
  // must stay.
  auto holder = platform::ui::View::create();
  holder->addSubview(make<KVFamilyTableCell>(KVFamilyCellModel::kItemTypeMember));
  holder->addSubview(make<KVFamilyTableCell>(KVFamilyCellModel::kItemTypeAdd));
  return holder;
}

std::shared_ptr<KVFamilyTableCell> KVFamilyTableCell::fromNib(int64_t itemType) {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  // A failed load is logged and gives null, so the caller needs a cell of its own to fall back on.
  if (!loaded.ok()) {
    KVERR(loaded.error().message);
    return nullptr;
  }
  auto cell = screens::weight::detail::takeCell<KVFamilyTableCell>(
      *loaded.value(), itemType == KVFamilyCellModel::kItemTypeMember ? 0 : 1);
  if (cell) cell->awakeFromNib();
  return cell;
}

void KVFamilyTableCell::build() {
  KVMDTableViewCell::build();
  setBackgroundColor(platform::ui::Color::white());
  iconImageView = platform::ui::ImageView::create();
  iconImageView->setAccessibilityIdentifier("iconImageView");
  contentView()->addSubview(iconImageView);
  memberLabel = platform::ui::Label::create();
  memberLabel->setAccessibilityIdentifier("memberLabel");
  memberLabel->setFont(KVAppFonts::systemFontOfSize(16));
  contentView()->addSubview(memberLabel);
  if (itemType_ == KVFamilyCellModel::kItemTypeMember) {
    memberLabel->setTextColor(KVAppColor::kvDarkTextColor());
  } else {
    iconImageView->setImage(
        platform::graphics::ImageCatalog::shared().named(kAddImage, platform::ui::Screen::main().scale()));
    memberLabel->setTextColor(KVAppColor::kvAppTintColor());
    memberLabel->setText(base::localized("family_member_add"));
  }
}

void KVFamilyTableCell::awakeFromNib() {
  if (!iconImageView) return;
  const double side = itemType_ == KVFamilyCellModel::kItemTypeMember ? kIconSide : kAddIconSide;
  iconImageView->setFrame(Rect::make(0, 0, side, side));
  // Half the side makes a circle: 44 gives a radius of 22, 24 gives 12. Clipping cuts the picture
  // to that shape.
  iconImageView->layer()->setCornerRadius(iconImageView->bounds().size.width / 2);
  iconImageView->setClipsToBounds(true);
}

void KVFamilyTableCell::configCellWithModel(const KVFamilyCellModel& model) {
  // An add row keeps the caption and picture from build. A member model without memberInfo leaves
  // the cell's present content in place.
  if (itemType_ != KVFamilyCellModel::kItemTypeMember || !model.memberInfo) return;
  memberLabel->setText(model.memberInfo->nickname());
  KVFamilyMemberIcon::setFamilyMemberIconImageViewMemberIconUrlMemberGender(iconImageView, model.memberInfo->photoUrl(),
                                                                            model.memberInfo->gender());
}

void KVFamilyTableCell::layoutSubviews() {
  KVMDTableViewCell::layoutSubviews();
  const Rect b = contentView()->bounds();
  const double side = iconImageView->bounds().size.width;
  // Centres the smaller add icon on the column of member photos: 16 + (44 - 24) / 2 = 26, so both
  // kinds have their middle at x = 38. The text starts at 76 in both, 16 past the photo's right
  // edge at 60.
  const double left = itemType_ == KVFamilyCellModel::kItemTypeMember ? kSide : kSide + (kIconSide - side) / 2;
  iconImageView->setFrame(Rect::make(left, (b.size.height - side) / 2, side, side));
  memberLabel->setFrame(Rect::make(kTextLeft, 0, b.size.width - kTextLeft - kSide, b.size.height));
}

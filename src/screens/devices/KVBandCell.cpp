/*
 * Builds a settings row in one of four shapes and keeps its look in step with a row model.
 * layout() creates a shape's views and tags them with identifiers, and build() looks those
 * identifiers up again to fill the outlets. An outlet whose view the shape lacks is null, so the
 * later code asks which outlets exist instead of which shape it has. configureWithModel() writes
 * the texts and the icon and ends in setEnabledWithModel(), which sets colours and highlight and
 * can also be called alone when just the enabled state changes.
 */
#include "screens/devices/KVBandCell.h"

#include <algorithm>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Switch.h"
#include "screens/devices/detail/Looks.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::outlet;
using platform::ui::Rect;
namespace looks = screens::devices::detail;
using screens::devices::detail::imageNamed;

namespace {

constexpr double kLeft = 16;
constexpr double kIconSide = 24;
constexpr double kRight = 16;
constexpr double kArrowSide = 16;
constexpr double kGap = 8;

// Decides how far layout() goes: unbind stops after a centred title, none stops after the detail,
// and arrow and toggle go on to the icon and their own control at the right.
enum class Accessory { arrow, toggle, none, unbind };

std::shared_ptr<platform::ui::View> layout(Accessory accessory) {
  auto content = platform::ui::View::create();
  auto name = platform::ui::Label::create();
  name->setAccessibilityIdentifier(KVBandCell::kNameId);
  name->setFont(KVAppFonts::systemFontOfSize(16));
  content->addSubview(name);
  if (accessory == Accessory::unbind) {
    name->setTextAlignment(platform::ui::TextAlignment::center);
    return content;
  }
  auto detail = platform::ui::Label::create();
  detail->setAccessibilityIdentifier(KVBandCell::kDetailId);
  detail->setTextAlignment(platform::ui::TextAlignment::right);
  content->addSubview(detail);
  // Returning here leaves the text-only shape without an icon view, so an icon name in its model
  // has nowhere to show.
  if (accessory == Accessory::none) return content;
  auto icon = platform::ui::ImageView::create();
  icon->setAccessibilityIdentifier(KVBandCell::kIconId);
  icon->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  content->addSubview(icon);
  if (accessory == Accessory::arrow) {
    auto arrow = platform::ui::ImageView::create();
    arrow->setAccessibilityIdentifier(KVBandCell::kArrowId);
    arrow->setContentMode(platform::ui::ContentsGravity::center);
    arrow->setImage(imageNamed("public_arrow_right"));
    content->addSubview(arrow);
  } else {
    auto toggle = platform::ui::Switch::create();
    toggle->setAccessibilityIdentifier(KVBandCell::kSwitchId);
    content->addSubview(toggle);
  }
  return content;
}

}  // namespace

std::shared_ptr<platform::ui::View> KVBandCell::buildArrowLayout() { return layout(Accessory::arrow); }
std::shared_ptr<platform::ui::View> KVBandCell::buildSwitchLayout() { return layout(Accessory::toggle); }
std::shared_ptr<platform::ui::View> KVBandCell::buildTextOnlyLayout() { return layout(Accessory::none); }
std::shared_ptr<platform::ui::View> KVBandCell::buildUnbindLayout() { return layout(Accessory::unbind); }

void KVBandCell::build() {
  KVMDTableViewCell::build();
  auto content = looks::addCellContent(*this, reuseIdentifier(), [] { return layout(Accessory::arrow); });
  imageViewIcon = outlet<platform::ui::ImageView>(content, kIconId);
  imageViewArrow = outlet<platform::ui::ImageView>(content, kArrowId);
  labelItemName = outlet<platform::ui::Label>(content, kNameId);
  labelItemDetailName = outlet<platform::ui::Label>(content, kDetailId);
  uiSwitch = outlet<platform::ui::Switch>(content, kSwitchId);
  // Rows only showing values take no highlight in their layout.
  if (reuseIdentifier() == KVBandCellModel::kTextOnlyLayout) {
    setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
  }
  // Read after the text-only override above, so that those rows remember "none".
  // setEnabledWithModel() overwrites the cell's current style, and without this copy a row
  // disabled once could not get its highlight back.
  layoutSelectionStyle_ = selectionStyle();
}

void KVBandCell::layoutSubviews() {
  KVMDTableViewCell::layoutSubviews();
  const Rect b = looks::fitCellContent(*this);
  const double w = b.size.width, h = b.size.height;
  // Without a detail label this is the unbind shape: the title gets the whole width less both
  // margins, 288 of 320 points, and its centred text does the rest.
  if (!labelItemDetailName) {
    if (labelItemName) labelItemName->setFrame(Rect::make(kLeft, 0, w - 2 * kLeft, h));
    return;
  }
  // The right edge of the free space, moved left past each control that exists. In a row 320 wide
  // it starts at 304; an arrow takes 288 to 304 and leaves the edge at 280.
  double right = w - kRight;
  if (imageViewArrow) {
    imageViewArrow->setFrame(Rect::make(right - kArrowSide, (h - kArrowSide) / 2, kArrowSide, kArrowSide));
    right -= kArrowSide + kGap;
  }
  if (uiSwitch) {
    // The switch keeps its own size and is merely centred vertically, so its width has to be read
    // here before the edge can move past it.
    const platform::ui::Size size = uiSwitch->bounds().size;
    uiSwitch->setFrame(Rect::make(right - size.width, (h - size.height) / 2, size.width, size.height));
    right -= size.width + kGap;
  }
  double left = kLeft;
  if (imageViewIcon) {
    imageViewIcon->setFrame(Rect::make(kLeft, (h - kIconSide) / 2, kIconSide, kIconSide));
    // With an icon the title starts at 16 + 24 + 8 + 4 = 52, without one at 16.
    left += kIconSide + kGap + 4;
  }
  // The title is served first, up to the whole free space, and the detail gets what remains.
  // Between 52 and 280 a title 100 wide ends at 152 and leaves the detail 160 to 280. A title
  // filling all 228 points would leave the detail -8, which the max below turns into 0.
  const double nameWidth = labelItemName ? std::min(labelItemName->sizeThatFits({0, 0}).width, right - left) : 0;
  if (labelItemName) labelItemName->setFrame(Rect::make(left, 0, nameWidth, h));
  const double detailLeft = left + nameWidth + kGap;
  labelItemDetailName->setFrame(Rect::make(detailLeft, 0, std::max(0.0, right - detailLeft), h));
}

void KVBandCell::configureWithModel(const KVBandCellModelFactory::Row& model) {
  // A null row leaves the cell showing what it showed before.
  if (!model) return;
  if (labelItemName) labelItemName->setText(model->itemName);
  if (labelItemDetailName) {
    // A missing detail is written as empty text, because a reused cell may still hold the detail
    // of the row it showed last.
    labelItemDetailName->setText(model->itemDetailName.value_or(""));
    labelItemDetailName->setFont(
        KVAppFonts::systemFontOfSize(model->itemType == KVBandCellModel::kItemMacAddress ? 15 : 16));
  }
  if (imageViewIcon) imageViewIcon->setImage(imageNamed(model->iconName));
  setEnabledWithModel(*model);
  // The detail's position depends on the title's width, so new texts need a new layout pass.
  setNeedsLayout();
}

void KVBandCell::setEnabledWithModel(const KVBandCellModel& model) {
  using Style = platform::ui::TableViewCellSelectionStyle;
  const bool enabled = model.isEnabled();
  if (imageViewArrow) imageViewArrow->setAlpha(enabled ? 1 : kDisabledArrowAlpha);
  if (labelItemName) {
    labelItemName->setTextColor(enabled ? KVAppColor::kvDarkTextColor() : KVAppColor::kvDisabledLightGrayTextColor());
  }
  if (labelItemDetailName) {
    labelItemDetailName->setTextColor(enabled ? KVAppColor::kvLightGrayTextColor()
                                              : KVAppColor::kvDisabledLightGrayTextColor());
  }
  // Disabled is tested first, so that it also takes the highlight from the find row, which would
  // otherwise have the standard one. Enabled version and address rows have none whatever their
  // layout says.
  if (!enabled) {
    setSelectionStyle(Style::none);
  } else if (model.itemType == KVBandCellModel::kItemFindBand) {
    setSelectionStyle(Style::standard);
  } else if (model.itemType == KVBandCellModel::kItemFirmwareVersion ||
             model.itemType == KVBandCellModel::kItemMacAddress) {
    setSelectionStyle(Style::none);
  } else {
    setSelectionStyle(layoutSelectionStyle_);
  }
}

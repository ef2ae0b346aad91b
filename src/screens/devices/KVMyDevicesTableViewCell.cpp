/*
 * Draws a my-devices row in one of three variants: with an arrow, with a switch, or short without
 * a detail text. The reuse identifier carries the variant; build reads it, takes the matching
 * content from the nib and looks up the subviews. Those the variant lacks stay null, and the later
 * methods use these nulls to decide what to place or fill. configureWithModelEnable then sets
 * texts, pictures and look, and asks for a layout, since the positions depend on the texts.
 */
#include "screens/devices/KVMyDevicesTableViewCell.h"

#include <algorithm>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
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

// Indexed by AccessoryType, so the order must stay arrow, switch, short.
constexpr const char* kVariantIds[] = {"myDevicesCell.arrowRow", "myDevicesCell.switchRow", "myDevicesCell.shortRow"};
constexpr double kIconLeft = 16;
constexpr double kIconSide = 40;
constexpr double kShortIconSide = 28;
constexpr double kTextLeft = 72;
constexpr double kRight = 16;
constexpr double kArrowSide = 16;
constexpr double kBatteryWidth = 24;
constexpr double kBatteryHeight = 12;
constexpr double kNameHeight = 22;
constexpr double kTextGap = 4;
constexpr double kDetailLineHeight = 16;

// Builds one variant without frames; layoutSubviews places the parts. The arrow row gets detail,
// battery and arrow, the switch row detail and switch, the short row just the arrow beside icon
// and name.
std::shared_ptr<platform::ui::View> variant(size_t kind) {
  auto row = platform::ui::View::create();
  row->setAccessibilityIdentifier(kVariantIds[kind]);
  auto icon = platform::ui::ImageView::create();
  icon->setAccessibilityIdentifier(KVMyDevicesTableViewCell::kIconId);
  icon->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  row->addSubview(icon);
  auto name = platform::ui::Label::create();
  name->setAccessibilityIdentifier(KVMyDevicesTableViewCell::kNameId);
  name->setFont(KVAppFonts::systemFontOfSize(16));
  row->addSubview(name);
  if (kind != KVMyDevicesCellModel::kAccessoryShort) {
    auto detail = platform::ui::Label::create();
    detail->setAccessibilityIdentifier(KVMyDevicesTableViewCell::kDetailId);
    detail->setFont(KVAppFonts::systemFontOfSize(13));
    detail->setNumberOfLines(2);
    row->addSubview(detail);
  }
  if (kind == KVMyDevicesCellModel::kAccessorySwitch) {
    auto toggle = platform::ui::Switch::create();
    toggle->setAccessibilityIdentifier(KVMyDevicesTableViewCell::kSwitchId);
    row->addSubview(toggle);
    return row;
  }
  if (kind == KVMyDevicesCellModel::kAccessoryArrow) {
    auto battery = platform::ui::ImageView::create();
    battery->setAccessibilityIdentifier(KVMyDevicesTableViewCell::kBatteryId);
    battery->setContentMode(platform::ui::ContentsGravity::resizeAspect);
    row->addSubview(battery);
  }
  auto arrow = platform::ui::ImageView::create();
  arrow->setAccessibilityIdentifier(KVMyDevicesTableViewCell::kArrowId);
  arrow->setContentMode(platform::ui::ContentsGravity::center);
  arrow->setImage(imageNamed("public_arrow_right"));
  row->addSubview(arrow);
  return row;
}

// Inverts reuseIdentifierForAccessoryType by trying each kind, so the identifier format lives in
// one place. An unknown identifier gives the arrow row.
size_t variantOf(const std::string& reuseIdentifier) {
  for (size_t kind = 0; kind < std::size(kVariantIds); ++kind) {
    if (reuseIdentifier == KVMyDevicesTableViewCell::reuseIdentifierForAccessoryType(static_cast<int64_t>(kind))) {
      return kind;
    }
  }
  return KVMyDevicesCellModel::kAccessoryArrow;
}

}  // namespace

std::shared_ptr<platform::ui::View> KVMyDevicesTableViewCell::buildLayout() {
  auto file = platform::ui::View::create();
  for (size_t kind = 0; kind < std::size(kVariantIds); ++kind) file->addSubview(variant(kind));
  return file;
}

std::string KVMyDevicesTableViewCell::reuseIdentifierForAccessoryType(int64_t accessoryType) {
  // Types outside 0 to 2 fall back to the arrow row: 7 gives the same identifier as 0. A further
  // variant needs this limit raised together with a new entry in kVariantIds.
  const int64_t kind = accessoryType >= 0 && accessoryType < 3 ? accessoryType : 0;
  return std::string(kNibName) + "." + std::to_string(kind);
}

void KVMyDevicesTableViewCell::build() {
  KVMDTableViewCell::build();
  const size_t kind = variantOf(reuseIdentifier());
  std::shared_ptr<platform::ui::View> content;
  if (auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName); loaded.ok()) {
    content = outlet<platform::ui::View>(*loaded, kVariantIds[kind]);
  }
  // Builds the row in code if the nib does not load or lacks this variant, so the lookups below
  // have a content to search.
  if (!content) content = variant(kind);
  // The loaded row still sits in the nib's root view with the other variants and has to leave it
  // before it joins the cell; `content` keeps it alive in between.
  content->removeFromSuperview();
  contentView()->addSubview(content);
  imageViewIcon = outlet<platform::ui::ImageView>(content, kIconId);
  imageViewArrow = outlet<platform::ui::ImageView>(content, kArrowId);
  imageViewBattery = outlet<platform::ui::ImageView>(content, kBatteryId);
  switchReminder = outlet<platform::ui::Switch>(content, kSwitchId);
  labelItemName = outlet<platform::ui::Label>(content, kNameId);
  labelItemDetailName = outlet<platform::ui::Label>(content, kDetailId);
}

void KVMyDevicesTableViewCell::layoutSubviews() {
  KVMDTableViewCell::layoutSubviews();
  const Rect b = looks::fitCellContent(*this);
  const double w = b.size.width, h = b.size.height;
  // A missing detail label marks the short row, which has the smaller icon and a single centred
  // name.
  const double iconSide = labelItemDetailName ? kIconSide : kShortIconSide;
  if (imageViewIcon) imageViewIcon->setFrame(Rect::make(kIconLeft, (h - iconSide) / 2, iconSide, iconSide));
  // `right` moves left past each accessory and ends as the limit for the text. At width 375 it
  // starts at 359; an arrow takes 343 to 359 and leaves 335, so text from 72 is 263 wide.
  double right = w - kRight;
  if (imageViewArrow) {
    imageViewArrow->setFrame(Rect::make(right - kArrowSide, (h - kArrowSide) / 2, kArrowSide, kArrowSide));
    right -= kArrowSide + 8;
  }
  if (switchReminder) {
    const platform::ui::Size size = switchReminder->bounds().size;
    switchReminder->setFrame(Rect::make(right - size.width, (h - size.height) / 2, size.width, size.height));
    right -= size.width + 8;
  }
  const double textLeft = labelItemDetailName ? kTextLeft : kIconLeft + iconSide + 16;
  // Kept at 0 or more, as a very narrow cell could put the accessory left of the text's start.
  const double textWidth = std::max(0.0, right - textLeft);
  if (!labelItemDetailName) {
    if (labelItemName) labelItemName->setFrame(Rect::make(textLeft, 0, textWidth, h));
    // Returning here also means that the code below can use the detail label without a null check.
    return;
  }
  // The name with the battery picture after it, over the detail (two lines
  // at most on narrow phones), the pair centred in the row.
  const double nameWidth = labelItemName ? std::min(labelItemName->sizeThatFits({0, 0}).width, textWidth) : 0;
  // In an 80-point row with a one-line detail of 16, top is (80 - 22 - 4 - 16) / 2 = 19 and the
  // detail starts at 45. With a name 120 wide, the battery goes to x = 200, y = 24, centred on the
  // name's line.
  const double detailHeight = std::min(labelItemDetailName->sizeThatFits({textWidth, 0}).height, 2 * kDetailLineHeight);
  const double top = (h - kNameHeight - kTextGap - detailHeight) / 2;
  if (labelItemName) labelItemName->setFrame(Rect::make(textLeft, top, nameWidth, kNameHeight));
  if (imageViewBattery) {
    imageViewBattery->setFrame(
        Rect::make(textLeft + nameWidth + 8, top + (kNameHeight - kBatteryHeight) / 2, kBatteryWidth, kBatteryHeight));
  }
  labelItemDetailName->setFrame(Rect::make(textLeft, top + kNameHeight + kTextGap, textWidth, detailHeight));
}

void KVMyDevicesTableViewCell::configureWithModelEnable(const KVMyDevicesCellModelFactory::Row& model, bool enabled) {
  model_ = model;
  // A null model is remembered, but the views keep what they showed before.
  if (!model) return;
  setEnabledAnimated(enabled, false);
  updateBatteryImageViewWithNameEnable(model->batteryImageName, enabled);
  if (imageViewIcon) imageViewIcon->setImage(imageNamed(model->iconName));
  if (labelItemName) labelItemName->setText(model->itemName);
  // Sets an empty text when there is no detail, so a reused cell does not keep the former row's.
  if (labelItemDetailName) labelItemDetailName->setText(model->itemDetailName.value_or(""));
  setNeedsLayout();
}

// `animated` has no effect. Views the variant lacks are passed as null. The battery picture is not
// among them, so a caller that changes the enabled look alone must also call
// updateBatteryImageViewWithNameEnable.
void KVMyDevicesTableViewCell::setEnabledAnimated(bool enabled, bool /*animated*/) {
  screens::devices::detail::applyReminderRowLook(*this, enabled, labelItemName.get(), labelItemDetailName.get(),
                                                 {imageViewArrow.get(), imageViewIcon.get(), switchReminder.get()});
}

void KVMyDevicesTableViewCell::updateBatteryImageViewWithNameEnable(const std::optional<std::string>& name,
                                                                    bool enabled) {
  if (!imageViewBattery) return;
  // Without a name the image is cleared, or a reused cell would still show another device's
  // battery.
  imageViewBattery->setImage(name ? imageNamed(*name) : nullptr);
  imageViewBattery->setAlpha(enabled ? 1 : kDisabledAlpha);
}

/*
 * Builds, loads and fills the rows that describe a scale, in a two-line layout with a merge state
 * at the right or a one-line layout with name and value side by side. The accessory type given to
 * the constructor fixes the layout, and with it whether labelMergeState exists. configureWithModel
 * writes the texts and then hands over to setEnabledWithModel, which greys the row unless
 * Bluetooth is on and a scale is connected. That state is read when a row is configured, so a
 * later change shows only once it is configured or enabled again.
 */
#include "screens/weight/KVScaleCell.h"

#include "base/Localization.h"
#include "ble/core/BLEHospital.h"
#include "foundation/KVLogger.h"
#include "platform/Preferences.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "scalecontrol/KVScaleWeightLogic.h"
#include "screens/weight/detail/NibCells.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Rect;

namespace {
constexpr double kCellSide = 16;
constexpr double kArrowSide = 16;
constexpr double kStateWidth = 80;
constexpr double kDisconnectedArrowAlpha = 0.54;
}  // namespace

KVScaleCell::KVScaleCell(int64_t accessoryType)
    : KVMDTableViewCell(platform::ui::TableViewCellStyle::plain, kIdentifier), accessoryType_(accessoryType) {}

std::shared_ptr<platform::ui::View> KVScaleCell::buildLayout() {
  auto holder = platform::ui::View::create();
  // The position is what fromNib selects by: 0 is the state layout, 1 the detail layout.
  holder->addSubview(make<KVScaleCell>(KVScaleModel::kAccessoryTypeState));
  holder->addSubview(make<KVScaleCell>(KVScaleModel::kAccessoryTypeDetail));
  return holder;
}

std::shared_ptr<KVScaleCell> KVScaleCell::fromNib(int64_t accessoryType) {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  // The load error is logged and null returned, so the result has to be checked before use.
  if (!loaded.ok()) {
    KVERR(loaded.error().message);
    return nullptr;
  }
  return screens::weight::detail::takeCell<KVScaleCell>(*loaded.value(),
                                                        accessoryType == KVScaleModel::kAccessoryTypeState ? 0 : 1);
}

// The preference is read anew on every call and not kept, so a row picks up a changed switch the
// next time it is configured.
bool KVScaleCell::isMergeRecordWithinThirtySeconds() { return platform::Preferences::standard().boolForKey(kMergeKey); }

void KVScaleCell::build() {
  KVMDTableViewCell::build();
  setBackgroundColor(platform::ui::Color::white());
  labelItemName = platform::ui::Label::create();
  labelItemName->setAccessibilityIdentifier("labelItemName");
  labelItemName->setFont(KVAppFonts::systemFontOfSize(16));
  contentView()->addSubview(labelItemName);
  labelItemDetailName = platform::ui::Label::create();
  labelItemDetailName->setAccessibilityIdentifier("labelItemDetailName");
  contentView()->addSubview(labelItemDetailName);
  // Only this layout has the merge label; elsewhere the pointer stays null and has to be tested
  // before use.
  if (accessoryType_ == KVScaleModel::kAccessoryTypeState) {
    labelItemDetailName->setNumberOfLines(2);
    labelMergeState = platform::ui::Label::create();
    labelMergeState->setAccessibilityIdentifier("labelMergeState");
    labelMergeState->setFont(KVAppFonts::systemFontOfSize(15));
    labelMergeState->setTextAlignment(platform::ui::TextAlignment::right);
    contentView()->addSubview(labelMergeState);
  } else {
    labelItemDetailName->setTextAlignment(platform::ui::TextAlignment::right);
  }
  imageViewArrow = platform::ui::ImageView::create();
  imageViewArrow->setImage(
      platform::graphics::ImageCatalog::shared().named(kArrowImage, platform::ui::Screen::main().scale()));
  contentView()->addSubview(imageViewArrow);
}

void KVScaleCell::layoutSubviews() {
  KVMDTableViewCell::layoutSubviews();
  const Rect b = contentView()->bounds();
  const double w = b.size.width, h = b.size.height;
  imageViewArrow->setFrame(Rect::make(w - kCellSide - kArrowSide, (h - kArrowSide) / 2, kArrowSide, kArrowSide));
  // The right limit for text, 16 short of the arrow: at a width of 375 the arrow starts at 343 and
  // text ends at 327.
  const double right = w - 2 * kCellSide - kArrowSide;
  if (accessoryType_ == KVScaleModel::kAccessoryTypeState) {
    labelMergeState->setFrame(Rect::make(right - kStateWidth, 0, kStateWidth, h));
    // Leaves a 16-point gap before the state label: at 375 wide that label starts at 247, and the
    // texts are 327 - 80 - 32 = 215 wide, from 16 to 231. The detail text ends 8 above the bottom,
    // since 36 + (h - 44) = h - 8.
    const double textWidth = right - kStateWidth - 2 * kCellSide;
    labelItemName->setFrame(Rect::make(kCellSide, 12, textWidth, 24));
    labelItemDetailName->setFrame(Rect::make(kCellSide, 36, textWidth, h - 44));
  } else {
    // The device id's 16 digits need the most room.
    const double split = w * 0.4;
    // At 375 wide the split is at 150, giving the name 134 points and the value 177.
    labelItemName->setFrame(Rect::make(kCellSide, 0, split - kCellSide, h));
    labelItemDetailName->setFrame(Rect::make(split, 0, right - split, h));
  }
}

void KVScaleCell::configureWithModel(const KVScaleModel& model) {
  labelItemName->setText(model.itemName);
  labelItemDetailName->setText(model.itemDetailName);
  // The type tested here is the model's, while the label depends on the cell's own type, so both
  // are checked: a state model given to a detail cell skips this text.
  if (model.accessoryType == KVScaleModel::kAccessoryTypeState && labelMergeState) {
    labelMergeState->setText(
        base::localized(isMergeRecordWithinThirtySeconds() ? "scale_merge_switch_on" : "scale_merge_switch_off"));
  }
  // Set on every call, since a reused cell may still carry the other size from its previous row.
  labelItemDetailName->setFont(
      KVAppFonts::systemFontOfSize(model.itemType == KVScaleModel::kItemTypeMacAddress ? 15 : 16));
  setEnabledWithModel(model);
}

void KVScaleCell::setEnabledWithModel(const KVScaleModel& model) {
  // Both conditions are needed: with Bluetooth off the row is greyed even if the logic still
  // reports a connected scale.
  const bool connected =
      BLEHospital::defaultInstance()->blueToothHasOpened() && KVScaleWeightLogic::shareLogic()->isConnectedScale();
  const auto selection = platform::ui::TableViewCellSelectionStyle::none;
  if (connected) {
    imageViewArrow->setAlpha(1);
    labelItemName->setTextColor(KVAppColor::kvDarkTextColor());
    labelItemDetailName->setTextColor(KVAppColor::kvLightGrayTextColor());
    if (labelMergeState) labelMergeState->setTextColor(KVAppColor::kvLightGrayTextColor());
    // While connected, the merge row alone is given the standard selection style, and the range
    // from firmware to MAC address is given none. Item types outside both keep the style the cell
    // already had.
    if (model.itemType == KVScaleModel::kItemTypeMerge) {
      setSelectionStyle(platform::ui::TableViewCellSelectionStyle::standard);
    } else if (model.itemType >= KVScaleModel::kItemTypeFirmware &&
               model.itemType <= KVScaleModel::kItemTypeMacAddress) {
      setSelectionStyle(selection);
    }
    return;
  }
  // Everything the connected branch changes is set here too, so a reused cell can pass from one
  // look to the other. Here no row is selectable in style, the merge row included.
  imageViewArrow->setAlpha(kDisconnectedArrowAlpha);
  labelItemName->setTextColor(KVAppColor::kvDisabledLightGrayTextColor());
  labelItemDetailName->setTextColor(KVAppColor::kvDisabledLightGrayTextColor());
  if (labelMergeState) labelMergeState->setTextColor(KVAppColor::kvDisabledLightGrayTextColor());
  setSelectionStyle(selection);
}

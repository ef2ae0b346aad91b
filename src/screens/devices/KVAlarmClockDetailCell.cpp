/*
 * Builds, binds and lays out a table row in one of two shapes: a name with detail text and an
 * arrow, or a single centred name. build() creates the views under accessibility identifiers, then
 * looks them up by those identifiers to fill the outlets. The single-name shape leaves the other
 * outlets null, so layout and configuration test each outlet before use. A new model changes the
 * name's width, so configuring also asks for a new layout.
 */
#include "screens/devices/KVAlarmClockDetailCell.h"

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

constexpr double kSide = 16;
constexpr double kArrowSide = 16;
constexpr double kGap = 8;

// The identifier set here is the key by which build() finds the label again, so a label made with
// a different one would leave its outlet null.
std::shared_ptr<platform::ui::Label> label(const char* identifier, double size, const platform::ui::Color& color) {
  auto made = platform::ui::Label::create();
  made->setAccessibilityIdentifier(identifier);
  made->setFont(KVAppFonts::systemFontOfSize(size));
  made->setTextColor(color);
  return made;
}

}  // namespace

std::shared_ptr<platform::ui::View> KVAlarmClockDetailCell::buildLayout() {
  auto content = platform::ui::View::create();
  auto avatar = platform::ui::ImageView::create();
  avatar->setAccessibilityIdentifier(kAvatarId);
  avatar->setHidden(true);
  content->addSubview(avatar);
  content->addSubview(label(kNameId, 16, KVAppColor::kvDarkTextColor()));
  auto detail = label(kDetailId, 14, KVAppColor::kvLightGrayTextColor());
  detail->setTextAlignment(platform::ui::TextAlignment::right);
  content->addSubview(detail);
  auto arrow = platform::ui::ImageView::create();
  arrow->setAccessibilityIdentifier(kArrowId);
  arrow->setContentMode(platform::ui::ContentsGravity::center);
  arrow->setImage(imageNamed("public_arrow_right"));
  content->addSubview(arrow);
  auto toggle = platform::ui::Switch::create();
  toggle->setAccessibilityIdentifier(kSwitchId);
  toggle->setHidden(true);
  content->addSubview(toggle);
  return content;
}

// Adds no arrow, and layoutSubviews() recognises this shape by exactly that; an arrow added here
// would send the row down the full layout path.
std::shared_ptr<platform::ui::View> KVAlarmClockDetailCell::buildDeleteLayout() {
  auto content = platform::ui::View::create();
  auto name = label(kNameId, 16, KVAppColor::kvAppTintColor());
  name->setTextAlignment(platform::ui::TextAlignment::center);
  content->addSubview(name);
  return content;
}

void KVAlarmClockDetailCell::build() {
  KVMDTableViewCell::build();
  // The reuse identifier picks the shape: kDeleteNibName gives the centred name, and any other
  // identifier gives the full row.
  auto content = looks::addCellContent(*this, reuseIdentifier(), [this] {
    return reuseIdentifier() == kDeleteNibName ? buildDeleteLayout() : buildLayout();
  });
  imageViewAvatar = outlet<platform::ui::ImageView>(content, kAvatarId);
  imageViewArrow = outlet<platform::ui::ImageView>(content, kArrowId);
  labelItemName = outlet<platform::ui::Label>(content, kNameId);
  labelItemDetailName = outlet<platform::ui::Label>(content, kDetailId);
  uiSwitch = outlet<platform::ui::Switch>(content, kSwitchId);
}

void KVAlarmClockDetailCell::layoutSubviews() {
  KVMDTableViewCell::layoutSubviews();
  const Rect b = looks::fitCellContent(*this);
  const double w = b.size.width, h = b.size.height;
  if (!imageViewArrow) {
    // The delete row: its name across the row.
    if (labelItemName) labelItemName->setFrame(Rect::make(kSide, 0, std::max(0.0, w - 2 * kSide), h));
    return;
  }
  // Widths are worked out from the right edge inwards. In a row 375 wide the arrow starts at 375 -
  // 16 - 16 = 343, and the name may take at most (343 - 8 - 16) * 0.6 = 191.4.
  const double arrowLeft = w - kSide - kArrowSide;
  imageViewArrow->setFrame(Rect::make(arrowLeft, (h - kArrowSide) / 2, kArrowSide, kArrowSide));
  // Stays 0 when there is no name label, which lets the detail start at 24.
  double nameWidth = 0;
  if (labelItemName) {
    // The name as wide as it needs, leaving the detail at least 40 % of the row.
    nameWidth = std::min(labelItemName->sizeThatFits({0, 0}).width, std::max(0.0, arrowLeft - kGap - kSide) * 0.6);
    labelItemName->setFrame(Rect::make(kSide, 0, nameWidth, h));
  }
  if (labelItemDetailName) {
    // The detail gets what the name leaves: with a name of 100 in a row of 375 it runs from 124 to
    // 335, so 211 wide. The clamp below keeps a very narrow row from producing a negative width.
    const double left = kSide + nameWidth + kGap;
    labelItemDetailName->setFrame(Rect::make(left, 0, std::max(0.0, arrowLeft - kGap - left), h));
  }
  if (uiSwitch) {
    // The switch keeps its own size and is only positioned: one of 50 by 30 in a 375 by 50 row
    // lands at x 309, y 10. It shares the right edge with the arrow, and buildLayout() creates it
    // hidden.
    const platform::ui::Size size = uiSwitch->bounds().size;
    uiSwitch->setFrame(Rect::make(w - kSide - size.width, (h - size.height) / 2, size.width, size.height));
  }
}

void KVAlarmClockDetailCell::configureWithModel(const KVAlarmClockDetailCellModelFactory::Row& model) {
  model_ = model;
  // A null model is remembered, but the labels keep the text they had.
  if (!model) return;
  if (labelItemName) labelItemName->setText(model->itemName);
  if (labelItemDetailName) labelItemDetailName->setText(model->itemDetailName);
  setNeedsLayout();
}

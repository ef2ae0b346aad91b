/*
 * Builds a row from its layout and passes the switch's value changes on to whoever set
 * onSwitchChanged. build must run first, as it adds the content and looks up the two views by
 * identifier; layoutSubviews then places them, switch first, since the label gets the width that
 * is left. The row keeps no setting of its own.
 */
#include "screens/devices/KVPhoneReminderCell.h"

#include <algorithm>

#include "platform/ui/Label.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Switch.h"
#include "screens/devices/detail/Looks.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::outlet;
using platform::ui::Rect;
namespace looks = screens::devices::detail;

namespace {

constexpr double kSide = 16;

}  // namespace

std::shared_ptr<platform::ui::View> KVPhoneReminderCell::buildLayout() {
  auto content = platform::ui::View::create();
  auto label = platform::ui::Label::create();
  label->setAccessibilityIdentifier(kLabelId);
  label->setFont(KVAppFonts::systemFontOfSize(16));
  label->setTextColor(KVAppColor::kvDarkTextColor());
  content->addSubview(label);
  auto toggle = platform::ui::Switch::create();
  toggle->setAccessibilityIdentifier(kSwitchId);
  content->addSubview(toggle);
  return content;
}

void KVPhoneReminderCell::build() {
  KVMDTableViewCell::build();
  auto content = looks::addCellContent(*this, kNibName, buildLayout);
  reminderSwitch = outlet<platform::ui::Switch>(content, kSwitchId);
  callNotificationLabel = outlet<platform::ui::Label>(content, kLabelId);
  if (!reminderSwitch) return;
  // The cell owns the switch and the switch keeps this action, so a strong capture would keep both
  // alive for good.
  std::weak_ptr<KVPhoneReminderCell> weak = weakSelfAs<KVPhoneReminderCell>();
  reminderSwitch->addAction(
      [weak](platform::ui::Control& sender) {
        auto cell = weak.lock();
        auto* toggle = dynamic_cast<platform::ui::Switch*>(&sender);
        if (cell && toggle && cell->onSwitchChanged) cell->onSwitchChanged(*toggle);
      },
      platform::ui::kValueChanged);
}

void KVPhoneReminderCell::layoutSubviews() {
  KVMDTableViewCell::layoutSubviews();
  const Rect b = looks::fitCellContent(*this);
  const double w = b.size.width, h = b.size.height;
  double right = w - kSide;
  if (reminderSwitch) {
    const platform::ui::Size size = reminderSwitch->bounds().size;
    right = w - kSide - size.width;
    reminderSwitch->setFrame(Rect::make(right, (h - size.height) / 2, size.width, size.height));
  }
  // In a row 320 wide with a switch 51 wide, right is 253 and the label 221, so it ends at 237, 16
  // before the switch.
  if (callNotificationLabel) callNotificationLabel->setFrame(Rect::make(kSide, 0, std::max(0.0, right - 2 * kSide), h));
}

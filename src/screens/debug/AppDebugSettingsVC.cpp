/*
 * Builds the debug settings screen in code and ties its one switch to the common info's bind-debug
 * flag. loadView creates the switch, viewDidLoad copies a set flag into it, and each value change
 * goes back through appOpenBindDebug.
 */
#include "screens/debug/AppDebugSettingsVC.h"

#include "foundation/KVAppCommonInfo.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Switch.h"

using platform::ui::Rect;

void AppDebugSettingsVC::loadView() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(platform::ui::Color::white());
  // On a 375-point width the label spans 16 to 291 and the switch starts at 308, so the two never
  // overlap.
  auto label = platform::ui::Label::create(Rect::make(16, 100, screen.size.width - 100, 31));
  label->setText("Band bind debug");
  root->addSubview(label);
  bindSwitch = platform::ui::Switch::create(Rect::make(screen.size.width - 16 - 51, 100, 51, 31));
  bindSwitch->setAccessibilityIdentifier(kBindSwitchId);
  // The controller owns the switch and the switch owns this action, so a strong capture would keep
  // both alive forever.
  auto weak = weakSelfAs<AppDebugSettingsVC>();
  bindSwitch->addAction(
      [weak](platform::ui::Control&) {
        if (auto self = weak.lock()) self->appOpenBindDebug();
      },
      platform::ui::kValueChanged);
  root->addSubview(bindSwitch);
  setView(root);
}

void AppDebugSettingsVC::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  if (KVAppCommonInfo::defaultAppCommonInfo()->appDebugBindInfo()) bindSwitch->setOn(true, true);
}

void AppDebugSettingsVC::appOpenBindDebug() {
  KVAppCommonInfo::defaultAppCommonInfo()->setAppDebugBindInfo(bindSwitch->isOn());
}

#pragma once

#include <memory>

#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Switch;
}

// The debug menu's settings: one switch for the band-bind debug alerts,
// which lasts until the common info is loaded again. Main thread only.
class AppDebugSettingsVC : public KVBaseViewController {
 public:
  UI_CONTROLLER_CLASS(AppDebugSettingsVC, KVBaseViewController)
  static constexpr const char* kBindSwitchId = "debug.bindSwitch";

  std::shared_ptr<platform::ui::Switch> bindSwitch;

  void loadView() override;
  void viewDidLoad() override;
  void appOpenBindDebug();
};

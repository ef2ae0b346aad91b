#pragma once

#include <memory>

#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Button;
class TextField;
}  // namespace platform::ui

// The debug menu's test-host screen: the typed host is stored in the common
// info (with a trailing "/") and saved; an alert asks for a restart. No host
// lookup reads the test host. Main thread only.
class AppDebugChangeTestServerVC : public KVBaseViewController {
 public:
  UI_CONTROLLER_CLASS(AppDebugChangeTestServerVC, KVBaseViewController)
  static constexpr const char* kHostFieldId = "debug.hostTextField";
  static constexpr const char* kUseButtonId = "debug.useTestServer";

  std::shared_ptr<platform::ui::TextField> hostTextField;
  std::shared_ptr<platform::ui::Button> useButton;

  void loadView() override;
  void useTestServer();
};

#pragma once

#include "platform/ui/StatusBar.h"

// The application's status bar, changed only when it differs from what it is.
class KVAppStatusbar {
 public:
  static void setBarStyleWithAnimation(platform::ui::StatusBarStyle style, bool animated);
  // Hides it with the animation when it is shown.
  static void setBarHiddenWithAnimation(platform::ui::StatusBarAnimation animation);
  // Shows it with the animation when it is hidden.
  static void setBarShowWithAnimation(platform::ui::StatusBarAnimation animation);
};

/*
 * Each call reads the shared application's current status bar value and writes only on a
 * difference, so repeating a call starts no further animation. The class holds no state of its
 * own.
 */
#include "ui/navigation/KVAppStatusbar.h"

#include "platform/ui/Application.h"

using platform::ui::Application;

void KVAppStatusbar::setBarStyleWithAnimation(platform::ui::StatusBarStyle style, bool animated) {
  auto& app = Application::sharedApplication();
  if (app.statusBarStyle() != style) app.setStatusBarStyle(style, animated);
}

void KVAppStatusbar::setBarHiddenWithAnimation(platform::ui::StatusBarAnimation animation) {
  auto& app = Application::sharedApplication();
  // When the bar is already hidden, the animation argument has no effect.
  if (!app.isStatusBarHidden()) app.setStatusBarHidden(true, animation);
}

void KVAppStatusbar::setBarShowWithAnimation(platform::ui::StatusBarAnimation animation) {
  auto& app = Application::sharedApplication();
  if (app.isStatusBarHidden()) app.setStatusBarHidden(false, animation);
}

/*
 * Loads a storyboard's first controller and presents it over the key window's root. The storyboard
 * is resolved before the window is looked up, so when both fail the caller gets the storyboard's
 * error.
 */
#include "ui/navigation/Presenting.h"

#include "platform/ui/NibRegistry.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

base::Status presentStoryboardOverKeyWindow(const std::string& name) {
  auto controller = platform::ui::NibRegistry::shared().instantiateInitialViewController(name);
  if (!controller.ok()) return controller.error();
  auto window = platform::ui::Window::keyWindow();
  auto root = window ? window->rootViewController() : nullptr;
  if (!root) return base::Error{"ui.presenting", 1, "no window root to present \"" + name + "\" over"};
  root->presentViewController(controller.value(), true);
  return {};
}

}  // namespace ui

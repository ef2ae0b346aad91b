#pragma once

#include <memory>
#include <utility>

#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "ui/navigation/KVNavigationController.h"

namespace demo {

// A window of a step's own screens, key while the step runs: a navigation
// controller on a blank root, the screen pushed over it. Main queue.
struct StepWindow {
  std::shared_ptr<platform::ui::Window> window, former;
  std::shared_ptr<platform::ui::NavigationController> navigation;

  void open(std::shared_ptr<platform::ui::ViewController> screen = nullptr, bool barHidden = false) {
    former = platform::ui::Window::keyWindow();
    window = platform::ui::Window::create();
    navigation = platform::ui::NavigationController::withRootViewController<KVNavigationController>(
        platform::ui::ViewController::create());
    if (barHidden) navigation->setNavigationBarHidden(true);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    if (screen) navigation->pushViewController(std::move(screen), false);
  }
  void close() {
    navigation.reset();
    if (window) window->setRootViewController(nullptr);
    window.reset();
    if (former) former->makeKeyAndVisible();
  }
};

}  // namespace demo

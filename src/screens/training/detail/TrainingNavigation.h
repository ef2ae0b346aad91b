#pragma once

#include <functional>
#include <memory>
#include <string>

#include "foundation/KVLogger.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ViewController.h"
#include "ui/navigation/OpenScreen.h"

namespace screens::training::detail {

// Makes the class by name, lets `configure` set what it is given when it
// takes `Input`, and pushes it animated on `from`'s navigation stack. An
// unknown class is a log line and nothing shown.
template <class Input>
std::shared_ptr<platform::ui::ViewController> pushScreen(platform::ui::ViewController& from,
                                                         const std::string& className,
                                                         const std::function<void(Input&)>& configure,
                                                         bool hidesBottomBar = false) {
  auto screen = ui::makeScreen<Input>(className, "training", [&](Input& input) {
    if (configure) configure(input);
  });
  if (!screen) return nullptr;
  if (hidesBottomBar) screen->hidesBottomBarWhenPushed = true;
  if (auto navigation = from.navigationController()) navigation->pushViewController(screen, true);
  return screen;
}

// A screen that is given nothing.
inline std::shared_ptr<platform::ui::ViewController> pushScreen(platform::ui::ViewController& from,
                                                                const std::string& className,
                                                                bool hidesBottomBar = false) {
  return pushScreen<platform::ui::ViewController>(from, className, {}, hidesBottomBar);
}

}  // namespace screens::training::detail

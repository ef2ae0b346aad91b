#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/Format.h"
#include "foundation/KVLogger.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ViewController.h"
#include "screens/training/KVTrainingScreenInputs.h"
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

// The page of one training, given the decimal text of its identifier (or
// the identifier text the opener holds).
inline void openTrainingDetail(platform::ui::ViewController& from, const std::string& trainingId,
                               bool hidesBottomBar = false) {
  pushScreen<KVTrainingDetailScreen>(
      from, KVTrainingDetailScreen::kClassName,
      [&trainingId](KVTrainingDetailScreen& detail) { detail.setTrainingID(trainingId); }, hidesBottomBar);
}
inline void openTrainingDetail(platform::ui::ViewController& from, int64_t trainingId) {
  openTrainingDetail(from, base::stringWithFormat("%lld", static_cast<long long>(trainingId)));
}

// Takes `from` off its navigation stack, animated (the back buttons).
inline void popBack(platform::ui::ViewController& from) {
  if (auto navigation = from.navigationController()) navigation->popViewControllerAnimated(true);
}

}  // namespace screens::training::detail

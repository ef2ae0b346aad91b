#include <memory>
#include <string>

#include "cloud/network/KVNetworkCommon.h"
#include "platform/ui/Window.h"
#include "screens/debug/DebugScreens.h"
#include "screens/debug/KVLaboratoryChangeAPIEnvViewController.h"
#include "screens/debug/KVLaboratoryViewController.h"
#include "screens/debug/KVTestBandSensorDataVC.h"
#include "ui/Gallery.h"
#include "ui/KVNavigationController.h"

namespace debugscreens {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;

// Puts `screen` at the root of a navigation stack in the window.
std::shared_ptr<void> showInNavigation(const WindowPtr& window, std::shared_ptr<platform::ui::ViewController> screen) {
  auto navigation = platform::ui::NavigationController::withRootViewController<KVNavigationController>(screen);
  window->setRootViewController(navigation);
  return navigation;
}

ui::GalleryEntry laboratoryEntry() {
  ui::GalleryEntry entry;
  entry.name = "laboratory-list";
  entry.build = [](const WindowPtr& window) {
    return showInNavigation(window,
                            KVLaboratoryViewController::create(KVLaboratoryDataSource::mergedModules({0, 2, 3, 4})));
  };
  return entry;
}

ui::GalleryEntry environmentEntry() {
  ui::GalleryEntry entry;
  entry.name = "laboratory-api-environment";
  entry.build = [](const WindowPtr& window) {
    KVNetworkCommon::setEnv(KVApiEnvironmentCustom);
    return showInNavigation(window, std::make_shared<KVLaboratoryChangeAPIEnvViewController>());
  };
  entry.tearDown = [] { KVNetworkCommon::setEnv(KVApiEnvironmentLive); };
  return entry;
}

ui::GalleryEntry sensorTestEntry() {
  ui::GalleryEntry entry;
  entry.name = "raw-sensor-test";
  entry.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    auto screen = std::make_shared<KVTestBandSensorDataVC>();
    window->setRootViewController(screen);
    // Enough lines that the first 500 characters have been shown.
    for (int i = 0; i < 60; ++i) {
      screen->addTextStr("(" + std::to_string(12 + i % 7) + "," + std::to_string(-980 + i % 5) + "," +
                         std::to_string(40 - i % 9) + ")");
    }
    return screen;
  };
  return entry;
}

}  // namespace

base::Status addDebugGalleryEntries(ui::Gallery& gallery) {
  for (auto make : {&laboratoryEntry, &environmentEntry, &sensorTestEntry}) {
    if (base::Status added = gallery.add(make()); !added.ok()) return added;
  }
  return {};
}

}  // namespace debugscreens

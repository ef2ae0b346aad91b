/*
 * Supplies the gallery with ready-made debug screens. Each maker function fills one entry whose
 * build callback puts a screen into the given window, and addDebugGalleryEntries hands the entries
 * over in a fixed order. The environment entry also changes process-wide network state, so it
 * carries a tearDown that undoes the change.
 */
#include <memory>
#include <string>

#include "cloud/network/KVNetworkCommon.h"
#include "platform/ui/Window.h"
#include "screens/debug/DebugScreens.h"
#include "screens/debug/KVLaboratoryChangeAPIEnvViewController.h"
#include "screens/debug/KVLaboratoryViewController.h"
#include "screens/debug/KVRealTimeLoggerViewController.h"
#include "screens/debug/KVTestBandSensorDataVC.h"
#include "ui/Gallery.h"

namespace screens::debug {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;

using ui::showInNavigation;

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
  // The environment the gallery's application runs on is given back after.
  auto previous = std::make_shared<int64_t>(KVApiEnvironmentLive);
  // build and tearDown share one heap value because the entry outlives this function. The
  // environment is switched before the screen is made, since the screen reads it on loading and
  // shows its URL fields only for the custom one.
  entry.build = [previous](const WindowPtr& window) {
    *previous = KVNetworkCommon::getEnv();
    KVNetworkCommon::setEnv(KVApiEnvironmentCustom);
    return showInNavigation(window, std::make_shared<KVLaboratoryChangeAPIEnvViewController>());
  };
  entry.tearDown = [previous] { KVNetworkCommon::setEnv(*previous); };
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
      // Each line has 12 characters, such as "(12,-980,40)", so 60 of them give 720, past the 500
      // wanted.
      screen->addTextStr("(" + std::to_string(12 + i % 7) + "," + std::to_string(-980 + i % 5) + "," +
                         std::to_string(40 - i % 9) + ")");
    }
    return screen;
  };
  return entry;
}

// The live log over the development world: the lines of the demo user's
// sign-in and the week's synchronisation.
ui::GalleryEntry liveLogEntry() {
  ui::GalleryEntry entry;
  entry.name = "laboratory-live-log-week";
  entry.screen = "laboratory-live-log";
  entry.state = "after the synchronised week";
  entry.opensOnDataWorld = true;
  entry.build = [](const WindowPtr& window) {
    return showInNavigation(window, std::make_shared<KVRealTimeLoggerViewController>());
  };
  return entry;
}

}  // namespace

base::Status addDebugGalleryEntries(ui::Gallery& gallery) {
  // A maker runs only when its turn comes; the first refusal ends the loop, and entries added
  // before it are not taken back here.
  for (auto make : {&laboratoryEntry, &environmentEntry, &sensorTestEntry, &liveLogEntry}) {
    if (base::Status added = gallery.add(make()); !added.ok()) return added;
  }
  return {};
}

}  // namespace screens::debug

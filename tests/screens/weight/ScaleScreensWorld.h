#pragma once

#include <functional>
#include <memory>

#include "WeightWorld.h"

namespace platform::ui {
class NavigationController;
class ViewController;
}  // namespace platform::ui

namespace weighttest {

// The scale's device page and removal screen on the signed-in world, the
// simulated scale in range and recorded as bound (so the screens' connection
// finds it once Bluetooth is on), its states and battery reaching the screens
// through the facade. The tear-down lets a connection the screens started end
// in this test.
class ScaleScreensWorld : public WeightWorld {
 protected:
  static constexpr const char* kScaleMac = "F01122334455";
  static constexpr const char* kScaleDeviceId = "F011220000334455";

  ScaleScreensWorld() : WeightWorld(SignedInOnly{}) {}
  void SetUp() override;
  void TearDown() override;

  // Bluetooth on (the world starts with it off, having no band) or off.
  void setBluetooth(bool on);
  bool runUntil(const std::function<bool()>& done, double seconds);
  // A scale state as the controller publishes it.
  void sendState(int64_t state);
  // `screen` pushed without animation over `below` (none: an empty root).
  void show(const std::shared_ptr<platform::ui::ViewController>& screen,
            const std::shared_ptr<platform::ui::ViewController>& below = nullptr);

  std::shared_ptr<platform::ui::NavigationController> navigation;
};

}  // namespace weighttest

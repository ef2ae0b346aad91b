#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class KVAlertView;

// Helpers the band screens' tests share. Main thread.
namespace devices::test {

// The band screens' interface files and classes, and the help page's, into
// registries that hold only the kit (a screen world without the development
// world).
void registerDevicesScreensAlone();
// Usage events are dropped until the analytics library started.
void startAnalytics();
// The usage events recorded from `from` on, as "<name> k=v ...".
std::vector<std::string> events(size_t from = 0);
// Runs the main queue in steps of 0.05 s of virtual time until `done`
// answers true or `seconds` passed; whether it did.
bool runUntil(const std::function<bool()>& done, double seconds = 120);
// The visible alert shown last (its own window); null when none shows.
std::shared_ptr<KVAlertView> shownAlert();
// Taps the button at `index` of the shown alert (0 cancel, 1 the other) and
// lets the alert fade out; false when none shows.
bool answerAlert(long index);

}  // namespace devices::test

#include "support/BandLogicWorld.h"
#include "support/ui/ScreenWorld.h"

namespace platform::ui {
class NavigationController;
class ViewController;
}  // namespace platform::ui

namespace devices::test {

// A band screen in a navigation stack of the screen world (kit and band
// screens registered, English strings) over the band stack with the
// simulated band bound and in range, not yet connected, and the loopback
// cloud. The tear-down takes the screen away, closes the progress indicator
// and alerts, and lets what they started end in this world.
class BandScreensTest : public tarlin::test::BandLogicWorld {
 protected:
  void SetUp() override;
  void TearDown() override;

  // `screen` pushed without animation over an empty root.
  void show(const std::shared_ptr<platform::ui::ViewController>& screen);
  // The progress indicator is over the window until its fade has ended.
  static bool hudShows();
  // Waits up to a minute for a band write's outcome to take the progress
  // indicator away.
  bool outcome();
  // The message of the alert shown, "" when none shows.
  static std::string alertMessage();
  // Taps through hit testing, then runs the main queue.
  void tap(const std::shared_ptr<platform::ui::View>& view);
  // From now on the band answers nothing: every write times out.
  void silenceBand();
  // Connects the band the screens will find connected.
  void connectBand() { connectFirst(); }

  tarlin::test::ScreenWorld world;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

}  // namespace devices::test

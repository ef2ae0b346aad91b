#pragma once

#include <memory>
#include <string>

#include "platform/ui/DeviceProfile.h"
#include "support/FixedMetricsMeasurer.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiQuery.h"
#include "support/ui/UiWorld.h"

namespace devworld {
class DataWorld;
}
namespace platform::ui {
class NavigationController;
class ViewController;
}  // namespace platform::ui

namespace tarlin::test {

// The world a screen test runs in: the UI world (virtual clock, a shown key
// window of the phone's size, preferences forgotten, string keys answering
// themselves), the registrations the composition root makes, a driver that
// touches through real hit testing and queries over the window. Main thread
// only; one at a time.
//
// With `signedInWeek` it opens on the development world: the composition root
// started on the loopback cloud (kit, stand-ins and every screen area
// registered), the demo user signed in with a complete profile, the band bound
// over a synchronised week, the scale with its weighings and a recorded run.
// Without it only the kit is registered; a test registers its own area.
class ScreenWorld {
 public:
  struct Options {
    platform::ui::DeviceProfile profile = platform::ui::DeviceProfile::phone4Point7Inch();
    // Layout arithmetic instead of the pinned fonts: see FixedMetricsMeasurer.
    bool fixedMetrics = false;
    bool signedInWeek = false;
    // With signedInWeek: the data world's band bound (else no band and no
    // scale), and running the older firmware the carried image upgrades.
    bool bandBound = true;
    bool olderFirmware = false;
  };

  ScreenWorld() : ScreenWorld(Options{}) {}
  explicit ScreenWorld(Options options);
  ~ScreenWorld();
  ScreenWorld(const ScreenWorld&) = delete;
  ScreenWorld& operator=(const ScreenWorld&) = delete;

  UiWorld& ui() { return ui_; }
  UiDriver& driver() { return driver_; }
  const std::shared_ptr<platform::ui::Window>& keyWindow() const { return ui_.keyWindow(); }
  // The development world; only with `signedInWeek` (a test failure otherwise).
  devworld::DataWorld& data() const;

  // The screen as the window's root, laid out.
  void setRoot(const std::shared_ptr<platform::ui::ViewController>& screen);
  // The screen pushed without animation onto the application's navigation
  // stack, whose root is an empty screen, as the window's root: a screen as
  // another one opens it (a back button included). The stack.
  std::shared_ptr<platform::ui::NavigationController> showInNavigation(
      const std::shared_ptr<platform::ui::ViewController>& screen);

  // Queries over the key window.
  UiQuery query() const { return UiQuery(keyWindow()); }
  // The one view of the key window with this accessibility identifier, as T;
  // none, several or another class fails the test and answers null.
  template <class T = platform::ui::View>
  std::shared_ptr<T> one(const std::string& identifier) const {
    return query().identifier(identifier).template one<T>();
  }

  // Taps the option `title` of the one action sheet shown over the key
  // window, then lets the sheet slide away; a test failure (false) when no
  // such sheet or option shows.
  bool chooseInActionSheet(const std::string& title);

  void settle() const { ui_.settle(); }
  void advance(double seconds) const { ui_.advance(seconds); }

 private:
  std::unique_ptr<ScopedFixedMetrics> fixedMetrics_;
  UiWorld ui_;
  UiDriver driver_;
  std::unique_ptr<devworld::DataWorld> data_;
};

}  // namespace tarlin::test

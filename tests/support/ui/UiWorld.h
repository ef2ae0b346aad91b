#pragma once

#include <memory>
#include <string>

#include "platform/Console.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/Window.h"

namespace platform::graphics {
class ImageCatalog;
class TextMeasurer;
}  // namespace platform::graphics

namespace tarlin::test {

// The world a screen test runs in, made fresh per test and undone at the
// end: the virtual clock of the test main, a device profile (the 4.7-inch
// phone unless given), a shown key window of the screen's size, preferences
// forgotten, string tables that answer every key with the key itself, a
// text measurer (the installed pinned-font one unless given) and the image
// catalog of the resources. Shared instances are reset by the test main
// after every test. Main thread only.
//
// The world watches the console: a constraint the layout engine cannot
// resolve fails the test (a screen that lays itself out wrongly on every
// frame). The other lines still reach standard error, at each settle,
// advance and at the end.
class UiWorld {
 public:
  explicit UiWorld(platform::ui::DeviceProfile profile = platform::ui::DeviceProfile::phone4Point7Inch(),
                   std::shared_ptr<const platform::graphics::TextMeasurer> measurer = nullptr);
  ~UiWorld();
  UiWorld(const UiWorld&) = delete;
  UiWorld& operator=(const UiWorld&) = delete;

  const std::shared_ptr<platform::ui::Window>& keyWindow() const { return window_; }
  const platform::ui::DeviceProfile& profile() const { return profile_; }
  platform::graphics::ImageCatalog& catalog() const;

  // Runs the main queue's work and the UI passes without moving time.
  void settle() const;
  // Moves virtual time by `seconds`, firing timers, display links and
  // animation ends at their instants.
  void advance(double seconds) const;
  // Media time now.
  double now() const;

 private:
  platform::ui::DeviceProfile profile_;
  platform::ui::DeviceProfile previousProfile_;
  std::shared_ptr<const platform::graphics::TextMeasurer> previousMeasurer_;
  std::string previousStringsRoot_;
  // Passes what the console took since the last look on to standard error,
  // failing the test for each unresolved constraint.
  void reviewConsole() const;

  std::shared_ptr<platform::ui::Window> window_;
  mutable platform::ConsoleCapture console_;
};

}  // namespace tarlin::test

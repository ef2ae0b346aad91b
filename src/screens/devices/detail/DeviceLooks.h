#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "screens/devices/detail/Looks.h"
#include "ui/navigation/KVNavigationBarView.h"

namespace platform::ui {
class Button;
class Label;
class View;
class ViewController;
}  // namespace platform::ui

// What the device pages (band settings, unbind, my devices, add device, the
// introduction and the watch guide) share: they draw their own title bar in
// their view, so the platform's bar is hidden while they show.
namespace screens::devices::detail {

// The back arrow on the band settings' coloured header.
inline constexpr const char* kWhiteBackImage = "band_appbar_back_icon_white";

// A battery level as the pages show it: within 0 to 100.
int64_t shownBatteryLevel(int64_t level);

// Runs `action` on the screen when `button` (may be null) is tapped, while
// the screen lives; the wearing and firmware pages wire their buttons so too.
void addTapAction(platform::ui::Button* button, std::function<void()> action);
template <class Screen>
void onTap(const std::shared_ptr<platform::ui::Button>& button, std::weak_ptr<Screen> screen,
           void (Screen::*action)()) {
  addTapAction(button.get(), [screen, action] {
    if (auto shown = screen.lock()) ((*shown).*action)();
  });
}

// Queues on "queue.band" the battery read that also turns the band's
// battery notices on, when the band is still connected then; the records
// arrive on the band controller's battery signal.
void readBatteryWithNotify();

// A 44-point square button showing `image`, without an action yet.
std::shared_ptr<platform::ui::Button> imageButton(const char* identifier, const std::string& image);

// The device pages' title bar: flat white with its hairline, the back arrow
// image at the left and the title in the middle.
inline const KVNavigationBarView::Look kTitleBarLook{
    .flat = true, .background = platform::ui::Color::white(), .back = {.image = kBackImage}};

// Makes the screen registered under `className` and pushes it on `screen`'s
// stack; false (with a log line) when no class of that name is registered
// or there is no stack.
bool pushClassNamed(platform::ui::ViewController& screen, const std::string& className, bool animated);

}  // namespace screens::devices::detail

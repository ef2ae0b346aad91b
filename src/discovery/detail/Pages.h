#pragma once

#include <memory>
#include <optional>

namespace platform::ui {
class ViewController;
}

namespace discovery::detail {

// Pushes `page`, animated, onto the navigation stack of `from`, the tab bar
// hidden for it; a console line when `from` is in no navigation controller.
void pushHidingTabBar(platform::ui::ViewController& from, const std::shared_ptr<platform::ui::ViewController>& page);
// Pops `page`'s navigation stack, animated (nothing outside one).
void popAnimated(platform::ui::ViewController& page);

}  // namespace discovery::detail

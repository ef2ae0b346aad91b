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

// A page with its own title bar hides the navigation bar while it is the
// stack's top (as it appears): whether the bar was hidden before, nothing
// when the page is not the top of a stack.
std::optional<bool> hideNavigationBar(platform::ui::ViewController& page, bool animated);
// As it leaves it gives the bar back as it found it.
void restoreNavigationBar(platform::ui::ViewController& page, std::optional<bool>& barWasHidden, bool animated);

}  // namespace discovery::detail

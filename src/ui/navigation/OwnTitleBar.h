#pragma once

#include <optional>

namespace platform::ui {
class ViewController;
}

namespace ui {

// A page that draws its own title bar (KVNavigationBarView::titleBar) hides
// its stack's platform bar while it shows; one with no stack does nothing.
void hidePlatformBar(platform::ui::ViewController& page, bool animated = false);
// Shows the stack's platform bar again, for a page leaving to one that uses it.
void showPlatformBar(platform::ui::ViewController& page, bool animated = false);

// The same for a page that puts back what it found when it leaves.
class OwnTitleBar {
 public:
  enum class When { always, onTop };
  // With onTop, only while the page is its stack's top one (a page shown
  // inside another's pager leaves the bar alone).
  void pageWillAppear(platform::ui::ViewController& page, bool animated, When when = When::always);
  void pageWillDisappear(platform::ui::ViewController& page, bool animated);

 private:
  std::optional<bool> barWasHidden_;
};

}  // namespace ui

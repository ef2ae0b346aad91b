#pragma once

#include <memory>
#include <string>
#include <utility>

#include "base/Date.h"
#include "platform/ui/Button.h"
#include "platform/ui/Outlets.h"
#include "ui/views/UIViewZRAction.h"

class KVNavigationBarView;
namespace platform::ui {
class View;
}

// What the day and week screens' interface files and loading share.
namespace screens::dayweek::screenparts {

inline constexpr double kBarHeight = 80;

struct Header {
  std::shared_ptr<platform::ui::View> root;
};

// The screen's interface file: the top bar (identifier "naviContainer") with
// the back button, the title ("dateNavLabel" for the day screen, "navLabel"
// for the week screen), the calendar button ("calendarBtn"), the day
// screen's share and week buttons or the week screen's day button with its
// day number ("rightTimeLabel"); the calendar view ("calendarContentView",
// 70 high under the bar, its height constraint "calendarContentViewHeight");
// the week screen's pager ("weekDetailCollectionView") below the calendar.
Header buildHeader(bool dayScreen);

// The start of the day the account was created; today for a creation time
// in the future.
base::Date accountFirstDay(base::Date today);

// The full-width header background with its bottom hairline, 150 points and
// a pixel high, clear, below the top bar.
std::shared_ptr<KVNavigationBarView> addHeaderBackground(platform::ui::View& root,
                                                         const std::shared_ptr<platform::ui::View>& naviContainer);

// A date in the pattern of a table key ("Localizable"), in the user's locale.
std::string dateText(base::Date date, const char* patternKey);

// The button with this identifier sends `action` to the screen on touch-up
// inside, while the screen lives.
template <class Screen>
void connectAction(const std::shared_ptr<platform::ui::View>& root, const char* identifier,
                   std::weak_ptr<Screen> screen, void (Screen::*action)(),
                   uint32_t events = platform::ui::kTouchUpInside) {
  auto button = platform::ui::outlet<platform::ui::Button>(root, identifier);
  if (!button) return;
  button->addAction(
      [screen, action](platform::ui::Control&) {
        if (auto self = screen.lock()) ((*self).*action)();
      },
      events);
}

// `work(screen, arguments...)` while the screen lives; a value made by default
// once it is gone.
template <class Screen, class Work>
auto whileAlive(std::weak_ptr<Screen> screen, Work work) {
  return [screen, work](auto... arguments) {
    if (auto self = screen.lock()) return work(*self, arguments...);
    return decltype(work(std::declval<Screen&>(), arguments...))();
  };
}

// A tap on the view sends `action` to the screen while it lives.
template <class Screen>
void connectTap(const std::shared_ptr<platform::ui::View>& view, std::weak_ptr<Screen> screen,
                void (Screen::*action)()) {
  if (!view) return;
  UIViewZRAction::zrAddTargetTapAction(*view, screen, [screen, action] {
    if (auto self = screen.lock()) ((*self).*action)();
  });
}

}  // namespace screens::dayweek::screenparts

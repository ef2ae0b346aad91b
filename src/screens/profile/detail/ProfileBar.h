#pragma once

#include <memory>
#include <string>

namespace platform::ui {
class Button;
class Label;
class View;
}  // namespace platform::ui

namespace screens::profile::detail {

// The drawn top bar of the profile screens: white, a hairline at its foot,
// a back button at the left, the title in the middle and an optional text
// button at the right.
struct ProfileBar {
  static constexpr double kHeight = 64;
  std::shared_ptr<platform::ui::View> view;
  std::shared_ptr<platform::ui::Button> back;
  std::shared_ptr<platform::ui::Label> title;
  std::shared_ptr<platform::ui::Button> right;

  // `rightTitle` empty: no right button.
  static ProfileBar make(double width, const std::string& rightTitle);
};

}  // namespace screens::profile::detail

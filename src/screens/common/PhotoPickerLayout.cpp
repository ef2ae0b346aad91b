/*
 * Places and styles the photo picker's text buttons. A button's frame is worked out once from the
 * bar's bounds, so the bar needs its final width before addBarButton is called.
 */
#include "screens/common/PhotoPickerLayout.h"

#include "ui/style/KVAppFonts.h"

namespace screens::common::photopicker {

namespace {

using platform::ui::Color;
using platform::ui::Rect;

constexpr double kStatusBarHeight = 20;
// Equals titleSide in kTitleBarLook, the room the title leaves at each side; change both together.
constexpr double kButtonWidth = 72;

}  // namespace

Color backgroundColor() { return Color::fromWhite(0.08); }

std::shared_ptr<platform::ui::Button> addBarButton(platform::ui::View& bar, bool right, std::function<void()> action) {
  // In a bar 375 wide the right button starts at 375 - 72 = 303 and is 64 - 20 = 44 high.
  const double x = right ? bar.bounds().size.width - kButtonWidth : 0;
  auto button =
      platform::ui::Button::create(Rect::make(x, kStatusBarHeight, kButtonWidth, kBarHeight - kStatusBarHeight));
  button->titleLabel()->setFont(KVAppFonts::systemFontOfSize(16));
  button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  button->setTitleColor(Color::white(), platform::ui::ControlState::normal);
  button->setTitleColor(Color::fromWhite(1, 0.5), platform::ui::ControlState::highlighted);
  button->addAction(std::move(action));
  bar.addSubview(button);
  return button;
}

void setButtonTitle(platform::ui::Button& button, const std::string& title) {
  button.setTitle(title, platform::ui::ControlState::normal);
  button.setTitle(title, platform::ui::ControlState::highlighted);
}

}  // namespace screens::common::photopicker

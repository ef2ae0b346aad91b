#include "screens/common/PhotoPickerLayout.h"

#include "ui/style/KVAppFonts.h"

namespace screens::common::photopicker {

namespace {

using platform::ui::Color;
using platform::ui::Rect;

constexpr double kStatusBarHeight = 20;
constexpr double kButtonWidth = 72;

}  // namespace

Color backgroundColor() { return Color::fromWhite(0.08); }

std::shared_ptr<platform::ui::View> addTitleBar(platform::ui::View& root) {
  auto bar = platform::ui::View::create(Rect::make(0, 0, root.bounds().size.width, kBarHeight));
  bar->setBackgroundColor(Color::fromWhite(0.12, 0.94));
  bar->setAccessibilityIdentifier("titleBar");
  root.addSubview(bar);
  return bar;
}

std::shared_ptr<platform::ui::Label> addTitleLabel(platform::ui::View& bar) {
  const double width = bar.bounds().size.width;
  auto label = platform::ui::Label::create(
      Rect::make(kButtonWidth, kStatusBarHeight, width - 2 * kButtonWidth, kBarHeight - kStatusBarHeight));
  label->setFont(KVAppFonts::boldSystemFontOfSize(17));
  label->setTextColor(Color::white());
  label->setTextAlignment(platform::ui::TextAlignment::center);
  bar.addSubview(label);
  return label;
}

std::shared_ptr<platform::ui::Button> addBarButton(platform::ui::View& bar, bool right, std::function<void()> action) {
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

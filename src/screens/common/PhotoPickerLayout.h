#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace screens::common::photopicker {

// The picker's screens share a dark look and a title bar of this height at
// the top, with a title in the middle and text buttons at its sides.
inline constexpr double kBarHeight = 64;
platform::ui::Color backgroundColor();

// A bar across the top of `root`, added to it.
std::shared_ptr<platform::ui::View> addTitleBar(platform::ui::View& root);
// The centred title of a bar.
std::shared_ptr<platform::ui::Label> addTitleLabel(platform::ui::View& bar);
// A text button at the left or right end of a bar; `action` runs on a tap.
std::shared_ptr<platform::ui::Button> addBarButton(platform::ui::View& bar, bool right, std::function<void()> action);
// Sets the title of the normal and highlighted states.
void setButtonTitle(platform::ui::Button& button, const std::string& title);

}  // namespace screens::common::photopicker

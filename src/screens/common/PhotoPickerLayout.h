#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "ui/navigation/KVNavigationBarView.h"

namespace screens::common::photopicker {

// The picker's screens share a dark look and a title bar of this height at
// the top, with a title in the middle and text buttons at its sides.
inline constexpr double kBarHeight = 64;
platform::ui::Color backgroundColor();

// The title bar's look: flat, dark and translucent, a white title with 72
// points beside it for the text buttons, no back arrow.
inline const KVNavigationBarView::Look kTitleBarLook{.flat = true,
                                                     .background = platform::ui::Color::fromWhite(0.12, 0.94),
                                                     .bottomLine = false,
                                                     .backButton = false,
                                                     .titleSide = 72,
                                                     .titleColor = platform::ui::Color::white()};
// A text button at the left or right end of a bar; `action` runs on a tap.
std::shared_ptr<platform::ui::Button> addBarButton(platform::ui::View& bar, bool right, std::function<void()> action);
// Sets the title of the normal and highlighted states.
void setButtonTitle(platform::ui::Button& button, const std::string& title);

}  // namespace screens::common::photopicker

#pragma once

#include <memory>
#include <string>

#include "platform/ui/Geometry.h"

namespace platform::ui {
class Button;
class Label;
class View;
}  // namespace platform::ui

namespace screens::weight::detail {

// The area's title bar at the top of a screen's layout: a white bar as high
// as the status bar and a navigation bar (64 points), the back button and
// the centred title in bold 17, found by their identifiers. The title label.
inline constexpr double kTitleBarHeight = 64;
std::shared_ptr<platform::ui::Label> addTitleBar(platform::ui::View& root, const std::string& title, const char* backId,
                                                 const char* titleId);
// A text button at the bar's right end (system 16, tint colour, grey while
// disabled), found by its identifier. The button.
std::shared_ptr<platform::ui::Button> addTitleBarButton(platform::ui::View& root, const std::string& title,
                                                        const char* buttonId);
// The scale screens' remove button across `frame`: white, "scale_delete" in
// red, centred.
std::shared_ptr<platform::ui::Button> makeRemoveScaleButton(const platform::ui::Rect& frame, const char* buttonId);

}  // namespace screens::weight::detail

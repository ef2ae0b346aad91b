#pragma once

#include <memory>
#include <string>

#include "platform/ui/Geometry.h"
#include "ui/navigation/KVNavigationBarView.h"

namespace platform::ui {
class Button;
class Label;
class View;
}  // namespace platform::ui

namespace screens::weight::detail {

// The area's title bar, as high as the status bar and a navigation bar (64
// points): flat white without a bottom line, the back arrow image a little
// in from the left and the title with more room at its sides.
inline constexpr double kTitleBarHeight = 64;
inline const KVNavigationBarView::Look kTitleBarLook{.flat = true,
                                                     .background = platform::ui::Color::white(),
                                                     .bottomLine = false,
                                                     .back = {.image = "profile_back", .edge = 4},
                                                     .titleSide = 72};
// The same with a text button at the bar's right end (system 16, tint
// colour, grey while disabled), its title set by the page.
KVNavigationBarView::Look titleBarLookWithButton();
// The scale screens' remove button across `frame`: white, "scale_delete" in
// red, centred.
std::shared_ptr<platform::ui::Button> makeRemoveScaleButton(const platform::ui::Rect& frame, const char* buttonId);

}  // namespace screens::weight::detail

#pragma once

namespace platform::ui {

// The look of the status bar: dark text on light content, or light text.
enum class StatusBarStyle { darkContent, lightContent };
// How a change of the status bar's visibility is shown.
enum class StatusBarAnimation { none, fade, slide };

}  // namespace platform::ui

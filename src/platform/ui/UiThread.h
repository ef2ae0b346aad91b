#pragma once

namespace platform::ui {

// UI objects belong to the main thread. In debug builds, making or changing
// them on another thread writes a console line naming `what` and aborts;
// release builds do not check.
void assertUiThread(const char* what);

}  // namespace platform::ui

#pragma once

namespace platform {
bool isMainThread();
}

namespace platform::ui {

// Writes "<what> used off the main thread" to the console and aborts.
[[noreturn]] void failOffMainThread(const char* what);

// UI objects belong to the main thread. In debug builds, making, reading or
// changing a view or a layer on another thread writes a console line naming
// the call (`what`, "View::setFrame") and aborts; release builds do not
// check. Destruction is not checked: a closure that held a view may let go
// of it on the queue that ran it.
inline void assertUiThread([[maybe_unused]] const char* what) {
#ifndef NDEBUG
  if (!isMainThread()) failOffMainThread(what);
#endif
}

}  // namespace platform::ui

#include "platform/ui/UiThread.h"

#include <cstdlib>
#include <string>

#include "platform/Console.h"
#include "platform/Dispatch.h"

namespace platform::ui {

void assertUiThread([[maybe_unused]] const char* what) {
#ifndef NDEBUG
  if (!isMainThread()) {
    Console::write(std::string(what) + " used off the main thread");
    std::abort();
  }
#endif
}

}  // namespace platform::ui

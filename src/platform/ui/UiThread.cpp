/*
 * Names the misused call on the console before aborting, so it never returns.
 */
#include "platform/ui/UiThread.h"

#include <cstdlib>
#include <string>

#include "platform/Console.h"

namespace platform::ui {

void failOffMainThread(const char* what) {
  Console::write(std::string(what) + " used off the main thread");
  std::abort();
}

}  // namespace platform::ui

#pragma once

#include <string>
#include <vector>

namespace platform {

// The crash-reporting service the application starts at launch. Here it only
// records that it was started and with which reporter; it installs no signal
// or exception handler, so a crash still ends the process as it would
// without it. Main thread; forgotten between tests.
class CrashReporting {
 public:
  static void startWithReporter(const std::string& reporter);
  static bool isStarted();
  // The reporters started, in order (a second start is recorded too).
  static std::vector<std::string> starts();
};

}  // namespace platform

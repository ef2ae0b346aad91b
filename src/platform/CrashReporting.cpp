/*
 * Keeps the reporter names given at start-up in one process-wide list, with no lock of its own;
 * being started simply means that the list is not empty.
 */
#include "platform/CrashReporting.h"

#include "base/SharedInstance.h"

namespace platform {

namespace {

std::vector<std::string>& recorded() {
  static auto* starts = base::withResetHook(new std::vector<std::string>, [] { recorded().clear(); });
  return *starts;
}

}  // namespace

void CrashReporting::startWithReporter(const std::string& reporter) { recorded().push_back(reporter); }

bool CrashReporting::isStarted() { return !recorded().empty(); }

std::vector<std::string> CrashReporting::starts() { return recorded(); }

}  // namespace platform

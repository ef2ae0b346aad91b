#pragma once

#include <string>

namespace stats::detail {

// The crash state as the handlers read it: lock-free, so a signal handler
// reads it safely.
struct CrashState {
  bool active;
  int launchNum;
  double runTime;
  double crashTime;
};
CrashState loadCrashState();
void resetCrashState(double runTime);
void setCrashActive(bool active);
void addCrashLaunch();
void setCrashTime(double seconds);

// Takes the facts the signal path writes (the archived application facts
// and the crash file's path) and the offset of the clock in use from the
// system's real time, then installs the signal handlers. Again: refreshes
// the facts, chains nothing twice.
void installSignalHandlers(const std::string& appInfoJson, const std::string& crashPath, double clockOffset);

// Wall time from the system, in seconds since 1970; safe in a signal handler.
double realTimeNow();

}  // namespace stats::detail

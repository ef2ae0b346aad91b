#pragma once

#include <cstddef>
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
// The number the service's signal texts use for this system's signal (bus
// error and bad system call are numbered differently there).
int platformSignalNumber(int signal);

// The signal path's record text, written into `buffer` without allocating:
// the size written, or 0 when it does not fit. Exposed for tests.
size_t composeSignalRecord(char* buffer, size_t capacity, int signal, const char* frames, size_t framesSize);

}  // namespace stats::detail

/*
 * Looks up a fixed English text for a signal number and builds the signal label from it.
 */
#include "stats/RvACrashUtil.h"

#include <iterator>

#include "base/Format.h"

namespace {

// Numbered after the platform's own signal list, which the service reads.
constexpr const char* kDescriptions[] = {
    "hangup",
    "interrupt",
    "quit",
    "illegal instruction (not reset when caught)",
    "trace trap (not reset when caught)",
    "abort()",
    "",
    "floating point exception",
    "kill (cannot be caught or ignored)",
    "bus error",
    "segmentation violation",
    "bad argument to system call",
    "write on a pipe with no one to read it",
    "alarm clock",
    "software termination signal from kill",
    "urgent condition on IO channel",
    "sendable stop signal not from tty",
    "stop signal from tty",
    "continue a stopped process",
    "to parent on child stop or exit",
    "to readers pgrp upon background tty read",
    "like TTIN for output if (tp->t_local&LTOSTOP)",
};

}  // namespace

const char* RvACrashUtil::signalDescription(int32_t signal) {
  // Signal 1 sits at index 0, so 11 reads index 10, "segmentation violation". The check must stay
  // ahead of the lookup, as 0 would read index -1.
  if (signal < 1 || signal > static_cast<int32_t>(std::size(kDescriptions))) return "";
  return kDescriptions[signal - 1];
}

std::string RvACrashUtil::signalString(int32_t signal) {
  // This builds strings, so a signal handler needs signalDescription instead. For 11 the result is
  // "signal:11 -->segmentation violation".
  return base::stringWithFormat("signal:%d -->", signal) + signalDescription(signal);
}

/*
 * Asks the system for its release, machine name, program name and thread id, afresh on each call.
 */
#include "foundation/detail/DeviceInfo.h"

#include <errno.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace foundation::detail {

std::string systemVersion() {
  utsname info{};
  // A failed uname gives an empty text, not an error.
  if (::uname(&info) != 0) return "";
  return info.release;
}

std::string hardwareModel() {
  utsname info{};
  if (::uname(&info) != 0) return "";
  return info.machine;
}

std::string processName() { return program_invocation_short_name; }

// This is the kernel's thread id, not the pthread_t handle.
unsigned long long currentThreadId() { return static_cast<unsigned long long>(::gettid()); }

}  // namespace foundation::detail

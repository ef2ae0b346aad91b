#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Facts about the phone the application runs on. Here the phone is this
// machine: its system release stands for the system version and its hardware
// name for the model. Every member may be called from any thread.
class Device {
 public:
  // The system's release ("6.1.0-18-amd64"); "" when the system gives none.
  static std::string systemVersion();
  // The hardware name ("x86_64"), standing for the phone's model; "" when
  // the system gives none.
  static std::string model();
  // The running program's short name.
  static std::string processName();
  // The calling thread's system id.
  static uint64_t currentThreadId();
  // The identifier for the vendor: an upper-case UUID text, the same for the
  // life of the install (kept in the library folder); nothing when it cannot
  // be kept.
  static std::optional<std::string> identifierForVendor();
};

}  // namespace platform

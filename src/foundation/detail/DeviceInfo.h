#pragma once

#include <string>

namespace foundation::detail {

// The operating system's release ("6.1.0-18-amd64"), as the phone's system
// version is shown in the log's start lines.
std::string systemVersion();
// The machine's hardware name ("x86_64"), standing for the phone's model.
std::string hardwareModel();
// The running program's short name and the calling thread's system id.
std::string processName();
unsigned long long currentThreadId();

}  // namespace foundation::detail

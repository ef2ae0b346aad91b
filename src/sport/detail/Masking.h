#pragma once

#include <string>

namespace sport::detail {

// The text with the value of every "r=" query parameter (the device
// identifier) replaced by "***", for console and log lines.
std::string maskDeviceIdentifier(const std::string& text);

}  // namespace sport::detail

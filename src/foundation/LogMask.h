#pragma once

#include <string>
#include <string_view>

namespace foundation {

// What stands in a log or console line for a secret or for something that
// identifies the user or the device: a device id, a MAC address, a Bluetooth
// identifier, an e-mail address. log.txt travels with feedback; these stay out.
inline constexpr const char* kMaskedValue = "******";

// kMaskedValue for a value that is there, the empty text for one that is not,
// so a line still tells the two apart.
inline std::string maskedIdentity(std::string_view value) { return value.empty() ? std::string() : kMaskedValue; }

}  // namespace foundation

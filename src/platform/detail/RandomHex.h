#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform::detail {

// `bytes` bytes of the system's random source as lower-case hexadecimal
// digits (two a byte); none when the source fails. Any thread.
std::optional<std::string> randomLowerHex(size_t bytes);

// Whether `text` is exactly `digits` lower-case hexadecimal digits.
bool isLowerHex(const std::string& text, size_t digits);

}  // namespace platform::detail

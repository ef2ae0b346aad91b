#pragma once

#include <optional>
#include <string>

#include "base/Bytes.h"

namespace banddata::detail {

// Standard base64 with padding and without line breaks.
std::string base64Encode(const base::Bytes& bytes);
// Nothing for a text that is not padded standard base64 (no line breaks).
std::optional<base::Bytes> base64Decode(const std::string& text);

}  // namespace banddata::detail

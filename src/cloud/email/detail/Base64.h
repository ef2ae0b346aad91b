#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cloud::email::detail {

// Standard alphabet, padded with "=", no line breaks.
std::string base64Encode(std::string_view bytes);
// Nothing unless the text is padded standard Base64 (no blanks or line breaks).
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace cloud::email::detail

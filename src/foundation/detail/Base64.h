#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace foundation::detail {

// Standard base64 with padding.
std::string base64Encode(std::string_view bytes);
// Nothing when the text is not padded standard base64.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace foundation::detail

#pragma once

#include <optional>
#include <string>
#include <string_view>

// Percent-coding as the platform's query-allowed character set does it:
// ASCII letters, digits and "-._~!$&'()*+,;=:@/?" stay, every other byte is
// "%XX" (upper-case hexadecimal). Pure; any thread.
class ZRRVURLEncode {
 public:
  static std::string encodeString(std::string_view text);
  // Every "%XX" to its byte ("+" and a "%" without two hex digits stay);
  // none when the result is not UTF-8.
  static std::optional<std::string> decodeString(std::string_view text);
};

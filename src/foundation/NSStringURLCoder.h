#pragma once

#include <optional>
#include <string>

// Percent escapes of texts placed in URLs.
class NSStringURLCoder {
 public:
  // Every character that is not allowed in a URL, and each of
  // "!*'();:@&=+$,/?%#[]", as percent escapes of its UTF-8 bytes: only
  // A-Z a-z 0-9 - _ . ~ stay as they are.
  static std::string encodeToPercentEscapeString(const std::string& text);
  // "+" read as a blank, then every escape decoded as UTF-8; nothing when an
  // escape is malformed or the bytes are not UTF-8.
  static std::optional<std::string> decodeFromPercentEscapeString(const std::string& text);
};

#pragma once

#include <optional>
#include <string>

// The statistics client's text codings: URL escaping, Base64 and MD5 texts.
// Class-level, any thread.
class RvStatUrlCoder {
 public:
  // Every UTF-8 byte escaped as "%XX" except ASCII letters, digits and "-._~".
  static std::string urlEncode(const std::string& text);
  // Every escape decoded; none when an escape is malformed or the bytes are not UTF-8.
  static std::optional<std::string> urlDecode(const std::string& text);
  static std::optional<std::string> encodeBase64WithString(const std::string& text);
  // Standard alphabet, "=" padding, no line breaks; none for empty input.
  static std::optional<std::string> encodeBase64WithData(const std::string& bytes);
  // Blanks and line breaks are skipped anywhere, "=" is skipped except a
  // single one right after the first character of a group of four (none);
  // any other character outside the alphabet gives none.
  static std::optional<std::string> decodeBase64WithString(const std::string& text);
  // 32 upper-case hex digits of the MD5 of the text; none for "".
  static std::optional<std::string> md5String(const std::string& text);
  // Bytes 4 to 11 of the same digest (its digits 8 to 23); none for "".
  static std::optional<std::string> md5String16(const std::string& text);
};

// The same URL escaping, under the name the request code uses.
class RvStatUrlUtil {
 public:
  static std::string urlEncode(const std::string& text);
  static std::optional<std::string> urlDecode(const std::string& text);
};

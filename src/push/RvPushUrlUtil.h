#pragma once

#include <optional>
#include <string>

// Percent coding of URL parameter values.
class RvPushUrlUtil {
 public:
  // UTF-8 bytes as "%XX" (upper-case hex) except ASCII letters, digits and "-._~".
  static std::string urlEncode(const std::string& text);
  // Every "%" with two hex digits becomes its byte (anything else stays as it
  // is, "+" included); none when the bytes are not valid UTF-8.
  static std::optional<std::string> urlDecode(const std::string& text);
};

// The push client's text codings: URL coding, Base64 and MD5 in hexadecimal.
class RvPushUrlCoder {
 public:
  static std::string urlEncode(const std::string& text);
  static std::optional<std::string> urlDecode(const std::string& text);
  // Standard alphabet, "=" padding, no line breaks; none for empty input.
  static std::optional<std::string> encodeBase64WithData(const std::string& bytes);
  static std::optional<std::string> encodeBase64WithString(const std::string& text);
  // A lenient reading: blanks and line breaks are skipped, "=" is skipped
  // except a single "=" right after the first character of a group, which
  // makes the text invalid; any other character outside the alphabet, or a
  // non-ASCII text, gives none. The bits of an incomplete last byte are dropped.
  static std::optional<std::string> decodeBase64WithString(const std::string& text);
  // 32 upper-case hex digits of the MD5 of the UTF-8 bytes; none for "".
  static std::optional<std::string> md5String(const std::string& text);
  // Digits 9 to 24 of md5String (bytes 4 to 11 of the digest); none for "".
  static std::optional<std::string> md5String16(const std::string& text);
};

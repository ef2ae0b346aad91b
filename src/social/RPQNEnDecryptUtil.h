#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "base/Bytes.h"

// The passport client's digests: MD5 and SHA-1 through OpenSSL, as
// hexadecimal text or Base64. Texts are hashed as their UTF-8 bytes up to the
// first NUL character; byte blocks as they are. Pure; any thread.
class RPQNEnDecryptUtil {
 public:
  // 32 upper-case hexadecimal digits; none for an empty text.
  static std::optional<std::string> md5String(std::string_view text);
  // 40 lower-case hexadecimal digits; none for no input.
  static std::optional<std::string> SHA1For(const std::optional<base::Bytes>& data);
  // 40 lower-case hexadecimal digits; none for an empty text.
  static std::optional<std::string> SHA1ForString(std::string_view text);
  // The standard Base64 text, padded, of the SHA-1 digest (always 28
  // characters); none for an empty text.
  static std::optional<std::string> buildSHA1AndBase64(std::string_view text);

  // Standard Base64 of `bytes` into `out`, "=" padded, no line breaks; with a
  // separator, that text after every character written, padding included.
  // An empty range writes nothing.
  static void base64EncodeToStream(std::string_view bytes, std::ostream& out, std::string_view separator = {});
};

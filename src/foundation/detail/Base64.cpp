/*
 * Wraps OpenSSL's block coder for base64 held in strings. Both directions size the output for
 * whole groups first, then cut it to what was really produced.
 */
#include "foundation/detail/Base64.h"

#include <openssl/evp.h>

#include <vector>

namespace foundation::detail {

std::string base64Encode(std::string_view bytes) {
  // Three bytes, or a last part of them, make four characters: 4 bytes give 4 * (6 / 3) = 8. The
  // NUL that EVP_EncodeBlock adds falls on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  if (text.empty()) return std::string();
  std::string out(3 * (text.size() / 4), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts the padding as zero bytes.
  size_t padding = 0;
  if (text.back() == '=') ++padding;
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
  // "TQ==" decodes to n = 3 with two padding marks, which leaves the one byte "M".
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

}  // namespace foundation::detail

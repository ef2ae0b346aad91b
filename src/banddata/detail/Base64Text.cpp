/*
 * Turns bytes into padded base64 and back through OpenSSL's block functions, with a strict check
 * of the text in front of the decoder. Empty input gives empty output in both directions without
 * reaching OpenSSL.
 */
#include "banddata/detail/Base64Text.h"

#include <openssl/evp.h>

namespace banddata::detail {

namespace {
bool isAlphabet(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}
}  // namespace

std::string base64Encode(const base::Bytes& bytes) {
  if (bytes.empty()) return {};
  // Four characters for each started group of three bytes, plus one for the terminating NUL the
  // encoder writes: 4 bytes need 4 * 2 + 1 = 9, cut to 8 below.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

std::optional<base::Bytes> base64Decode(const std::string& text) {
  if (text.empty()) return base::Bytes{};
  if (text.size() % 4 != 0) return std::nullopt;
  // The decoder skips blanks and reads padding loosely; the stored forms have neither.
  size_t padding = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '=') {
      // Padding may stand only in the last two places: in a text of 8, index 5 is refused and 6
      // passes.
      if (i + 2 < text.size()) return std::nullopt;
      ++padding;
    } else if (padding > 0 || !isAlphabet(c)) {
      return std::nullopt;
    }
  }
  base::Bytes out(text.size() / 4 * 3);
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0 || static_cast<size_t>(n) < padding) return std::nullopt;
  // The decoder counts padding as zero bytes: "TQ==" gives n = 3 with padding 2, so one byte
  // stays.
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

}  // namespace banddata::detail

/*
 * Hashes a text or a byte block with OpenSSL and writes the digest as hexadecimal digits or
 * Base64. Each digest method turns away missing or empty input first, then passes the bytes
 * through digest and on to hex or to the Base64 writer. No state is kept between calls.
 */
#include "social/RPQNEnDecryptUtil.h"

#include <openssl/evp.h>

#include <sstream>

namespace {

// The UTF-8 bytes a text is hashed as: up to its first NUL.
std::string_view hashedPart(std::string_view text) { return text.substr(0, text.find('\0')); }

// The result is raw bytes, zeros among them, so its length comes from OpenSSL and not from a
// terminator: 16 for MD5, 20 for SHA-1.
std::string digest(const EVP_MD* kind, std::string_view bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), out, &length, kind, nullptr);
  return std::string(reinterpret_cast<const char*>(out), length);
}

std::string hex(std::string_view bytes, bool upper) {
  static constexpr char kUpper[] = "0123456789ABCDEF";
  static constexpr char kLower[] = "0123456789abcdef";
  const char* digits = upper ? kUpper : kLower;
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    // The high half goes first: 0xAF gives "A", then "F". The loop variable is unsigned, so the
    // shift stays within 0 to 15; a negative char would index before the table.
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0x0F]);
  }
  return out;
}

}  // namespace

std::optional<std::string> RPQNEnDecryptUtil::md5String(std::string_view text) {
  // Tested on the whole text, before the cut at the NUL: a text that begins with NUL passes and
  // gives the digest of zero bytes.
  if (text.empty()) return std::nullopt;
  return hex(digest(EVP_md5(), hashedPart(text)), true);
}

std::optional<std::string> RPQNEnDecryptUtil::SHA1For(const std::optional<base::Bytes>& data) {
  // Only a missing block gives none; a block that is present but empty is hashed as zero bytes.
  if (!data) return std::nullopt;
  return hex(digest(EVP_sha1(), std::string_view(reinterpret_cast<const char*>(data->data()), data->size())), false);
}

std::optional<std::string> RPQNEnDecryptUtil::SHA1ForString(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return hex(digest(EVP_sha1(), hashedPart(text)), false);
}

std::optional<std::string> RPQNEnDecryptUtil::buildSHA1AndBase64(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::ostringstream out;
  base64EncodeToStream(digest(EVP_sha1(), hashedPart(text)), out);
  return out.str();
}

void RPQNEnDecryptUtil::base64EncodeToStream(std::string_view bytes, std::ostream& out, std::string_view separator) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  auto put = [&](char c) {
    out.put(c);
    if (!separator.empty()) out << separator;
  };
  size_t i = 0;
  // Three bytes make four 6-bit digits: "Man" (0x4D 0x61 0x6E) gives 19, 22, 5 and 46, written
  // "TWFu".
  for (; i + 3 <= bytes.size(); i += 3) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]),
               c = static_cast<unsigned char>(bytes[i + 2]);
    put(kAlphabet[a >> 2]);
    put(kAlphabet[((a & 0x03) << 4) | (b >> 4)]);
    put(kAlphabet[((b & 0x0F) << 2) | (c >> 6)]);
    put(kAlphabet[c & 0x3F]);
  }
  // 0, 1 or 2 bytes remain, and the missing low bits count as zero. A 20-byte SHA-1 digest makes
  // six full groups and leaves 2, so it ends in one "=".
  const size_t left = bytes.size() - i;
  if (left == 2) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    put(kAlphabet[a >> 2]);
    put(kAlphabet[((a & 0x03) << 4) | (b >> 4)]);
    put(kAlphabet[(b & 0x0F) << 2]);
    put('=');
  } else if (left == 1) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    put(kAlphabet[a >> 2]);
    put(kAlphabet[(a & 0x03) << 4]);
    put('=');
    put('=');
  }
}

/*
 * Converts bytes to Base64 text and back through a 24-bit number n, which holds three bytes or
 * four 6-bit values. The encoder takes whole groups of three and then pads the rest; the decoder
 * reads groups of four and accepts padding only in the last one. Decoding is all or nothing: one
 * bad character discards what was decoded so far.
 */
#include "cloud/email/detail/Base64.h"

#include <cstdint>

namespace cloud::email::detail {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts keep bytes from 128 up from being sign-extended into the higher bits of n. "Man"
    // splits into 19, 22, 5 and 46, which is "TWFu".
    uint32_t n = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                 static_cast<uint8_t>(bytes[i + 2]);
    out += {kAlphabet[(n >> 18) & 63], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63], kAlphabet[n & 63]};
  }
  size_t rest = bytes.size() - i;
  if (rest == 1) {
    uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
    out += {kAlphabet[(n >> 18) & 63], kAlphabet[(n >> 12) & 63], '=', '='};
  } else if (rest == 2) {
    uint32_t n = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
    out += {kAlphabet[(n >> 18) & 63], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63], '='};
  }
  return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
  // Empty text passes and decodes to an empty string, not to nullopt.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int a = sextet(text[i]);
    int b = sextet(text[i + 1]);
    if (a < 0 || b < 0) return std::nullopt;
    uint32_t n = (static_cast<uint32_t>(a) << 18) | (static_cast<uint32_t>(b) << 12);
    // Only 8 of the 12 bits read are used, so "TQ==" and "TR==" both give "M". An "=" anywhere
    // else reaches sextet, which answers -1 and ends the decoding.
    if (last && text[i + 2] == '=' && text[i + 3] == '=') {
      out.push_back(static_cast<char>((n >> 16) & 0xFF));
      break;
    }
    int c = sextet(text[i + 2]);
    if (c < 0) return std::nullopt;
    n |= static_cast<uint32_t>(c) << 6;
    if (last && text[i + 3] == '=') {
      out.push_back(static_cast<char>((n >> 16) & 0xFF));
      out.push_back(static_cast<char>((n >> 8) & 0xFF));
      break;
    }
    int d = sextet(text[i + 3]);
    if (d < 0) return std::nullopt;
    n |= static_cast<uint32_t>(d);
    out.push_back(static_cast<char>((n >> 16) & 0xFF));
    out.push_back(static_cast<char>((n >> 8) & 0xFF));
    out.push_back(static_cast<char>(n & 0xFF));
  }
  return out;
}

}  // namespace cloud::email::detail

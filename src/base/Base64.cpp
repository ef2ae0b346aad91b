/*
 * Turns bytes into padded base64 and back, without shared state. Both encoders feed one routine,
 * while the strict decoder, the canonical check and the blank-skipping decoder rely on sextet()
 * for character values. The strict decoder ignores spare bits in the last character, so only
 * isCanonicalBase64 tells whether encoding the result again gives the same text.
 */
#include "base/Base64.h"

#include <cstdint>

namespace base {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// "=" also yields -1, which is how misplaced padding fails in the strict decoder.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string encode(const uint8_t* bytes, size_t size) {
  // Sized once and written in place: whole days of minutes pass here.
  std::string out((size + 2) / 3 * 4, '=');
  char* at = out.data();
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    // The bytes 77, 97, 110 split into 19, 22, 5, 46 and give "TWFu".
    const uint32_t n = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    *at++ = kAlphabet[(n >> 18) & 63];
    *at++ = kAlphabet[(n >> 12) & 63];
    *at++ = kAlphabet[(n >> 6) & 63];
    *at++ = kAlphabet[n & 63];
  }
  // The unwritten places keep the "=" the string was filled with: a single byte 77 gives "TQ==".
  if (i < size) {
    uint32_t n = uint32_t{bytes[i]} << 16;
    if (i + 1 < size) n |= uint32_t{bytes[i + 1]} << 8;
    at[0] = kAlphabet[(n >> 18) & 63];
    at[1] = kAlphabet[(n >> 12) & 63];
    if (i + 1 < size) at[2] = kAlphabet[(n >> 6) & 63];
  }
  return out;
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
  return encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string base64Encode(const Bytes& bytes) { return encode(bytes.data(), bytes.size()); }

std::optional<Bytes> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // Padding is allowed in the last group only: "xx==" or "xxx=".
  const size_t padding =
      text.empty() ? 0 : (text[text.size() - 1] == '=') + (text[text.size() - 2] == '=' && text.back() == '=');
  Bytes out(text.size() / 4 * 3 - padding);
  uint8_t* at = out.data();
  for (size_t i = 0; i < text.size(); i += 4) {
    // Only the last group is shortened, so the bytes written below match the size of out exactly.
    const size_t sextets = i + 4 == text.size() ? 4 - padding : 4;
    uint32_t n = 0;
    for (size_t j = 0; j < sextets; ++j) {
      int v = sextet(text[i + j]);
      if (v < 0) return std::nullopt;
      n |= static_cast<uint32_t>(v) << (18 - 6 * j);
    }
    *at++ = static_cast<uint8_t>(n >> 16);
    if (sextets > 2) *at++ = static_cast<uint8_t>(n >> 8);
    if (sextets > 3) *at++ = static_cast<uint8_t>(n);
  }
  return out;
}

bool isCanonicalBase64(std::string_view text) {
  if (text.size() % 4 != 0) return false;
  if (text.empty()) return true;
  const size_t padding = text.back() != '=' ? 0 : text[text.size() - 2] == '=' ? 2 : 1;
  const size_t sextets = text.size() - padding;
  // Compared without a table, so that the compiler checks many at once.
  unsigned char outside = 0;
  for (size_t i = 0; i < sextets; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The unsigned subtraction wraps for characters below the range start, so one comparison tests
    // both ends.
    const auto in = static_cast<unsigned char>((static_cast<unsigned char>(c - 'A') < 26) |
                                               (static_cast<unsigned char>(c - 'a') < 26) |
                                               (static_cast<unsigned char>(c - '0') < 10) | (c == '+') | (c == '/'));
    outside |= static_cast<unsigned char>(in ^ 1);
  }
  if (outside != 0) return false;
  // The last character before the padding carries bits past the last byte:
  // 4 of them with two "=", 2 with one; the encoder writes them as zero.
  const int last = sextet(text[sextets - 1]);
  // "TQ==" passes as Q is 16, but "TR==" fails as R is 17, though base64Decode turns both into the
  // byte 77.
  if (padding == 2) return (last & 0x0F) == 0;
  if (padding == 1) return (last & 0x03) == 0;
  return true;
}

std::optional<std::string> base64DecodeSkippingBlanks(std::string_view text) {
  std::string out;
  uint32_t bits = 0;
  int bitCount = 0;
  int inGroup = 0;  // alphabet characters read in the current group of four
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') continue;
    if (c == '=') {
      if (inGroup == 1 && (i + 1 >= text.size() || text[i + 1] != '=')) return std::nullopt;
      continue;
    }
    const int value = sextet(c);
    if (value < 0) return std::nullopt;
    // Old bits may shift out at the top: fewer than 8 are ever pending, and the mask below drops
    // the rest.
    bits = (bits << 6) | static_cast<uint32_t>(value);
    bitCount += 6;
    inGroup = (inGroup + 1) % 4;
    if (bitCount >= 8) {
      bitCount -= 8;
      out.push_back(static_cast<char>((bits >> bitCount) & 0xff));
    }
  }
  // Leftover bits are dropped, so unpadded "TQ" also gives one byte.
  return out;
}

}  // namespace base

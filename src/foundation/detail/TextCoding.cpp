/*
 * Converts between raw bytes and percent escapes, and checks UTF-8. Escaping works byte by byte
 * and accepts any input, while unescaping is strict: one bad escape or an invalid result rejects
 * the whole text. hexDigitValue and isValidUtf8 also serve the lenient decoder in
 * ServiceRequests.cpp.
 */
#include "foundation/detail/TextCoding.h"

#include <cstdint>

namespace foundation::detail {

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string percentEscape(std::string_view text, std::string_view kept) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Unsigned, so that bytes from 0x80 up give table indexes of 0 to 15 below; a signed char
    // could give a negative one. "é" (C3 A9) becomes "%C3%A9".
    const auto c = static_cast<unsigned char>(ch);
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      (c < 0x80 && kept.find(ch) != std::string_view::npos);
    if (keep) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::optional<std::string> percentUnescape(std::string_view text, bool plusAsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Only a literal "+" becomes a blank, as decoded output is not read again: "a+b%2Bc" gives "a
    // b+c".
    if (c == '+' && plusAsSpace) {
      out += ' ';
    } else if (c == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      int hi = hexDigitValue(text[i + 1]);
      int lo = hexDigitValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  // Checked on the finished text, since one character may be spread over several escapes.
  if (!isValidUtf8(out)) return std::nullopt;
  return out;
}

// The lead byte tells how many continuation bytes follow (n), and each adds six bits to the code
// point: E2 82 AC gives 2, then 0x82, then 0x20AC. An empty text is valid.
bool isValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The last continuation byte is at i + n, so a sequence cut off by the end of the text fails
    // before it is read.
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // The smallest code point that needs this length. C0 AF would decode to 0x2F, which fits in
    // one byte, so it is refused as overlong. Surrogates, such as ED A0 80 (0xD800), are refused
    // below.
    const uint32_t minimum = n == 1 ? 0x80 : n == 2 ? 0x800 : 0x10000;
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace foundation::detail

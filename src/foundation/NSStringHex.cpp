/*
 * Converts between bytes, numbers and hex text, taking a negative answer of hexDigitValue as the
 * mark of a non-digit. The two parsers treat bad input differently: stringToByte rejects the whole
 * text, while getDataFromHexString still yields a byte for each full pair. The address functions
 * look only at lengths and colons and do not check for hex digits.
 */
#include "foundation/NSStringHex.h"

#include <vector>

#include "foundation/NSDataHexDump.h"
#include "foundation/detail/TextCoding.h"

using foundation::detail::hexDigitValue;

std::string NSStringHex::NSDataToByteTohex(const base::Bytes& data) { return NSDataHexDump::hexval(data); }

std::string NSStringHex::hexStringFromString(const std::string& text) {
  return NSDataToByteTohex(base::bytesFromString(text));
}

std::optional<int> NSStringHex::ToHexInt(const std::string& text) {
  if (text.size() < 2) return std::nullopt;
  const int hi = hexDigitValue(text[0]);
  const int lo = hexDigitValue(text[1]);
  if (hi < 0 || lo < 0) return std::nullopt;
  return hi * 16 + lo;
}

std::string NSStringHex::ToHexString(int64_t value) {
  static const char* kHex = "0123456789ABCDEF";
  // A negative remainder would index before the start of kHex.
  if (value < 0) return {};
  std::string text;
  if (value <= 255) {
    text = {kHex[value / 16], kHex[value % 16]};
  } else {
    text = std::to_string(value / 16) + kHex[value % 16];
  }
  if (text.size() < 4) text.insert(0, 4 - text.size(), '0');
  return text;
}

std::optional<base::Bytes> NSStringHex::stringToByte(const std::string& text) {
  std::string clean;
  for (char c : text) {
    if (c == ' ') continue;
    clean += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  // The length is tested after blanks are dropped, so "1 2" is the single byte 0x12 while "1 23"
  // fails.
  if (clean.size() % 2 != 0) return std::nullopt;
  base::Bytes out;
  for (size_t i = 0; i < clean.size(); i += 2) {
    const int hi = hexDigitValue(clean[i]);
    const int lo = hexDigitValue(clean[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return out;
}

base::Bytes NSStringHexData::getDataFromHexString(const std::string& text) {
  base::Bytes out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    int value = 0;
    for (size_t k = i; k < i + 2; ++k) {
      const int d = hexDigitValue(text[k]);
      // This leaves only the inner loop, and the value so far is still pushed: "z1" gives 0, since
      // the digit after the bad character is not read.
      if (d < 0) break;
      value = value * 16 + d;
    }
    out.push_back(static_cast<uint8_t>(value));
  }
  return out;
}

std::string NSStringHexData::getKVPrettyPeripheralMacAddrStr(const std::string& text) {
  if (text.size() != 12) return text;
  std::string out;
  for (size_t i = 0; i < 12; i += 2) {
    if (i > 0) out += ':';
    out += text.substr(i, 2);
  }
  return out;
}

std::string NSStringHexData::getKVPeripheralMacAddrStr(const std::string& text) {
  if (text.size() != 17) return text;
  // Starting with one empty part keeps back() valid before the first colon; five colons then make
  // six parts, whose own lengths are not checked.
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == ':') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  if (parts.size() != 6) return text;
  std::string out;
  for (const auto& p : parts) out += p;
  return out;
}

#include "stats/RvStatUrlCoder.h"

#include <cstdint>

#include "base/Base64.h"
#include "foundation/NSStringURLCoder.h"
#include "foundation/NSStringYSKit.h"

namespace {

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool isSkippedBlank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

}  // namespace

std::string RvStatUrlCoder::urlEncode(const std::string& text) {
  return NSStringURLCoder::encodeToPercentEscapeString(text);
}

std::optional<std::string> RvStatUrlCoder::urlDecode(const std::string& text) {
  return NSStringYSKit::ys_URLDecodedString(text);
}

std::optional<std::string> RvStatUrlCoder::encodeBase64WithString(const std::string& text) {
  return encodeBase64WithData(text);
}

std::optional<std::string> RvStatUrlCoder::encodeBase64WithData(const std::string& bytes) {
  if (bytes.empty()) return std::nullopt;
  return base::base64Encode(std::string_view(bytes));
}

std::optional<std::string> RvStatUrlCoder::decodeBase64WithString(const std::string& text) {
  std::string out;
  uint32_t bits = 0;
  int bitCount = 0;
  int inGroup = 0;  // alphabet characters read in the current group of four
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (isSkippedBlank(c)) continue;
    if (c == '=') {
      // One character cannot end a group: a lone "=" after it is refused.
      if (inGroup == 1 && (i + 1 >= text.size() || text[i + 1] != '=')) return std::nullopt;
      continue;
    }
    const int value = base64Value(c);
    if (value < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<uint32_t>(value);
    bitCount += 6;
    inGroup = (inGroup + 1) % 4;
    if (bitCount >= 8) {
      bitCount -= 8;
      out.push_back(static_cast<char>((bits >> bitCount) & 0xff));
    }
  }
  return out;
}

std::optional<std::string> RvStatUrlCoder::md5String(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return NSStringYSKit::ys_MD5String(text);
}

std::optional<std::string> RvStatUrlCoder::md5String16(const std::string& text) {
  std::optional<std::string> full = md5String(text);
  if (!full) return std::nullopt;
  return full->substr(8, 16);
}

std::string RvStatUrlUtil::urlEncode(const std::string& text) { return RvStatUrlCoder::urlEncode(text); }

std::optional<std::string> RvStatUrlUtil::urlDecode(const std::string& text) { return RvStatUrlCoder::urlDecode(text); }

#include "push/RvPushUrlUtil.h"

#include "base/Base64.h"
#include "foundation/NSStringURLCoder.h"
#include "foundation/NSStringYSKit.h"

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isValidUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    size_t extra;
    uint32_t point;
    if (byte < 0x80) {
      ++i;
      continue;
    } else if ((byte & 0xe0) == 0xc0) {
      extra = 1;
      point = byte & 0x1f;
    } else if ((byte & 0xf0) == 0xe0) {
      extra = 2;
      point = byte & 0x0f;
    } else if ((byte & 0xf8) == 0xf0) {
      extra = 3;
      point = byte & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      point = (point << 6) | (next & 0x3f);
    }
    static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[extra] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

std::string RvPushUrlUtil::urlEncode(const std::string& text) {
  return NSStringURLCoder::encodeToPercentEscapeString(text);
}

std::optional<std::string> RvPushUrlUtil::urlDecode(const std::string& text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hexValue(text[i + 1]);
      int low = hexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  if (!isValidUtf8(bytes)) return std::nullopt;
  return bytes;
}

std::string RvPushUrlCoder::urlEncode(const std::string& text) { return RvPushUrlUtil::urlEncode(text); }

std::optional<std::string> RvPushUrlCoder::urlDecode(const std::string& text) {
  return RvPushUrlUtil::urlDecode(text);
}

std::optional<std::string> RvPushUrlCoder::encodeBase64WithData(const std::string& bytes) {
  if (bytes.empty()) return std::nullopt;
  return base::base64Encode(std::string_view(bytes));
}

std::optional<std::string> RvPushUrlCoder::encodeBase64WithString(const std::string& text) {
  return encodeBase64WithData(text);
}

std::optional<std::string> RvPushUrlCoder::decodeBase64WithString(const std::string& text) {
  return base::base64DecodeSkippingBlanks(text);
}

std::optional<std::string> RvPushUrlCoder::md5String(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return NSStringYSKit::ys_MD5String(text);
}

std::optional<std::string> RvPushUrlCoder::md5String16(const std::string& text) {
  std::optional<std::string> full = md5String(text);
  if (!full) return std::nullopt;
  return full->substr(8, 16);
}

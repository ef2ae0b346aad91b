/*
 * Forwards text coding to the shared string and Base64 helpers, adding the refusal of empty input
 * and the cut of the short digest. Nothing is kept between calls. An empty optional means there is
 * no result, so callers test it before use.
 */
#include "stats/RvStatUrlCoder.h"

#include "base/Base64.h"
#include "foundation/NSStringURLCoder.h"
#include "foundation/NSStringYSKit.h"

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
  // Empty input gives none, not an empty text; encodeBase64WithString inherits this by passing
  // through here.
  if (bytes.empty()) return std::nullopt;
  return base::base64Encode(std::string_view(bytes));
}

std::optional<std::string> RvStatUrlCoder::decodeBase64WithString(const std::string& text) {
  return base::base64DecodeSkippingBlanks(text);
}

std::optional<std::string> RvStatUrlCoder::md5String(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return NSStringYSKit::ys_MD5String(text);
}

std::optional<std::string> RvStatUrlCoder::md5String16(const std::string& text) {
  std::optional<std::string> full = md5String(text);
  if (!full) return std::nullopt;
  // Skips 8 of the 32 digits and keeps 16; the test above matters because empty text has no digest
  // to cut.
  return full->substr(8, 16);
}

std::string RvStatUrlUtil::urlEncode(const std::string& text) { return RvStatUrlCoder::urlEncode(text); }

std::optional<std::string> RvStatUrlUtil::urlDecode(const std::string& text) { return RvStatUrlCoder::urlDecode(text); }

/*
 * These are thin adapters that give the push client one place for its text codings. The work is
 * done by the shared URL, Base64 and MD5 helpers, and this layer adds the rule that empty input to
 * Base64 encoding or MD5 gives none.
 */
#include "push/RvPushUrlUtil.h"

#include "base/Base64.h"
#include "foundation/NSStringURLCoder.h"
#include "foundation/NSStringYSKit.h"
#include "foundation/ServiceRequests.h"

std::string RvPushUrlUtil::urlEncode(const std::string& text) {
  return NSStringURLCoder::encodeToPercentEscapeString(text);
}

std::optional<std::string> RvPushUrlUtil::urlDecode(const std::string& text) {
  return foundation::percentDecodeLenient(text);
}

std::string RvPushUrlCoder::urlEncode(const std::string& text) { return RvPushUrlUtil::urlEncode(text); }

std::optional<std::string> RvPushUrlCoder::urlDecode(const std::string& text) { return RvPushUrlUtil::urlDecode(text); }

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
  // Eight digits are skipped and sixteen kept: for "abc", 900150983CD24FB0D6963F7D28E17F72 becomes
  // 3CD24FB0D6963F7D.
  return full->substr(8, 16);
}

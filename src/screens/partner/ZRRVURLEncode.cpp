/*
 * Percent-codes text byte by byte, so a UTF-8 character outside ASCII becomes several escapes, and
 * leaves decoding to QNPassportRequest.
 */
#include "screens/partner/ZRRVURLEncode.h"

#include <cstring>

#include "social/QNPassportRequest.h"

std::string ZRRVURLEncode::encodeString(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  static constexpr const char* kKept = "-._~!$&'()*+,;=:@/?";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    const bool alphanumeric = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    // strchr also finds the terminating zero of kKept, so a zero byte is ruled out first and
    // becomes "%00".
    if (alphanumeric || (c != 0 && std::strchr(kKept, c) != nullptr)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // High half first, then low: a blank (0x20) gives "%20", and "%" itself gives "%25".
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 0x0F]);
    }
  }
  return out;
}

std::optional<std::string> ZRRVURLEncode::decodeString(std::string_view text) {
  // The same decoding as the passport's: escapes to bytes, "+" kept.
  return QNPassportRequest::urlDecode(text);
}

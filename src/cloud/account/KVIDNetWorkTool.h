#pragma once

#include <string>

#include "base/Json.h"
#include "platform/net/HttpTypes.h"

// Encodings, locale and device fields and default headers of the ID service
// client. Stateless; every function may be called from any thread.
class KVIDNetWorkTool {
 public:
  // Each pair as "key=value&" without escaping, the last "&" removed; "" for
  // no or an empty dictionary.
  static std::string queryStringWithParameters(const base::json& parameters);
  // Now in milliseconds since 1970, "%.0f".
  static std::string callid();
  // The system time zone's identifier (e.g. "Asia/Shanghai").
  static std::string systemTimeZone();
  // "CN" for the locale regions HK, MO and CN (any case), "US" for any other;
  // without a region, "CN" when the first preferred language is zh-Hans.
  static std::string countryCode();
  // The first preferred language as the service names it: zh-Hans* "zh_CN",
  // zh-Hant-HK* "zh_HK", other zh-Hant* "zh_TW", anything else unchanged.
  static std::string systemLanguage();
  // "phone" (the phone interface idiom), "pad" otherwise.
  static std::string deviceType();
  // "CFBundleShortVersionString" of the application.
  static std::string appShortVersion();
  // "Accept-Language" (up to six preferred languages with falling quality)
  // and "User-Agent".
  static platform::net::HttpHeaders defaultHTTPHeaders();
  // Percent escapes of the UTF-8 bytes of everything but ASCII letters,
  // digits and "-._~/?".
  static std::string percentEscapedStringFromString(const std::string& text);
  static bool insensitiveCompareString1String2(const std::string& string1, const std::string& string2);
};

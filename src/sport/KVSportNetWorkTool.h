#pragma once

#include <string>

#include "platform/net/HttpTypes.h"

// Header values and the query escaping of the run service client. Stateless;
// any thread.
class KVSportNetWorkTool {
 public:
  // Now in milliseconds since 1970, "%.0f".
  static std::string callid();
  // The current locale's country code ("" without one).
  static std::string countryCode();
  static std::string systemTimeZone();
  // The first preferred language as the run service names it.
  static std::string systemLanguage();
  static std::string systemLanguageForLanguage(const std::string& language);
  // "ios_phone" (or "ios_pad" on a tablet).
  static std::string deviceType();
  static std::string appShortVersion();
  // "Accept-Language" (at most six preferred languages, q from 1 down to 0.5)
  // and "User-Agent" (transliterated to ASCII when it is not).
  static platform::net::HttpHeaders defaultHTTPHeaders();
  // Escapes all but ASCII letters, digits and "-._~/?", working through the
  // text in chunks of at most 50 characters widened to whole composed
  // character sequences, so no character is split.
  static std::string percentEscapedStringFromString(const std::string& text);
};

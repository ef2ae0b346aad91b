#pragma once

#include <optional>
#include <string>

#include "base/Json.h"

// Class-level utilities of the e-mail account request engine. Stateless; any
// thread.
class WSNetWorkTool {
 public:
  // "?" then "key=value&" per pair without escaping, the last "&" removed; ""
  // for no or an empty dictionary.
  static std::string queryStringWithParameters(const base::json& parameters);
  // 32 lower-case hex digits of the MD5 of the UTF-8 bytes; nothing for "".
  static std::optional<std::string> md5StringFromString(const std::string& text);
  // Marks the file as excluded from the device backup (the extended attribute
  // kDoNotBackupAttribute); a failure is written to the console.
  static void addDoNotBackupAttribute(const std::string& path);
  // Now in milliseconds since 1970, "%.0f".
  static std::string callid();
  // The system time zone's identifier.
  static std::string systemTimeZone();
  // The locale's region as it is; without one, "CN" when the first preferred
  // language is zh-Hans, else "US".
  static std::string countryCode();
  // The first preferred language: zh-Hans* "zh", zh-Hant-HK* "zh_HK", other
  // zh-Hant* "zh_TW", anything else unchanged.
  static std::string systemLanguage();
  // "ios_phone" (the phone idiom) or "ios_pad".
  static std::string deviceType();
  // "CFBundleShortVersionString" of the application.
  static std::string appShortVersion();
  // Standard padded Base64 of the UTF-8 bytes.
  static std::string base64EncodedStringFromString(const std::string& text);

  static constexpr const char* kDoNotBackupAttribute = "user.backup.exclude";
};

/*
 * Supplies the small values the request engine puts into headers, queries and log lines: text
 * conversions, an MD5 digest, and facts about the device, locale and application. Each function
 * computes its result afresh from its argument or the platform, and nothing is cached here. Values
 * that must stay the same across requests have to be kept by the caller, as WSNetWorkConfig does
 * with its headers.
 */
#include "cloud/email/WSNetWorkTool.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "base/Base64.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "platform/SystemInfo.h"
#include "foundation/KVAppCommon.h"
#include "platform/Clock.h"
#include "platform/Console.h"

namespace {

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string valueText(const base::json& value) {
  // A string contributes its bare characters, without JSON quotes; other values take the
  // formatter's text.
  if (value.is_string()) return value.get<std::string>();
  return base::stringWithFormat("%@", value);
}

}  // namespace

std::string WSNetWorkTool::queryStringWithParameters(const base::json& parameters) {
  if (!parameters.is_object() || parameters.empty()) return {};
  std::string query = "?";
  for (auto it = parameters.begin(); it != parameters.end(); ++it) {
    query += base::stringWithFormat("%@=%@&", it.key(), valueText(it.value()));
  }
  // The empty object was turned away above, so the last character is an "&" and not the "?":
  // {"a":"x","b":"y"} has become "?a=x&b=y&" by now.
  query.pop_back();
  return query;
}

std::optional<std::string> WSNetWorkTool::md5StringFromString(const std::string& text) {
  if (text.empty()) return std::nullopt;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1) return std::nullopt;
  std::string hex;
  // Two digits per byte keep leading zeros (10 gives "0a"), so the 16 bytes of an MD5 make 32
  // characters.
  for (unsigned int i = 0; i < length; ++i) hex += base::stringWithFormat("%02x", digest[i]);
  return hex;
}

void WSNetWorkTool::addDoNotBackupAttribute(const std::string& path) {
  static const char kYes[] = "1";
  // The size leaves out the terminating null, so the stored value is the single byte "1". Flags of
  // 0 create the attribute or replace it, so marking a file twice is no error.
  if (::setxattr(path.c_str(), kDoNotBackupAttribute, kYes, sizeof(kYes) - 1, 0) != 0) {
    // Copied at once, since the formatting and console calls below may change errno.
    int code = errno;
    platform::Console::write(
        base::stringWithFormat("error to set do not backup attribute, error = %@",
                               base::stringWithFormat("%@ (%d): %@", path, code, std::strerror(code))));
  }
}

std::string WSNetWorkTool::callid() {
  return base::stringWithFormat("%.0f", platform::Clock::current().now().timeIntervalSince1970() * 1000.0);
}

std::string WSNetWorkTool::systemTimeZone() { return base::Calendar::defaultTimeZone(); }

std::string WSNetWorkTool::countryCode() {
  std::string region = platform::localeRegion();
  if (!region.empty()) return region;
  return startsWith(platform::preferredLanguages().front(), "zh-Hans") ? "CN" : "US";
}

std::string WSNetWorkTool::systemLanguage() {
  std::string first = platform::preferredLanguages().front();
  if (startsWith(first, "zh-Hans")) return "zh";
  // Must come before the plain "zh-Hant" test, which "zh-Hant-HK" would also pass and so end up as
  // "zh_TW".
  if (startsWith(first, "zh-Hant-HK")) return "zh_HK";
  if (startsWith(first, "zh-Hant")) return "zh_TW";
  return first;
}

std::string WSNetWorkTool::deviceType() {
  return base::stringWithFormat("%@_%@", "ios", platform::kPhoneIdiom ? "phone" : "pad");
}

std::string WSNetWorkTool::appShortVersion() { return KVAppCommon::appShortVersion(); }

std::string WSNetWorkTool::base64EncodedStringFromString(const std::string& text) { return base::base64Encode(text); }

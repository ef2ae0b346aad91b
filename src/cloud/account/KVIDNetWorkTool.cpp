#include "cloud/account/KVIDNetWorkTool.h"

#include <strings.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "base/Format.h"
#include "platform/BundleInfo.h"
#include "platform/SystemInfo.h"
#include "foundation/KVAppCommon.h"
#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/ui/Screen.h"

namespace {

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool isAscii(const std::string& text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// The platform's transform to plain ASCII; the text unchanged when it fails.
std::string asciiTransliteration(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Transliterator> transform(icu::Transliterator::createInstance(
      icu::UnicodeString::fromUTF8("Any-Latin; Latin-ASCII; [:^ASCII:] Remove"), UTRANS_FORWARD, status));
  if (U_FAILURE(status) || !transform) return text;
  icu::UnicodeString value = icu::UnicodeString::fromUTF8(text);
  transform->transliterate(value);
  std::string out;
  value.toUTF8String(out);
  return out;
}

std::string valueText(const base::json& value) {
  if (value.is_string()) return value.get<std::string>();
  return base::stringWithFormat("%@", value);
}

}  // namespace

std::string KVIDNetWorkTool::queryStringWithParameters(const base::json& parameters) {
  if (!parameters.is_object() || parameters.empty()) return {};
  std::string query;
  for (auto it = parameters.begin(); it != parameters.end(); ++it) {
    query += base::stringWithFormat("%@=%@&", it.key(), valueText(it.value()));
  }
  query.pop_back();
  return query;
}

std::string KVIDNetWorkTool::callid() {
  return base::stringWithFormat("%.0f", platform::Clock::current().now().timeIntervalSince1970() * 1000.0);
}

std::string KVIDNetWorkTool::systemTimeZone() { return base::Calendar::defaultTimeZone(); }

std::string KVIDNetWorkTool::countryCode() {
  std::string region = platform::localeRegion();
  if (region.empty()) return startsWith(platform::preferredLanguages().front(), "zh-Hans") ? "CN" : "US";
  for (const char* chinese : {"HK", "MO", "CN"}) {
    if (insensitiveCompareString1String2(region, chinese)) return "CN";
  }
  return "US";
}

std::string KVIDNetWorkTool::systemLanguage() {
  std::string first = platform::preferredLanguages().front();
  if (startsWith(first, "zh-Hans")) return "zh_CN";
  if (startsWith(first, "zh-Hant-HK")) return "zh_HK";
  if (startsWith(first, "zh-Hant")) return "zh_TW";
  return first;
}

std::string KVIDNetWorkTool::deviceType() { return platform::kPhoneIdiom ? "phone" : "pad"; }

std::string KVIDNetWorkTool::appShortVersion() { return KVAppCommon::appShortVersion(); }

platform::net::HttpHeaders KVIDNetWorkTool::defaultHTTPHeaders() {
  std::string acceptLanguage;
  std::vector<std::string> languages = platform::preferredLanguages();
  for (size_t i = 0; i < languages.size(); ++i) {
    float q = 1.0f - 0.1f * static_cast<float>(i);
    if (!acceptLanguage.empty()) acceptLanguage += ", ";
    acceptLanguage += base::stringWithFormat("%@;q=%0.1g", languages[i], static_cast<double>(q));
    if (q <= 0.5f) break;
  }

  std::string name = platform::BundleInfo::stringForKey("CFBundleExecutable")
                         .value_or(platform::BundleInfo::stringForKey("CFBundleIdentifier").value_or(""));
  std::string version = KVAppCommon::appShortVersion();
  if (version.empty()) version = KVAppCommon::appBuildVersion();
  std::string userAgent = base::stringWithFormat("%@/%@ (%@; iOS %@; Scale/%0.2f)", name, version,
                                                 platform::Device::model(), platform::Device::systemVersion(),
                                                 platform::ui::Screen::main().scale());
  if (!isAscii(userAgent)) userAgent = asciiTransliteration(userAgent);
  return {{"Accept-Language", acceptLanguage}, {"User-Agent", userAgent}};
}

std::string KVIDNetWorkTool::percentEscapedStringFromString(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_' || c == '~' || c == '/' || c == '?';
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

bool KVIDNetWorkTool::insensitiveCompareString1String2(const std::string& string1, const std::string& string2) {
  return string1.size() == string2.size() && ::strncasecmp(string1.c_str(), string2.c_str(), string1.size()) == 0;
}

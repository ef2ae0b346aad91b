/*
 * Supplies what the ID service's requests are made of: query text, percent escaping, default
 * headers, and the device's region, language and clock as text. The functions keep no state
 * between calls, except that the default headers are cached together with the inputs they were
 * built from. Two ways of writing parameters exist side by side: queryStringWithParameters leaves
 * the text as it is, while percentEscapedStringFromString escapes one name or value at a time.
 */
#include "cloud/account/KVIDNetWorkTool.h"

#include <strings.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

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

// rfind from position 0 compares at the start only and does not search the rest of the text.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool isAscii(const std::string& text) {
  // The unsigned type matters: as a signed char, a byte from 0x80 up would be negative and pass
  // the test.
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// The platform's transform to plain ASCII; the text unchanged when it fails.
std::string asciiTransliteration(const std::string& text) {
  // Three steps in a row: other scripts to Latin letters, accented letters to plain ones, then
  // whatever is still not ASCII is removed. So "é" becomes "e".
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
  // Besides answering early, this guarantees at least one pair, so the pop_back() below has a
  // trailing "&" to remove.
  if (!parameters.is_object() || parameters.empty()) return {};
  std::string query;
  for (auto it = parameters.begin(); it != parameters.end(); ++it) {
    // Names and values go in unescaped: a=1 and b=2 give "a=1&b=2&" before the last character is
    // cut.
    query += base::stringWithFormat("%@=%@&", it.key(), valueText(it.value()));
  }
  query.pop_back();
  return query;
}

// The current time in whole milliseconds since 1970: 1700000000.5 seconds gives "1700000000500".
// Two calls within one millisecond give the same text.
std::string KVIDNetWorkTool::callid() {
  return base::stringWithFormat("%.0f", platform::Clock::current().now().timeIntervalSince1970() * 1000.0);
}

std::string KVIDNetWorkTool::systemTimeZone() { return base::Calendar::defaultTimeZone(); }

std::string KVIDNetWorkTool::countryCode() {
  std::string region = platform::localeRegion();
  // Without a region the first preferred language decides. The list must not be empty, as front()
  // needs an entry.
  if (region.empty()) return startsWith(platform::preferredLanguages().front(), "zh-Hans") ? "CN" : "US";
  for (const char* chinese : {"HK", "MO", "CN"}) {
    // Case does not matter: "hk" gives CN. A region outside the three, such as "TW", gives US.
    if (insensitiveCompareString1String2(region, chinese)) return "CN";
  }
  return "US";
}

std::string KVIDNetWorkTool::systemLanguage() {
  std::string first = platform::preferredLanguages().front();
  if (startsWith(first, "zh-Hans")) return "zh_CN";
  // Has to be tested before the shorter "zh-Hant", which would match it as well and answer zh_TW.
  if (startsWith(first, "zh-Hant-HK")) return "zh_HK";
  if (startsWith(first, "zh-Hant")) return "zh_TW";
  return first;
}

std::string KVIDNetWorkTool::deviceType() { return platform::kPhoneIdiom ? "phone" : "pad"; }

std::string KVIDNetWorkTool::appShortVersion() { return KVAppCommon::appShortVersion(); }

// Collects the inputs first, then compares them with those of the last call under a lock. Equal
// inputs return the stored headers without any formatting.
platform::net::HttpHeaders KVIDNetWorkTool::defaultHTTPHeaders() {
  // What the headers are made of, read for every request; the headers are
  // put together again only when one of them changed.
  struct Made {
    std::vector<std::string> languages;
    std::string name, version, model, systemVersion;
    double scale = 0;
    // Compares every field, so an input added to this struct takes part in the check by itself.
    // One used below but not kept here would leave stale headers in use.
    bool operator==(const Made&) const = default;
  };
  Made from;
  from.languages = platform::preferredLanguages();
  if (auto executable = platform::BundleInfo::stringForKey("CFBundleExecutable")) {
    from.name = std::move(*executable);
  } else {
    from.name = platform::BundleInfo::stringForKey("CFBundleIdentifier").value_or("");
  }
  from.version = KVAppCommon::appShortVersion();
  if (from.version.empty()) from.version = KVAppCommon::appBuildVersion();
  from.model = platform::Device::model();
  from.systemVersion = platform::Device::systemVersion();
  from.scale = platform::ui::Screen::main().scale();

  // Mutex and cache are allocated once and never freed, so a request made while the process exits
  // still finds them.
  static std::mutex* mutex = new std::mutex;
  static auto* last = new std::optional<std::pair<Made, platform::net::HttpHeaders>>;
  std::lock_guard<std::mutex> lock(*mutex);
  if (*last && (*last)->first == from) return (*last)->second;

  std::string acceptLanguage;
  for (size_t i = 0; i < from.languages.size(); ++i) {
    // The weight falls by 0.1 per language: 1, 0.9, 0.8 and so on. The sixth entry reaches 0.5 and
    // ends the loop, so at most six languages are sent.
    float q = 1.0f - 0.1f * static_cast<float>(i);
    if (!acceptLanguage.empty()) acceptLanguage += ", ";
    acceptLanguage += base::stringWithFormat("%@;q=%0.1g", from.languages[i], static_cast<double>(q));
    if (q <= 0.5f) break;
  }
  std::string userAgent = base::stringWithFormat("%@/%@ (%@; iOS %@; Scale/%0.2f)", from.name, from.version, from.model,
                                                 from.systemVersion, from.scale);
  // Header values should be plain ASCII, and an app name may not be. The transform runs only when
  // needed.
  if (!isAscii(userAgent)) userAgent = asciiTransliteration(userAgent);
  platform::net::HttpHeaders headers{{"Accept-Language", acceptLanguage}, {"User-Agent", userAgent}};
  // Replaces the previous entry, so one set is cached at a time. The inputs are moved away here
  // and must not be used afterwards.
  last->emplace(std::move(from), headers);
  return headers;
}

namespace {

// "&", "=", "+", "#" and "%" are not in the list, so a value cannot break the name=value pairs it
// is placed in.
bool isKeptInEscape(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/' || c == '?';
}

}  // namespace

// Works on bytes, so a character outside ASCII becomes several escapes: "a b/é" gives
// "a%20b/%C3%A9". Text that is already escaped is escaped again, "%20" becoming "%2520".
std::string KVIDNetWorkTool::percentEscapedStringFromString(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  // Every parameter of every request passes here: runs of kept bytes are
  // copied whole.
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    size_t run = at;
    while (run < text.size() && isKeptInEscape(static_cast<unsigned char>(text[run]))) ++run;
    out.append(text, at, run - at);
    // The text ended inside a kept run, so there is no byte left to escape at this position.
    if (run == text.size()) break;
    auto c = static_cast<unsigned char>(text[run]);
    // High half first, then low half: a space, 0x20, gives "%20". The array has no closing NUL,
    // hence the explicit length in the append.
    const char escaped[3] = {'%', kHex[c >> 4], kHex[c & 0x0F]};
    out.append(escaped, 3);
    at = run + 1;
  }
  return out;
}

bool KVIDNetWorkTool::insensitiveCompareString1String2(const std::string& string1, const std::string& string2) {
  // The sizes are compared first, so a text does not match a longer one that merely begins with
  // it.
  return string1.size() == string2.size() && ::strncasecmp(string1.c_str(), string2.c_str(), string1.size()) == 0;
}

/*
 * Builds the header values that describe the device, the app and the moment, and escapes text for
 * queries. Most values are read afresh from the platform or the shared app helpers on each call,
 * then put into the form the service expects. The default headers combine the preferred languages
 * with a user agent that is brought down to ASCII where possible. Escaping cuts long text at
 * character boundaries and leaves the escapes themselves to the account client's routine.
 */
#include "sport/KVSportNetWorkTool.h"

#include <unicode/brkiter.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

#include "base/Format.h"
#include "platform/BundleInfo.h"
#include "platform/SystemInfo.h"
#include "cloud/account/KVIDNetWorkTool.h"
#include "cloud/network/KVNetworkCommon.h"
#include "foundation/KVAppCommon.h"
#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/ui/Screen.h"

namespace {

constexpr int32_t kEscapeBatchSize = 50;

// In UTF-8 every byte of a non-ASCII character is above 0x7F, so a test byte by byte is enough.
bool isAscii(const std::string& text) {
  for (unsigned char c : text) {
    if (c > 0x7F) return false;
  }
  return true;
}

std::optional<std::string> asciiTransliteration(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  // Three steps in order: other scripts to Latin letters, accented Latin to plain ("é" becomes
  // "e"), then whatever is still not ASCII is removed.
  std::unique_ptr<icu::Transliterator> transform(icu::Transliterator::createInstance(
      icu::UnicodeString::fromUTF8("Any-Latin; Latin-ASCII; [:^ASCII:] Remove"), UTRANS_FORWARD, status));
  if (U_FAILURE(status) || !transform) return std::nullopt;
  icu::UnicodeString value = icu::UnicodeString::fromUTF8(text);
  transform->transliterate(value);
  std::string out;
  value.toUTF8String(out);
  return out;
}

// The same escapes as the account client's.
void escapeInto(const std::string& bytes, std::string& out) {
  out += KVIDNetWorkTool::percentEscapedStringFromString(bytes);
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::string KVSportNetWorkTool::callid() {
  return base::stringWithFormat("%.0f", platform::Clock::current().now().timeIntervalSince1970() * 1000.0);
}

std::string KVSportNetWorkTool::countryCode() { return KVNetworkCommon::currentCountryCode(); }

std::string KVSportNetWorkTool::systemTimeZone() { return KVNetworkCommon::curTimeZone(); }

std::string KVSportNetWorkTool::systemLanguage() {
  auto languages = platform::preferredLanguages();
  return systemLanguageForLanguage(languages.empty() ? std::string() : languages.front());
}

// The Hong Kong test must come before the general "zh-Hant" one, which would match it too. So
// "zh-Hant-HK" gives "zh_HK", "zh-Hant-TW" gives "zh_TW", "zh-Hans-CN" gives "zh", and "en-US" or
// an empty string comes back unchanged.
std::string KVSportNetWorkTool::systemLanguageForLanguage(const std::string& language) {
  if (startsWith(language, "zh-Hant-HK")) return "zh_HK";
  if (startsWith(language, "zh-Hans")) return "zh";
  if (startsWith(language, "zh-Hant")) return "zh_TW";
  return language;
}

std::string KVSportNetWorkTool::deviceType() {
  return base::stringWithFormat("%@_%@", "ios", platform::kPhoneIdiom ? "phone" : "pad");
}

std::string KVSportNetWorkTool::appShortVersion() { return KVAppCommon::appShortVersion(); }

platform::net::HttpHeaders KVSportNetWorkTool::defaultHTTPHeaders() {
  platform::net::HttpHeaders headers;
  std::string acceptLanguage;
  std::vector<std::string> languages = platform::preferredLanguages();
  for (size_t i = 0; i < languages.size(); ++i) {
    float q = 1.0f - 0.1f * static_cast<float>(i);
    if (!acceptLanguage.empty()) acceptLanguage += ", ";
    acceptLanguage += base::stringWithFormat("%@;q=%0.1g", languages[i], static_cast<double>(q));
    // Checked after the append, so the sixth language (i = 5, q = 0.5) is still listed. Two
    // languages give "zh-Hans-CN;q=1, en-US;q=0.9".
    if (q <= 0.5f) break;
  }
  headers.emplace_back("Accept-Language", acceptLanguage);

  std::string name = platform::BundleInfo::stringForKey("CFBundleExecutable")
                         .value_or(platform::BundleInfo::stringForKey("CFBundleIdentifier").value_or(""));
  std::string version = KVAppCommon::appShortVersion();
  if (version.empty()) version = KVAppCommon::appBuildVersion();
  std::string userAgent =
      base::stringWithFormat("%@/%@ (%@; iOS %@; Scale/%0.2f)", name, version, platform::Device::model(),
                             platform::Device::systemVersion(), platform::ui::Screen::main().scale());
  // If ICU cannot build the transform, the user agent is sent as it was.
  if (!isAscii(userAgent)) {
    if (auto ascii = asciiTransliteration(userAgent)) userAgent = *ascii;
  }
  headers.emplace_back("User-Agent", userAgent);
  return headers;
}

std::string KVSportNetWorkTool::percentEscapedStringFromString(const std::string& text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  std::string out;
  // Without a break iterator the text is escaped in one piece.
  if (U_FAILURE(status) || !characters) {
    escapeInto(text, out);
    return out;
  }
  characters->setText(unicode);
  int32_t index = 0;
  while (index < unicode.length()) {
    // Offsets count UTF-16 units, not characters. With a surrogate pair at units 49 and 50, the
    // end 50 falls inside it and following() moves it to 51 or later.
    int32_t end = std::min(index + kEscapeBatchSize, unicode.length());
    if (!characters->isBoundary(end)) end = characters->following(end);
    // Takes the rest of the text when no later boundary is found, so index grows on each pass and
    // the loop ends.
    if (end == icu::BreakIterator::DONE || end <= index) end = unicode.length();
    std::string chunk;
    unicode.tempSubStringBetween(index, end).toUTF8String(chunk);
    escapeInto(chunk, out);
    index = end;
  }
  return out;
}

/*
 * Derives the language list and the region from the user's settings. preferredLanguages() takes
 * the stored list first and turns to the locale when that yields nothing, while localeRegion()
 * reads the locale alone. Both cut the locale up with localeParts(), so a change to the splitting
 * affects the two of them.
 */
#include "platform/SystemInfo.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "platform/Preferences.h"

namespace platform {

namespace {

std::vector<std::string> localeParts() {
  std::string locale = base::Calendar::defaultLocale();
  // Without an '@', find gives npos and substr keeps the whole text.
  locale = locale.substr(0, locale.find('@'));
  std::vector<std::string> parts;
  std::string part;
  for (char c : locale) {
    if (c == '_' || c == '-') {
      parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  parts.push_back(part);
  return parts;
}

bool allOf(const std::string& text, int (*test)(int)) {
  for (char c : text) {
    // The character tests are undefined for negative values, which a plain char can hold, hence
    // the cast.
    if (!test(static_cast<unsigned char>(c))) return false;
  }
  return !text.empty();
}

}  // namespace

std::vector<std::string> preferredLanguages() {
  std::vector<std::string> languages;
  if (auto stored = platform::Preferences::standard().objectForKey("AppleLanguages"); stored && stored->is_array()) {
    for (const auto& entry : *stored) {
      if (entry.is_string() && !entry.get_ref<const std::string&>().empty())
        languages.push_back(entry.get<std::string>());
    }
  }
  // Also reached when the stored list holds only empty or non-text entries.
  if (languages.empty()) {
    std::string tag;
    for (const std::string& part : localeParts()) {
      if (part.empty()) continue;
      if (!tag.empty()) tag += "-";
      tag += part;
    }
    languages.push_back(tag.empty() ? "en" : tag);
  }
  return languages;
}

std::string localeRegion() {
  std::vector<std::string> parts = localeParts();
  // Starts at 1 because the language "en" would itself pass the two-letter test. "es_419" gives
  // "419".
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if ((part.size() == 2 && allOf(part, std::isalpha)) || (part.size() == 3 && allOf(part, std::isdigit))) {
      std::string region = part;
      for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return region;
    }
  }
  return {};
}

}  // namespace platform

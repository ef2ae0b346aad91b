/*
 * Switches the preferred language, the string tables and the default locale together, and later
 * puts the earlier values back. The first set saves them, further sets only change the current
 * ones, and restore clears the flag so that the next set saves afresh.
 */
#include "ui/GalleryLanguage.h"

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "base/Localization.h"
#include "platform/Preferences.h"

namespace ui {

namespace {

constexpr const char* kLanguagesKey = "AppleLanguages";

}  // namespace

void GalleryLanguage::set(const std::string& language, const std::string& locale) {
  platform::Preferences& standard = platform::Preferences::standard();
  if (!set_) {
    previousLanguages_ = standard.objectForKey(kLanguagesKey);
    previousTables_ = base::localizationLanguage();
    previousLocale_ = base::Calendar::defaultLocale();
    set_ = true;
  }
  standard.setObjectForKey(base::json::array({language}), kLanguagesKey);
  base::setLocalizationLanguage(language);
  base::Calendar::setDefaultLocale(locale);
}

void GalleryLanguage::restore() {
  if (!set_) return;
  set_ = false;
  platform::Preferences& standard = platform::Preferences::standard();
  // If nothing was stored before, the key is removed, so that it is absent again and not left with
  // the gallery's language.
  if (previousLanguages_) {
    standard.setObjectForKey(*previousLanguages_, kLanguagesKey);
  } else {
    standard.removeObjectForKey(kLanguagesKey);
  }
  base::setLocalizationLanguage(previousTables_);
  base::Calendar::setDefaultLocale(previousLocale_);
}

}  // namespace ui

#pragma once

#include <string>
#include <vector>

namespace platform {

// The user's preferred languages, most preferred first: the standard
// preferences' "AppleLanguages" list when it holds texts, else the default
// locale as a language tag ("en_US" gives "en-US").
std::vector<std::string> preferredLanguages();
// The default locale's region ("US" for "en_US", "CN" for "zh_Hans_CN"), or "".
std::string localeRegion();
// The application runs as on a phone, not a tablet.
inline constexpr bool kPhoneIdiom = true;

}  // namespace platform

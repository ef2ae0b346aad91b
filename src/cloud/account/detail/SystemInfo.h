#pragma once

#include <string>
#include <vector>

namespace cloud::detail {

// The user's preferred languages, most preferred first: the standard
// preferences' "AppleLanguages" list when it holds texts, else the default
// locale as a language tag ("en_US" gives "en-US").
std::vector<std::string> preferredLanguages();
// The default locale's region ("US" for "en_US", "CN" for "zh_Hans_CN"), or "".
std::string localeRegion();
// The machine standing for the phone's model, and the system's release.
std::string deviceModel();
std::string systemVersion();
// There is no screen here; the phone class the application targets has 2.
inline constexpr double kMainScreenScale = 2.0;
inline constexpr bool kPhoneIdiom = true;

}  // namespace cloud::detail

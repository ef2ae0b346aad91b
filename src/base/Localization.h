#pragma once

#include <string>

namespace base {

// Texts shown to the user come from string tables: JSON objects of key ->
// text in <root>/strings/<language>/<table>.json. The root defaults to the
// repository's resources/ folder; the language to "en". Tables are read once
// per language and kept; changing the language or the root drops them.
// Every function is thread safe.

void setLocalizationLanguage(const std::string& language);  // "en", "zh-Hans", ...
std::string localizationLanguage();
void setLocalizationRoot(const std::string& resourceRoot);
std::string localizationRoot();

// The text for `key` in `table` of the current language. A missing table,
// an unreadable one, a missing key or a value that is not a text answers the
// key itself, as the platform does. With `bundle`, the table comes from the
// resource bundle of that name, <root>/<bundle>.bundle/strings/<language>/.
std::string localized(const std::string& key, const std::string& table = "Localizable", const std::string& bundle = "");
// The same, answering `defaultValue` where localized answers the key.
std::string localizedWithDefault(const std::string& key, const std::string& table, const std::string& defaultValue,
                                 const std::string& bundle = "");

}  // namespace base

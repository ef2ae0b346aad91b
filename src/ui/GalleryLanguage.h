#pragma once

#include <optional>
#include <string>

#include "base/Json.h"

namespace ui {

// A gallery entry's interface language and locale: set() in its build
// switches the application's preferred language ("AppleLanguages"), the
// string tables and the default locale; restore() in its tear-down gives
// back what was there. Main thread.
class GalleryLanguage {
 public:
  // `language` "zh-Hans", "en", ...; `locale` an ICU locale id ("zh_Hans_CN").
  void set(const std::string& language, const std::string& locale);
  void restore();

 private:
  bool set_ = false;
  std::optional<base::json> previousLanguages_;
  std::string previousTables_;
  std::string previousLocale_;
};

}  // namespace ui

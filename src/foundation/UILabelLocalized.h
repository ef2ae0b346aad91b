#pragma once

#include <string>

#include "platform/ui/Label.h"

// Labels whose text is a key of the "Localizable" string table, as interface
// files set them.
class UILabelLocalized {
 public:
  // The label shows the key's text in the current language (the key itself
  // when the table has no such key).
  static void setLocalizedString(platform::ui::Label& label, const std::string& key);
  // The label's current text.
  static std::string LocalizedString(const platform::ui::Label& label);
};

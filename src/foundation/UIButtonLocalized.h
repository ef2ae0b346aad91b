#pragma once

#include <string>

#include "platform/ui/Button.h"

// Buttons whose normal title is a key of the "Localizable" string table, as
// interface files set them.
class UIButtonLocalized {
 public:
  // The normal-state title becomes the key's text in the current language
  // (the key itself when the table has no such key).
  static void setLocalizedString(platform::ui::Button& button, const std::string& key);
  // The title label's current text.
  static std::string LocalizedString(const platform::ui::Button& button);
};

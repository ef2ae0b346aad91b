/*
 * Sets a button's normal title from a string table key and reads back the text its title label
 * holds, not the key.
 */
#include "foundation/UIButtonLocalized.h"

#include "base/Localization.h"

void UIButtonLocalized::setLocalizedString(platform::ui::Button& button, const std::string& key) {
  button.setTitle(base::localized(key, "Localizable"), platform::ui::ControlState::normal);
}

std::string UIButtonLocalized::LocalizedString(const platform::ui::Button& button) {
  return button.titleLabel()->text();
}

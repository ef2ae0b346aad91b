/*
 * Sets a label's text from a string table key and reads back the text, not the key.
 */
#include "foundation/UILabelLocalized.h"

#include "base/Localization.h"

void UILabelLocalized::setLocalizedString(platform::ui::Label& label, const std::string& key) {
  label.setText(base::localized(key, "Localizable"));
}

std::string UILabelLocalized::LocalizedString(const platform::ui::Label& label) { return label.text(); }

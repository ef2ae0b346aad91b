#pragma once

#include <memory>
#include <string>

#include "base/Localization.h"
#include "platform/ui/Label.h"
#include "support/TestSupport.h"
#include "support/ui/ScreenWorld.h"
#include "ui/hud/ZRProgressHUD.h"

namespace tarlin::test {

// The shipped English string tables instead of the test world's keys.
inline void useShippedStrings() { base::setLocalizationRoot(sourceDirectory() + "/resources"); }

// What a label shows, plain or attributed.
inline std::string shownText(const platform::ui::Label& label) {
  return label.attributedText() ? label.attributedText()->string() : label.text();
}

// The text of the progress indicator ("" when it never showed one).
inline std::string hudText() {
  auto label = ZRProgressHUD::sharedView()->existingStatusLabel();
  return label ? shownText(*label) : std::string();
}

}  // namespace tarlin::test

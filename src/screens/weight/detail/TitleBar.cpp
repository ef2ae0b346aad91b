/*
 * Builds the two pieces these screens share beyond the plain bar: a bar look with a text button at
 * the right, and the button that removes a scale.
 */
#include "screens/weight/detail/TitleBar.h"

#include "base/Localization.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

namespace screens::weight::detail {

using platform::ui::Rect;

KVNavigationBarView::Look titleBarLookWithButton() {
  // Works on a copy, so the shared look stays as it is while any later change to it carries over
  // to this one too.
  KVNavigationBarView::Look look = kTitleBarLook;
  look.right = KVNavigationBarView::SideButton{.color = KVAppColor::kvAppTintColor(),
                                               .disabledColor = KVAppColor::kvDisabledLightGrayTextColor(),
                                               .font = KVAppFonts::systemFontOfSize(16),
                                               .edge = 4,
                                               .width = 64};
  return look;
}

// The button comes back with no tap action and in no view; the caller adds both. `buttonId`
// becomes its accessibility identifier.
std::shared_ptr<platform::ui::Button> makeRemoveScaleButton(const Rect& frame, const char* buttonId) {
  auto remove = platform::ui::Button::create(frame);
  remove->setAccessibilityIdentifier(buttonId);
  remove->setBackgroundColor(platform::ui::Color::white());
  remove->setTitle(base::localized("scale_delete"), platform::ui::ControlState::normal);
  remove->setTitleColor(KVAppColor::kvWeightStandardHightColor(), platform::ui::ControlState::normal);
  remove->titleLabel()->setFont(KVAppFonts::systemFontOfSize(16));
  remove->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  return remove;
}

}  // namespace screens::weight::detail

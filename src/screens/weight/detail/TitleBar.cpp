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

std::shared_ptr<platform::ui::Button> addTitleBarButton(platform::ui::View& root, const std::string& title,
                                                        const char* buttonId) {
  constexpr double kWidth = 64;
  auto button = platform::ui::Button::create(Rect::make(root.bounds().size.width - kWidth - 4, 20, kWidth, 44));
  button->setTitle(title, platform::ui::ControlState::normal);
  button->setTitleColor(KVAppColor::kvAppTintColor(), platform::ui::ControlState::normal);
  button->setTitleColor(KVAppColor::kvDisabledLightGrayTextColor(), platform::ui::ControlState::disabled);
  button->titleLabel()->setFont(KVAppFonts::systemFontOfSize(16));
  button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  button->setAccessibilityIdentifier(buttonId);
  root.addSubview(button);
  return button;
}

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

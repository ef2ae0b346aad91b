/*
 * Builds the bar from fixed frames and returns it together with its parts. The title comes back
 * without text and the buttons without actions, so the caller completes them through the returned
 * struct. `right` stays null when no title was given for it and has to be tested before use. The
 * frames are computed once from `width` and do not follow a later change of it.
 */
#include "screens/profile/detail/ProfileBar.h"

#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Rect;

namespace screens::profile::detail {

namespace {

// Of the bar's 64 points the top 20 stay free for the status bar, which leaves 44 for the
// controls.
constexpr double kStatusBar = 20;
constexpr double kButtonWidth = 64;

}  // namespace

ProfileBar ProfileBar::make(double width, const std::string& rightTitle) {
  ProfileBar bar;
  bar.view = platform::ui::View::create(Rect::make(0, 0, width, kHeight));
  bar.view->setBackgroundColor(platform::ui::Color::white());
  // The line lies inside the bar, from 63.5 to 64, so it adds nothing to the height.
  auto hairline = platform::ui::View::create(Rect::make(0, kHeight - 0.5, width, 0.5));
  hairline->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
  bar.view->addSubview(hairline);
  const double barHeight = kHeight - kStatusBar;

  bar.back = platform::ui::Button::create(Rect::make(0, kStatusBar, 44, barHeight));
  bar.back->setImage(
      platform::graphics::ImageCatalog::shared().named("profile_back", platform::ui::Screen::main().scale()),
      platform::ui::ControlState::normal);
  bar.back->setAccessibilityIdentifier("profile.back");
  bar.view->addSubview(bar.back);

  // The same room is kept at both sides, even without a right button, so the text is centred on
  // the bar itself. At width 320 the title spans 64 to 256, where the right button begins.
  bar.title = platform::ui::Label::create(Rect::make(kButtonWidth, kStatusBar, width - 2 * kButtonWidth, barHeight));
  bar.title->setFont(KVAppFonts::boldSystemFontOfSize(17));
  bar.title->setTextColor(KVAppColor::kvDarkTextColor());
  bar.title->setTextAlignment(platform::ui::TextAlignment::center);
  bar.view->addSubview(bar.title);

  if (!rightTitle.empty()) {
    bar.right = platform::ui::Button::create(Rect::make(width - kButtonWidth, kStatusBar, kButtonWidth, barHeight));
    bar.right->setTitle(rightTitle, platform::ui::ControlState::normal);
    bar.right->setTitleColor(KVAppColor::kvAppTintColor(), platform::ui::ControlState::normal);
    bar.right->setTitleColor(KVAppColor::kvDisabledLightGrayTextColor(), platform::ui::ControlState::disabled);
    bar.right->titleLabel()->setFont(KVAppFonts::systemFontOfSize(16));
    bar.right->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
    bar.view->addSubview(bar.right);
  }
  return bar;
}

}  // namespace screens::profile::detail

#include "screens/run/detail/PhotoScreenLayout.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "screens/run/detail/RunLook.h"

namespace screens::run::detail {

PhotoScreenLayout photoScreenLayout(const char* backId, const char* titleId, const char* scrollId,
                                    const char* contentId) {
  using platform::ui::Rect;
  const Rect screen = platform::ui::Screen::main().bounds();
  const double w = screen.size.width;
  PhotoScreenLayout made;
  made.root = platform::ui::View::create(screen);
  made.root->setBackgroundColor(rgb(30, 30, 30));
  auto back = platform::ui::Button::create(Rect::make(0, 20, 56, 44));
  back->setImage(image("run_detail_back_icon"), platform::ui::ControlState::normal);
  back->setAccessibilityIdentifier(backId);
  made.root->addSubview(back);
  auto title = platform::ui::Label::create(Rect::make(80, 20, w - 160, 44));
  title->setAccessibilityIdentifier(titleId);
  title->setFont(platform::ui::Font::boldSystemFontOfSize(17));
  title->setTextColor(platform::ui::Color::white());
  title->setTextAlignment(platform::ui::TextAlignment::center);
  made.root->addSubview(title);
  made.scroll = platform::ui::ScrollView::create(
      Rect::make(0, PhotoScreenLayout::kBarHeight, w, screen.size.height - PhotoScreenLayout::kBarHeight));
  made.scroll->setAccessibilityIdentifier(scrollId);
  made.root->addSubview(made.scroll);
  made.content = platform::ui::View::create(made.scroll->bounds());
  made.content->setAccessibilityIdentifier(contentId);
  made.scroll->addSubview(made.content);
  return made;
}

}  // namespace screens::run::detail

#include "screens/run/detail/PhotoScreenLayout.h"

#include "platform/ui/Screen.h"
#include "screens/run/detail/RunLook.h"
#include "ui/navigation/KVNavigationBarView.h"

namespace screens::run::detail {

PhotoScreenLayout photoScreenLayout(const char* backId, const char* titleId, const char* scrollId,
                                    const char* contentId) {
  using platform::ui::Rect;
  const Rect screen = platform::ui::Screen::main().bounds();
  const double w = screen.size.width;
  PhotoScreenLayout made;
  made.root = platform::ui::View::create(screen);
  made.root->setBackgroundColor(rgb(30, 30, 30));
  KVNavigationBarView::addBackAndTitle(*made.root, w, {}, {.back = backId, .title = titleId},
                                       {.back = {.image = "run_detail_back_icon", .width = 56},
                                        .titleSide = 80,
                                        .titleColor = platform::ui::Color::white(),
                                        .titleFont = platform::ui::Font::boldSystemFontOfSize(17)});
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

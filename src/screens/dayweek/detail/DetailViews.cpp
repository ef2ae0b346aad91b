/*
 * Makes labels and views whose accessibility identifier doubles as their outlet name, and lifts
 * single views out of loaded interface files.
 */
#include "screens/dayweek/detail/DetailViews.h"

#include "foundation/KVLogger.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace screens::dayweek {

double screenWidth() { return platform::ui::Screen::main().bounds().size.width; }

std::shared_ptr<platform::ui::Label> makeLabel(const std::string& identifier, const platform::graphics::Font& font,
                                               const platform::ui::Color& color,
                                               platform::ui::TextAlignment alignment) {
  auto label = platform::ui::Label::create();
  label->setAccessibilityIdentifier(identifier);
  label->setFont(font);
  label->setTextColor(color);
  label->setTextAlignment(alignment);
  return label;
}

std::shared_ptr<platform::ui::View> makeView(const std::string& identifier) {
  auto view = platform::ui::View::create();
  view->setAccessibilityIdentifier(identifier);
  return view;
}

std::shared_ptr<platform::ui::View> topLevelView(const std::string& nibName, size_t index) {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(nibName);
  if (!loaded.ok()) {
    KVERR(loaded.error().message);
    return nullptr;
  }
  const auto& views = loaded.value()->subviews();
  // Indexes count from 0, so a holder with two subviews accepts 0 and 1.
  if (index >= views.size()) {
    KVERR("the interface file " + nibName + " has no top-level view " + std::to_string(index));
    return nullptr;
  }
  // The pointer is copied before the removal, because `views` may refer to the very list that
  // removeFromSuperview changes. The copy also keeps the view alive once the holder is released,
  // and the removal leaves it free to join another parent.
  std::shared_ptr<platform::ui::View> view = views[index];
  view->removeFromSuperview();
  return view;
}

}  // namespace screens::dayweek

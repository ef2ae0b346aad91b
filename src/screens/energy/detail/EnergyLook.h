#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class Button;
class Label;
class View;
}  // namespace platform::ui

// What the missions and history screens share: the orange header with its
// picture, the total credit in the middle, back on the left and a text button
// on the right, and the orange outlined buttons. Main thread.
namespace screens::energy::detail {

inline constexpr platform::graphics::Color kOrange{1, 85.0 / 255, 0, 1};
inline constexpr double kHeaderHeight = 200;
inline constexpr double kFailRowWidth = 203;
inline constexpr const char* kExplanationText = "能量说明";
inline constexpr const char* kMallText = "积分商城";

// The header: the top picture (id `topId`) over the whole header, the total
// label (id `totalId`), a back button (id `backId`).
std::shared_ptr<platform::ui::View> buildHeader(double width, const std::string& topId, const std::string& totalId,
                                                const std::string& backId);
// A white text button at the header's top right.
std::shared_ptr<platform::ui::Button> headerButton(double width, const std::string& id, const std::string& title);
// A white button with an orange border and title.
std::shared_ptr<platform::ui::Button> outlinedButton(const platform::ui::Rect& frame, const std::string& title);
// The total's shadow: offset (0, 2), black at 0.16.
void shadowTotal(platform::ui::Label& total);
std::shared_ptr<const platform::graphics::Image> image(const std::string& name);

// A label in `font` and `color`, found by `id`; the cells' texts.
std::shared_ptr<platform::ui::Label> label(const char* id, const platform::graphics::Font& font,
                                           const platform::graphics::Color& color);

// A cell of class `Cell` from the interface file `nibName`, or null.
template <class Cell>
std::shared_ptr<Cell> cellFromNib(const std::string& nibName) {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(nibName);
  if (!loaded.ok()) return nullptr;
  return std::dynamic_pointer_cast<Cell>(*loaded);
}

// Each button found under `root` by its id runs its action on the screen
// while the screen lives; an id not found is passed over.
template <class Screen, size_t N>
void connectButtons(const std::shared_ptr<platform::ui::View>& root, std::weak_ptr<Screen> screen,
                    const std::pair<const char*, void (Screen::*)()> (&actions)[N]) {
  for (const auto& [id, action] : actions) {
    if (auto button = platform::ui::outlet<platform::ui::Button>(root, id)) {
      button->addAction([screen, action = action] {
        if (auto self = screen.lock()) ((*self).*action)();
      });
    }
  }
}

}  // namespace screens::energy::detail

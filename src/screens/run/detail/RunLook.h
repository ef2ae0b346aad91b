#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/AttributedString.h"
#include "platform/Console.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "sport/AttributedText.h"

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class Button;
}

namespace screens::run::detail {

constexpr platform::graphics::Color rgb(double red, double green, double blue, double alpha = 1) {
  return {red / 255.0, green / 255.0, blue / 255.0, alpha};
}

// A text of the run screens' table "RunLocalizable".
std::string runText(const std::string& key);
// An application image at the main screen's scale.
std::shared_ptr<const platform::graphics::Image> image(const std::string& name);
// An image of `size` points filled with one colour.
std::shared_ptr<const platform::graphics::Image> imageWithColor(const platform::graphics::Color& color,
                                                                const platform::graphics::Size& size);

// The run orange of the white pages' bar buttons.
inline constexpr platform::graphics::Color kBarOrange = rgb(250, 93, 37);
// The back button of the white run pages' title bar: "back" in the run
// orange, 4 points in, its title 12 points further.
KVNavigationBarView::SideButton textBackButton(std::optional<platform::graphics::Font> font = std::nullopt);

// A label in one font and colour, found by `identifier`.
std::shared_ptr<platform::ui::Label> label(const platform::graphics::Rect& frame, const platform::graphics::Font& font,
                                           const platform::graphics::Color& color, const char* identifier,
                                           platform::ui::TextAlignment alignment = platform::ui::TextAlignment::center);
// A button that shows the image `imageName` unscaled in its middle, found by
// `identifier`.
std::shared_ptr<platform::ui::Button> iconButton(const platform::graphics::Rect& frame, const char* imageName,
                                                 const char* identifier);

// The view the interface file `nibName` makes, as a T; none when the file is
// missing (said on the console under `logAs` where one is given) or makes
// another kind of view.
template <class T>
std::shared_ptr<T> viewOfNib(const char* nibName, const char* logAs = nullptr) {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(nibName);
  if (!loaded.ok()) {
    if (logAs) platform::Console::write(std::string(logAs) + ": ", loaded.error().message);
    return nullptr;
  }
  return std::dynamic_pointer_cast<T>(*loaded);
}

// The sport engine's styled text as the labels take it (an empty font name
// is the system font).
platform::graphics::AttributedString attributed(const sport::AttributedText& text);

}  // namespace screens::run::detail

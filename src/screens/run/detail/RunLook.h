#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Label.h"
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

// A label in one font and colour, found by `identifier`.
std::shared_ptr<platform::ui::Label> label(const platform::graphics::Rect& frame, const platform::graphics::Font& font,
                                           const platform::graphics::Color& color, const char* identifier,
                                           platform::ui::TextAlignment alignment = platform::ui::TextAlignment::center);
// A button that shows the image `imageName` unscaled in its middle, found by
// `identifier`.
std::shared_ptr<platform::ui::Button> iconButton(const platform::graphics::Rect& frame, const char* imageName,
                                                 const char* identifier);

// The sport engine's styled text as the labels take it (an empty font name
// is the system font).
platform::graphics::AttributedString attributed(const sport::AttributedText& text);

}  // namespace screens::run::detail

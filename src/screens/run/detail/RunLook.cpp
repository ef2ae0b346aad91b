#include "screens/run/detail/RunLook.h"

#include <algorithm>

#include "base/Localization.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

namespace screens::run::detail {

std::string runText(const std::string& key) { return base::localized(key, "RunLocalizable"); }

std::shared_ptr<const platform::graphics::Image> image(const std::string& name) {
  return platform::graphics::ImageCatalog::shared().named(name, platform::ui::Screen::main().scale());
}

std::shared_ptr<const platform::graphics::Image> imageWithColor(const platform::graphics::Color& color,
                                                                const platform::graphics::Size& size) {
  const platform::graphics::Size at{std::max(size.width, 1.0), std::max(size.height, 1.0)};
  auto filled = platform::graphics::Image::filled(color, at, platform::ui::Screen::main().scale());
  if (!filled.ok()) return nullptr;
  return std::make_shared<const platform::graphics::Image>(std::move(filled).value());
}

KVNavigationBarView::SideButton textBackButton(std::optional<platform::graphics::Font> font) {
  return {.title = runText("run_setting_btn_back"),
          .color = kBarOrange,
          .font = std::move(font),
          .insets = {0, 12, 0, 0},
          .edge = 4,
          .width = 60};
}

std::shared_ptr<platform::ui::Label> label(const platform::graphics::Rect& frame, const platform::graphics::Font& font,
                                           const platform::graphics::Color& color, const char* identifier,
                                           platform::ui::TextAlignment alignment) {
  auto made = platform::ui::Label::create(frame);
  made->setFont(font);
  made->setTextColor(color);
  made->setTextAlignment(alignment);
  made->setAccessibilityIdentifier(identifier);
  return made;
}

std::shared_ptr<platform::ui::Button> iconButton(const platform::graphics::Rect& frame, const char* imageName,
                                                 const char* identifier) {
  auto button = platform::ui::Button::create(frame);
  button->setImage(image(imageName), platform::ui::ControlState::normal);
  button->imageView()->setContentMode(platform::ui::ContentsGravity::center);
  button->setAccessibilityIdentifier(identifier);
  return button;
}

platform::graphics::AttributedString attributed(const sport::AttributedText& text) {
  platform::graphics::AttributedString made;
  for (const auto& run : text.runs) {
    const platform::graphics::Font font = run.fontName.empty()
                                              ? platform::graphics::Font::systemFontOfSize(run.fontSize)
                                              : platform::graphics::Font::fontWithNameSize(run.fontName, run.fontSize);
    made.append(platform::graphics::AttributedString(
        run.text, {.font = font,
                   .foregroundColor =
                       platform::graphics::Color{run.color.red, run.color.green, run.color.blue, run.color.alpha}}));
  }
  return made;
}

}  // namespace screens::run::detail

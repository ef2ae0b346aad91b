#pragma once

#include <memory>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace platform::ui {

// A view showing one text. Defaults as the platform's: system font of
// 17 points, black text, no background.
class Label : public View {
 public:
  explicit Label(const Rect& frame = {}) : View(frame) {}
  static std::shared_ptr<Label> create(const Rect& frame = {}) { return std::make_shared<Label>(frame); }

  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  const Font& font() const { return font_; }
  void setFont(Font font) { font_ = std::move(font); }
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color) { textColor_ = color; }

 private:
  std::string text_;
  Font font_ = Font::systemFontOfSize(17);
  Color textColor_ = Color::black();
};

}  // namespace platform::ui

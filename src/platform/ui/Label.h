#pragma once

#include <memory>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace platform::ui {

enum class TextAlignment { left, center, right };

// A view showing one text, drawn centred vertically in its bounds with the
// installed text measurer's line breaks. Defaults as the platform's: system
// font of 17 points, black text, left aligned, no background, and no
// touches (a tap falls through to the view below).
class Label : public View {
 public:
  UI_VIEW_CLASS(Label, View)
  explicit Label(const Rect& frame = {}) : View(frame) { setUserInteractionEnabled(false); }
  static std::shared_ptr<Label> create(const Rect& frame = {}) { return std::make_shared<Label>(frame); }

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const Font& font() const { return font_; }
  void setFont(Font font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);

 protected:
  void drawRect(graphics::GraphicsContext& context, const Rect& rect) override;

 private:
  std::string text_;
  Font font_ = Font::systemFontOfSize(17);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::left;
};

}  // namespace platform::ui

#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/Font.h"
#include "platform/ui/ScrollView.h"

namespace platform::ui {

// A scrolling text. Its content size follows the text, the font and the
// view's width through the installed text measurer (see contentHeightFor),
// recomputed whenever one of them changes; the content offset stays where it
// was. Defaults as the platform's: system font of 12 points, black text,
// editable, non-contiguous layout allowed.
class TextView : public ScrollView {
 public:
  // Space between the view's top and bottom edges and the text.
  static constexpr double kVerticalInset = 8;
  // Space at each side of a line.
  static constexpr double kLinePadding = 5;

  explicit TextView(const Rect& frame = {});
  static std::shared_ptr<TextView> create(const Rect& frame = {}) { return std::make_shared<TextView>(frame); }

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const Font& font() const { return font_; }
  void setFont(Font font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color) { textColor_ = color; }
  bool isEditable() const { return editable_; }
  void setEditable(bool editable) { editable_ = editable; }
  bool allowsNonContiguousLayout() const { return allowsNonContiguousLayout_; }
  void setAllowsNonContiguousLayout(bool allows) { allowsNonContiguousLayout_ = allows; }

  // The layout: the text in the font measured by the installed TextMeasurer
  // in the width less the padding at both sides (an empty text as one line);
  // the height is the lines' height plus both insets.
  static double contentHeightFor(std::string_view text, const Font& font, double width);

 protected:
  void frameDidChange() override;

 private:
  void layout();

  std::string text_;
  Font font_ = Font::systemFontOfSize(12);
  Color textColor_ = Color::black();
  bool editable_ = true;
  bool allowsNonContiguousLayout_ = true;
};

}  // namespace platform::ui

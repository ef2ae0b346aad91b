#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/AttributedString.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace platform::ui {

enum class TextAlignment { left, center, right };

// A view showing one text, drawn centred vertically in its bounds with the
// installed text measurer's line breaks. Defaults as the platform's: system
// font of 17 points, black text, left aligned, one line, no background, and
// no touches (a tap falls through to the view below).
class Label : public View {
 public:
  UI_VIEW_CLASS(Label, View)
  explicit Label(const Rect& frame = {}) : View(frame) { setUserInteractionEnabled(false); }
  static std::shared_ptr<Label> create(const Rect& frame = {}) { return std::make_shared<Label>(frame); }

  const std::string& text() const { return text_; }
  // Plain text in the label's font, colour and alignment; forgets an
  // attributed text.
  virtual void setText(std::string text);
  // Text with its own attributes (those it leaves unset take the label's
  // font and colour), laid out in the label's width with the paragraph's
  // alignment and line heights; text() becomes its string. None after
  // setText.
  const std::optional<graphics::AttributedString>& attributedText() const { return attributedText_; }
  virtual void setAttributedText(graphics::AttributedString text);
  const Font& font() const { return font_; }
  void setFont(Font font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  // The most lines the text takes, 0 for as many as it needs (negative counts
  // as 0). A text that needs more lines in the label's width shows the lines
  // before the last whole and the last cut at its end with "…".
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines);

  // The size the text takes, in whole points rounded up, as the installed
  // text measurer lays it out: on one line per paragraph when the label has
  // one line (which may be wider than `size`), else wrapped in `size.width`
  // (unbounded when that is not positive), at most numberOfLines lines.
  // {0, 0} without text.
  Size sizeThatFits(const Size& size) const override;
  // sizeThatFits in the label's current width (unbounded while it has none).
  Size intrinsicContentSize() const override;
  // Where the label draws its text in its bounds: the box of the lines left
  // after the cut to numberOfLines, each as aligned, the whole centred
  // vertically. It reaches past the bounds where the text needs more room
  // than they give (more lines than fit in the height, a glyph or "…" wider
  // than the width). Empty without text.
  virtual Rect textFrame() const;

 protected:
  void drawRect(graphics::GraphicsContext& context, const Rect& rect) override;

  // The text with the label's font and colour under its own attributes; what
  // is measured and drawn.
  virtual graphics::AttributedString laidText() const;
  // `laid` cut to numberOfLines lines in `width`, the last ending in "…".
  graphics::AttributedString truncated(graphics::AttributedString laid, double width) const;
  // The text as drawn in `width`: aligned, then cut.
  graphics::AttributedString drawnText(double width) const;

 private:
  std::string text_;
  std::optional<graphics::AttributedString> attributedText_;
  Font font_ = Font::systemFontOfSize(17);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::left;
  int numberOfLines_ = 1;
};

}  // namespace platform::ui

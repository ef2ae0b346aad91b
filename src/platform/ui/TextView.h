#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Font.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextInput.h"

namespace platform::ui {

class TapGestureRecognizer;
class TextView;

// Asked and told by a text view; set it as the scroll view's delegate.
// Questions return std::nullopt when not implemented (the default), which
// the view takes as yes.
class TextViewDelegate : public ScrollViewDelegate {
 public:
  virtual std::optional<bool> textViewShouldBeginEditing(TextView& /*view*/) { return std::nullopt; }
  virtual void textViewDidBeginEditing(TextView& /*view*/) {}
  virtual std::optional<bool> textViewShouldEndEditing(TextView& /*view*/) { return std::nullopt; }
  virtual void textViewDidEndEditing(TextView& /*view*/) {}
  // `range` counts UTF-16 units of the text before the change.
  virtual std::optional<bool> textViewShouldChangeTextInRangeReplacementText(TextView& /*view*/,
                                                                             const TextRange& /*range*/,
                                                                             const std::string& /*text*/) {
    return std::nullopt;
  }
  virtual void textViewDidChange(TextView& /*view*/) {}
};

// A scrolling text. Its content size follows the text, the font and the
// view's width through the installed text measurer (see contentHeightFor),
// recomputed whenever one of them changes; the content offset stays where it
// was. Defaults as the platform's: system font of 12 points, black text,
// editable, non-contiguous layout allowed.
//
// Input: a tap on an editable view makes it the first responder (when the
// delegate lets it begin) and the keyboard rises. Keyboard edits ask the
// delegate's should-change with the UTF-16 range, then tell did-change;
// return types a line break. Setting the text in code asks and tells nothing.
//
// Drawing: the lines of that layout that the bounds show (the content
// scrolled by the offset), in the font and colour, from the top inset
// between the line paddings, clipped to the bounds; while editing, the caret
// (kCaretWidth, in the tint) at the insertion point, or a shaded selection.
// The caret does not blink.
class TextView : public ScrollView, public TextInput {
 public:
  UI_VIEW_CLASS(TextView, ScrollView)
  // Space between the view's top and bottom edges and the text.
  static constexpr double kVerticalInset = 8;
  // Space at each side of a line.
  static constexpr double kLinePadding = 5;
  static constexpr double kCaretWidth = 2;
  static constexpr Color kCaretColor{0, 0.478, 1, 1};

  explicit TextView(const Rect& frame = {});
  static std::shared_ptr<TextView> create(const Rect& frame = {}) { return std::make_shared<TextView>(frame); }

  using TextInput::text;
  void setText(std::string text);
  std::shared_ptr<TextViewDelegate> textDelegate() const;
  const Font& font() const { return font_; }
  void setFont(Font font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  bool isEditable() const { return editable_; }
  // A view that stops being editable gives the keyboard up.
  void setEditable(bool editable);
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool allowsNonContiguousLayout() const { return allowsNonContiguousLayout_; }
  void setAllowsNonContiguousLayout(bool allows) { allowsNonContiguousLayout_ = allows; }

  // The layout: the text in the font measured by the installed TextMeasurer
  // in the width less the padding at both sides (an empty text as one line);
  // the height is the lines' height plus both insets.
  static double contentHeightFor(std::string_view text, const Font& font, double width);

 protected:
  void frameDidChange() override;
  // The lines drawn are the ones in view.
  void contentOffsetDidChange() override { setNeedsDisplay(); }
  void didMoveToWindow() override;
  bool shouldChangeTextInRange(const TextRange& range, const std::string& replacement) override;
  void textDidChange() override;
  void selectionDidChange() override { setNeedsDisplay(); }
  void drawRect(graphics::GraphicsContext& context, const Rect& rect) override;
  std::shared_ptr<View> inputView() override { return shared_from_this(); }

 private:
  void layout();

  std::shared_ptr<TapGestureRecognizer> tap_;
  Font font_ = Font::systemFontOfSize(12);
  Color textColor_ = Color::black();
  bool editable_ = true;
  bool allowsNonContiguousLayout_ = true;
};

}  // namespace platform::ui

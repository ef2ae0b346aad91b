#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextInput.h"

namespace platform::ui {

class Button;
class TextField;

// Asked and told by a text field. Questions return std::nullopt when not
// implemented (the default), which the field takes as yes.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual std::optional<bool> textFieldShouldBeginEditing(TextField& /*field*/) { return std::nullopt; }
  virtual void textFieldDidBeginEditing(TextField& /*field*/) {}
  virtual std::optional<bool> textFieldShouldEndEditing(TextField& /*field*/) { return std::nullopt; }
  virtual void textFieldDidEndEditing(TextField& /*field*/) {}
  // `range` counts UTF-16 units of the text before the change.
  virtual std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(TextField& /*field*/,
                                                                                      const TextRange& /*range*/,
                                                                                      const std::string& /*string*/) {
    return std::nullopt;
  }
  virtual std::optional<bool> textFieldShouldClear(TextField& /*field*/) { return std::nullopt; }
  virtual std::optional<bool> textFieldShouldReturn(TextField& /*field*/) { return std::nullopt; }
};

enum class TextFieldViewMode { never, whileEditing, unlessEditing, always };
enum class TextBorderStyle { none, line, bezel, roundedRect };

// A one-line editable text. A tap makes it the first responder (when the
// delegate lets it begin): kEditingDidBegin is sent and the keyboard rises.
// Every keyboard edit asks the delegate's should-change with the UTF-16
// range, then sends kEditingChanged; return asks should-return and, on yes,
// sends kEditingDidEndOnExit; the clear button asks should-clear. Resigning
// asks should-end, then tells did-end and sends kEditingDidEnd. Setting the
// text in code asks and sends nothing.
//
// Drawing: the text (bullets for secure entry) or, when empty, the
// placeholder in grey, on one line centred vertically, inset by the border
// style, aligned, clipped before the clear button. While editing, the caret
// (kCaretWidth, in the tint) stands at the insertion point, a selection is
// shaded instead, and a text wider than the field is scrolled left to keep
// the caret in view. The caret does not blink. Secure entry shows one bullet
// per UTF-16 unit, and only the bullets in view are laid out.
//
// A field holds at most kMaxLength UTF-16 units: a longer text typed, pasted
// or set is cut to fit (see TextInput), so no paste can make a frame slow.
// Main thread only.
class TextField : public Control, public TextInput {
 public:
  UI_VIEW_CLASS(TextField, Control)
  static constexpr double kClearButtonSize = 19;
  static constexpr double kCaretWidth = 2;
  static constexpr Color kCaretColor{0, 0.478, 1, 1};
  // A one-line field has no use for more: the longest address or token fits.
  static constexpr size_t kMaxLength = 4096;

  // Use create(), which also adds the subviews.
  explicit TextField(const Rect& frame = {});
  ~TextField() override;
  static std::shared_ptr<TextField> create(const Rect& frame = {});

  std::weak_ptr<TextFieldDelegate> delegate;

  using TextInput::text;
  void setText(std::string text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder);
  const Font& font() const { return font_; }
  void setFont(Font font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure);
  // The caret's colour (the tint); kCaretColor unless set.
  const Color& caretColor() const { return caretColor_; }
  void setCaretColor(const Color& color);
  // Extra points after every character drawn (letter spacing); 0 for none.
  double kerning() const { return kerning_; }
  void setKerning(double points);
  TextBorderStyle borderStyle = TextBorderStyle::none;
  bool clearsOnBeginEditing = false;
  TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
  void setClearButtonMode(TextFieldViewMode mode);
  // Shown as the mode and the text say.
  const std::shared_ptr<Button>& clearButton() const { return clearButton_; }

  bool isEditing() const { return isFirstResponder(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void insertReturn() override;
  // What the clear button does.
  void clearText();

  // The text as drawn: bullets for secure entry.
  std::string displayedText() const;
  // The part of the bounds the text is drawn in and clipped to: inside the
  // border's inset, before the clear button.
  Rect textArea() const;
  // Where the text (or, when empty, the placeholder) is drawn in the bounds
  // while the field is not being edited, as wide as it is: past textArea
  // when it does not fit. Empty with neither.
  Rect textFrame() const;

 protected:
  // What create() adds to a new field (the clear button, tap to edit);
  // subclasses' makers call it.
  static void setUp(const std::shared_ptr<TextField>& field);
  size_t maximumLength() const override { return kMaxLength; }
  bool shouldChangeTextInRange(const TextRange& range, const std::string& replacement) override;
  void textDidChange() override;
  void selectionDidChange() override { setNeedsDisplay(); }
  std::shared_ptr<View> inputView() override { return shared_from_this(); }
  void drawRect(graphics::GraphicsContext& context, const Rect& rect) override;
  void layoutSubviews() override;

 private:
  void showClearButton();

  std::string placeholder_;
  Font font_ = Font::systemFontOfSize(17);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::left;
  bool secure_ = false;
  Color caretColor_ = kCaretColor;
  double kerning_ = 0;
  TextFieldViewMode clearButtonMode_ = TextFieldViewMode::never;
  std::shared_ptr<Button> clearButton_;
};

}  // namespace platform::ui

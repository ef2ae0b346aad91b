#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::ui {

class View;

// A range of a text in UTF-16 code units, as the platform counts text.
struct TextRange {
  size_t location = 0;
  size_t length = 0;
  bool operator==(const TextRange&) const = default;
};

// What the keyboard's return key reads; the key does the same whatever it reads.
enum class ReturnKeyType { standard, go, next, search, send, done };
// Which keys the keyboard shows for an input.
enum class KeyboardType {
  standard,
  asciiCapable,
  numbersAndPunctuation,
  numberPad,
  phonePad,
  emailAddress,
  decimalPad
};

// UTF-16 length of a UTF-8 text.
size_t utf16Length(std::string_view text);
// The UTF-8 byte offset of a UTF-16 offset; none past the end or inside a
// character's surrogate pair.
std::optional<size_t> utf8OffsetOfUtf16(std::string_view text, size_t offset);

// The editing core shared by text fields and text views: the text (UTF-8),
// the selection and the marked (composed) range in UTF-16 units, and what the
// keyboard does to them.
//
// Typing, pasting, deleting and return ask shouldChangeTextInRange first;
// composed input (setMarkedText, then insertText or unmarkText to commit)
// does not, as on the platform. A range outside the text writes a console
// error and changes nothing.
//
// An input may bound its text (maximumLength, in UTF-16 units): a typed,
// pasted, composed or assigned text is then cut at a character boundary to
// what still fits, before anyone is asked; an edit left with nothing to
// insert changes nothing.
//
// One text input at a time is the first responder: it takes the keyboard's
// input while the keyboard is shown. Main thread only.
class TextInput {
 public:
  virtual ~TextInput();

  const std::string& text() const { return text_; }
  const TextRange& selectedRange() const { return selectedRange_; }
  void setSelectedRange(const TextRange& range);
  const std::optional<TextRange>& markedTextRange() const { return markedRange_; }

  // Keyboard input.
  void insertText(const std::string& text);
  void deleteBackward();
  void setMarkedText(const std::string& text);
  void unmarkText();
  // The return key; a text view types a line break.
  virtual void insertReturn() { insertText("\n"); }
  ReturnKeyType returnKeyType = ReturnKeyType::standard;
  KeyboardType keyboardType = KeyboardType::standard;
  // Replaces the range after asking, as a keyboard edit of that range.
  bool replaceRange(const TextRange& range, const std::string& text);

  bool isFirstResponder() const;
  virtual bool becomeFirstResponder() = 0;
  virtual bool resignFirstResponder() = 0;
  // The text input that has the keyboard now (null: none).
  static TextInput* current();
  static std::shared_ptr<View> currentView();

 protected:
  // The most UTF-16 units the text may hold; unbounded unless overridden.
  virtual size_t maximumLength() const { return static_cast<size_t>(-1); }
  // Sets the text without asking (cut to the bound); the caret goes to the end.
  void assignText(std::string text);
  // Asked before a keyboard edit; yes unless a delegate says no.
  virtual bool shouldChangeTextInRange(const TextRange& range, const std::string& replacement) = 0;
  // After every edit, asked or not (not after assignText).
  virtual void textDidChange() = 0;
  // After setSelectedRange moved the selection (edits tell textDidChange).
  virtual void selectionDidChange() {}
  // The view that is this input, to hold while it is the first responder.
  virtual std::shared_ptr<View> inputView() = 0;

  // First-responder book-keeping for subclasses: takeFocus makes this the
  // current input after the former one resigned (false when it refused);
  // dropFocus forgets it.
  bool takeFocus();
  void dropFocus();

 private:
  bool validRange(const TextRange& range, const char* what) const;
  // `text` cut to what fits in place of `range` under maximumLength.
  std::string fitted(const TextRange& range, const std::string& text) const;
  void apply(const TextRange& range, const std::string& text);

  std::string text_;
  TextRange selectedRange_;
  std::optional<TextRange> markedRange_;
};

}  // namespace platform::ui

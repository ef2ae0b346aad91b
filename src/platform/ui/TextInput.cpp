/*
 * Keeps the text, selection and marked range of an editable input, and tracks which input has the
 * keyboard. Text is stored as UTF-8 while ranges count UTF-16 units, so ranges are converted to
 * byte offsets before the text is touched. Ordinary edits are checked, cut to fit, offered to
 * shouldChangeTextInRange, applied and then reported through textDidChange; compositions skip the
 * question. The focus is one state shared by all inputs, and takeFocus makes the previous holder
 * resign before it moves.
 */
#include "platform/ui/TextInput.h"

#include <algorithm>

#include "base/SharedInstance.h"
#include "platform/Console.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/View.h"

namespace platform::ui {

namespace {

struct Focus {
  // Weak, so having the focus does not keep a view alive.
  std::weak_ptr<View> view;
  // While one input hands the keyboard to another, it stays up.
  bool handingOver = false;
};

Focus& focus() {
  static auto* state = base::withResetHook(new Focus, [] { focus() = Focus{}; });
  return *state;
}

// Bytes of the UTF-8 character that starts with `lead` (a stray byte counts as one).
size_t utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

std::string n(size_t value) { return std::to_string(value); }

// The longest start of `text` of at most `units` UTF-16 units that ends at a
// character boundary.
std::string_view prefixOfUnits(std::string_view text, size_t units) {
  size_t taken = 0, i = 0;
  while (i < text.size()) {
    const size_t bytes = utf8Length(static_cast<unsigned char>(text[i]));
    const size_t width = bytes == 4 ? 2 : 1;
    // A character is taken whole or not at all: for a one-unit letter followed by a two-unit
    // emoji, a limit of 2 keeps just the letter.
    if (taken + width > units) break;
    taken += width;
    i += bytes;
  }
  // A character cut short at the end of the text can push i past the size.
  return text.substr(0, std::min(i, text.size()));
}

}  // namespace

size_t utf16Length(std::string_view text) {
  size_t units = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t bytes = utf8Length(static_cast<unsigned char>(text[i]));
    units += bytes == 4 ? 2 : 1;
    i += bytes;
  }
  return units;
}

// Walks whole characters until the units reach the offset. For "a", an emoji and "b", offset 3
// gives byte 5, while offset 2 falls within the emoji and gives nullopt, as does an offset beyond
// the end.
std::optional<size_t> utf8OffsetOfUtf16(std::string_view text, size_t offset) {
  size_t units = 0, i = 0;
  while (units < offset) {
    if (i >= text.size()) return std::nullopt;
    const size_t bytes = utf8Length(static_cast<unsigned char>(text[i]));
    units += bytes == 4 ? 2 : 1;
    i += bytes;
  }
  if (units != offset) return std::nullopt;  // inside a surrogate pair
  return std::min(i, text.size());
}

TextInput::~TextInput() = default;

// Both ends must fall on character boundaries within the text; a range that fails is logged and
// the caller leaves the text alone.
bool TextInput::validRange(const TextRange& range, const char* what) const {
  if (utf8OffsetOfUtf16(text_, range.location) && utf8OffsetOfUtf16(text_, range.location + range.length)) {
    return true;
  }
  Console::write(std::string(what) + ": the range {" + n(range.location) + ", " + n(range.length) +
                 "} is outside the text of length " + n(utf16Length(text_)));
  return false;
}

void TextInput::setSelectedRange(const TextRange& range) {
  if (!validRange(range, "setSelectedRange")) return;
  selectedRange_ = range;
  selectionDidChange();
}

std::string TextInput::fitted(const TextRange& range, const std::string& text) const {
  const size_t bound = maximumLength();
  if (bound == static_cast<size_t>(-1)) return text;
  // The replaced units free their room: with a bound of 4096, a text of 4090 and a range of 2,
  // 4088 are kept and 8 more fit.
  const size_t kept = utf16Length(text_) - std::min(range.length, utf16Length(text_));
  const size_t room = kept >= bound ? 0 : bound - kept;
  if (utf16Length(text) <= room) return text;
  return std::string(prefixOfUnits(text, room));
}

// The range must already be valid, since both offsets are dereferenced unchecked. The caret ends
// up just after the inserted text.
void TextInput::apply(const TextRange& range, const std::string& text) {
  const size_t from = *utf8OffsetOfUtf16(text_, range.location);
  const size_t to = *utf8OffsetOfUtf16(text_, range.location + range.length);
  text_.replace(from, to - from, text);
  selectedRange_ = {range.location + utf16Length(text), 0};
}

// Replaces everything without asking or reporting, drops any composition and puts the caret at the
// end.
void TextInput::assignText(std::string text) {
  const size_t bound = maximumLength();
  if (bound != static_cast<size_t>(-1) && utf16Length(text) > bound) text.resize(prefixOfUnits(text, bound).size());
  text_ = std::move(text);
  markedRange_.reset();
  selectedRange_ = {utf16Length(text_), 0};
}

bool TextInput::replaceRange(const TextRange& range, const std::string& text) {
  if (!validRange(range, "replaceRange")) return false;
  const std::string fits = fitted(range, text);
  if (fits.empty() && !text.empty()) return false;  // full: nothing of it fits
  // The question is put with the cut text, so the answer concerns exactly what would be inserted.
  if (!shouldChangeTextInRange(range, fits)) return false;
  apply(range, fits);
  textDidChange();
  return true;
}

void TextInput::insertText(const std::string& text) {
  if (markedRange_) {
    // Committing a composition replaces it without asking again.
    const TextRange marked = *markedRange_;
    markedRange_.reset();
    apply(marked, fitted(marked, text));
    textDidChange();
    return;
  }
  replaceRange(selectedRange_, text);
}

void TextInput::deleteBackward() {
  if (markedRange_) {
    setMarkedText("");
    return;
  }
  TextRange range = selectedRange_;
  if (range.length == 0) {
    if (range.location == 0) return;
    // One character back: two units for a character outside the basic plane.
    range = {range.location - 1, 1};
    // With the caret at 3 after "a" and an emoji, offset 2 is inside the emoji, so the range
    // becomes {1, 2} and the whole character goes.
    if (!utf8OffsetOfUtf16(text_, range.location)) range = {range.location - 1, 2};
  }
  replaceRange(range, "");
}

void TextInput::setMarkedText(const std::string& text) {
  // Each call replaces the previous composition: "ni" typed at 5 marks {5, 2}, and "nih" then
  // replaces that and marks {5, 3}. Empty text removes the composition and its mark.
  const TextRange range = markedRange_.value_or(selectedRange_);
  if (!validRange(range, "setMarkedText")) return;
  const std::string fits = fitted(range, text);
  apply(range, fits);
  markedRange_ = fits.empty() ? std::nullopt : std::optional<TextRange>(TextRange{range.location, utf16Length(fits)});
  textDidChange();
}

void TextInput::unmarkText() { markedRange_.reset(); }

bool TextInput::isFirstResponder() const { return current() == this; }

TextInput* TextInput::current() { return dynamic_cast<TextInput*>(focus().view.lock().get()); }

std::shared_ptr<View> TextInput::currentView() { return focus().view.lock(); }

bool TextInput::takeFocus() {
  Focus& f = focus();
  if (auto* other = current(); other && other != this) {
    // Tells the dropFocus call made inside the other input's resignation not to hide the keyboard,
    // which is about to be shown for this one.
    f.handingOver = true;
    const bool resigned = other->resignFirstResponder();
    f.handingOver = false;
    if (!resigned) return false;
  }
  f.view = inputView();
  Keyboard::shared().show();
  return true;
}

void TextInput::dropFocus() {
  Focus& f = focus();
  // An input that no longer has the focus must not take it from the one that does.
  if (current() != this) return;
  f.view.reset();
  markedRange_.reset();
  if (!f.handingOver) Keyboard::shared().hide();
}

}  // namespace platform::ui

/*
 * Draws and edits a single line of text, and turns focus changes, edits and taps into delegate
 * calls and control events. The text, selection and focus are kept by TextInput; the code here
 * supplies the hooks it calls around an edit and keeps the clear button in step with the text.
 * Focus moves go through takeFocus and dropFocus, with the delegate asked before and told after.
 * The room for text depends on whether the clear button is hidden, so a change to the button also
 * asks for layout and drawing. Drawing counts offsets in UTF-16 units, so caret, selection,
 * bullets and letter spacing agree.
 */
#include "platform/ui/TextField.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/Button.h"

namespace platform::ui {

namespace {

constexpr Color kPlaceholderColor{0.78, 0.78, 0.80, 1};
constexpr Color kBorderColor{0.8, 0.8, 0.8, 1};
constexpr double kBorderInset = 7;
constexpr std::string_view kBullet = "\u2022";

std::string bullets(size_t count) {
  std::string out;
  out.reserve(count * kBullet.size());
  for (size_t i = 0; i < count; ++i) out += kBullet;
  return out;
}

}  // namespace

TextField::TextField(const Rect& frame) : Control(frame), clearButton_(Button::create()) {}

TextField::~TextField() = default;

// The subviews and actions are added after construction because setUp needs a shared_ptr to the
// field, and none exists while the constructor runs.
std::shared_ptr<TextField> TextField::create(const Rect& frame) {
  auto field = std::make_shared<TextField>(frame);
  setUp(field);
  return field;
}

void TextField::setUp(const std::shared_ptr<TextField>& field) {
  field->clearButton_->setTitle("\u2715", ControlState::normal);
  field->clearButton_->setTitleColor(Color{0.5, 0.5, 0.5, 1}, ControlState::normal);
  field->clearButton_->titleLabel()->setFont(Font::systemFontOfSize(12));
  field->clearButton_->titleLabel()->setTextAlignment(TextAlignment::center);
  // The field owns the button and the button owns its action, so capturing a strong pointer here
  // would form a cycle and the field would never be freed.
  std::weak_ptr<TextField> weak = field;
  field->clearButton_->addAction([weak] {
    if (auto self = weak.lock()) self->clearText();
  });
  field->addSubview(field->clearButton_);
  field->addAction(
      [weak](Control&) {
        if (auto self = weak.lock()) self->becomeFirstResponder();
      },
      kTouchUpInside);
  field->showClearButton();
}

void TextField::setText(std::string text) {
  assignText(std::move(text));
  showClearButton();
  setNeedsDisplay();
}

void TextField::setPlaceholder(std::string placeholder) {
  placeholder_ = std::move(placeholder);
  setNeedsDisplay();
}

void TextField::setFont(Font font) {
  font_ = std::move(font);
  setNeedsDisplay();
}

void TextField::setTextColor(const Color& color) {
  textColor_ = color;
  setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool secure) {
  secure_ = secure;
  setNeedsDisplay();
}

void TextField::setClearButtonMode(TextFieldViewMode mode) {
  clearButtonMode_ = mode;
  showClearButton();
}

// Works out the button's visibility from the mode, the focus and the text. It must run after each
// change to one of these; the callers are setText, the mode setter, both responder methods and
// textDidChange.
void TextField::showClearButton() {
  bool shown = false;
  switch (clearButtonMode_) {
    case TextFieldViewMode::never:
      break;
    case TextFieldViewMode::whileEditing:
      shown = isEditing();
      break;
    case TextFieldViewMode::unlessEditing:
      shown = !isEditing();
      break;
    case TextFieldViewMode::always:
      shown = true;
      break;
  }
  // Empty text hides the button in every mode, even always, since there is nothing to clear.
  clearButton_->setHidden(!shown || text().empty());
  setNeedsLayout();
  setNeedsDisplay();
}

std::string TextField::displayedText() const {
  if (!secure_) return text();
  // One bullet per UTF-16 unit, so a character outside the basic plane shows two and an offset
  // into the text is also an offset into the bullets.
  return bullets(utf16Length(text()));
}

// Returns true at once when already editing, with no second round of callbacks. The delegate is
// asked before takeFocus, so a refusal leaves the input that now has the keyboard undisturbed.
bool TextField::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!isEnabled()) return false;
  // Callbacks may release the last outside reference to the field; this one keeps it alive until
  // the method returns.
  auto keep = shared_from_this();
  auto d = delegate.lock();
  if (d && !d->textFieldShouldBeginEditing(*this).value_or(true)) return false;
  // Fails when the input that holds the focus refuses to resign; nothing has been cleared or
  // announced by then.
  if (!takeFocus()) return false;
  if (clearsOnBeginEditing && !text().empty()) {
    // This clearing asks neither should-clear nor should-change, but listeners still get
    // kEditingChanged, ahead of did-begin.
    assignText({});
    sendActionsForControlEvents(kEditingChanged);
  }
  showClearButton();
  if (d) d->textFieldDidBeginEditing(*this);
  sendActionsForControlEvents(kEditingDidBegin);
  return true;
}

// Also reached from takeFocus when another input wants the keyboard; returning false there stops
// the handover. Focus is dropped before did-end is sent, so isEditing is already false in those
// callbacks.
bool TextField::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto keep = shared_from_this();
  auto d = delegate.lock();
  if (d && !d->textFieldShouldEndEditing(*this).value_or(true)) return false;
  dropFocus();
  showClearButton();
  if (d) d->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(kEditingDidEnd);
  return true;
}

// TextInput asks this with the replacement already cut to fit. Having no delegate, or one that
// answers nullopt, counts as yes.
bool TextField::shouldChangeTextInRange(const TextRange& range, const std::string& replacement) {
  auto d = delegate.lock();
  return !d || d->textFieldShouldChangeCharactersInRangeReplacementString(*this, range, replacement).value_or(true);
}

// Runs after an edit has been applied. The redraw comes from showClearButton, which asks for it
// even when the button's visibility stays the same.
void TextField::textDidChange() {
  showClearButton();
  sendActionsForControlEvents(kEditingChanged);
}

// Changes neither the text nor the focus itself; it only asks the delegate and sends the event.
void TextField::insertReturn() {
  auto keep = shared_from_this();
  auto d = delegate.lock();
  if (d && !d->textFieldShouldReturn(*this).value_or(true)) return;
  sendActionsForControlEvents(kEditingDidEndOnExit);
}

void TextField::clearText() {
  auto keep = shared_from_this();
  // Clearing starts editing first if needed, so a refusal to begin leaves the text alone. If
  // should-clear then says no, the text stays but the field keeps the focus.
  if (!isFirstResponder() && !becomeFirstResponder()) return;
  auto d = delegate.lock();
  if (d && !d->textFieldShouldClear(*this).value_or(true)) return;
  assignText({});
  textDidChange();
}

void TextField::setCaretColor(const Color& color) {
  caretColor_ = color;
  setNeedsDisplay();
}

void TextField::setKerning(double points) {
  kerning_ = points;
  setNeedsDisplay();
}

void TextField::layoutSubviews() {
  Control::layoutSubviews();
  const Rect b = bounds();
  clearButton_->setFrame(
      Rect::make(b.maxX() - kClearButtonSize - 6, b.midY() - kClearButtonSize / 2, kClearButtonSize, kClearButtonSize));
}

// With a border, a width of 200 and the button showing, the area starts at 7 and is 200 - 7 - 31 =
// 162 wide. It ends at 169, 6 points short of the button, whose left edge is at 200 - 19 - 6 =
// 175. Very narrow fields get a width of 0, not a negative one.
Rect TextField::textArea() const {
  const Size size = bounds().size;
  const double inset = borderStyle == TextBorderStyle::none ? 0 : kBorderInset;
  const double right = clearButton_->isHidden() ? inset : kClearButtonSize + 12;
  return Rect::make(inset, 0, std::max(size.width - inset - right, 0.0), size.height);
}

Rect TextField::textFrame() const {
  const bool empty = text().empty();
  if (empty && placeholder_.empty()) return {};
  const auto measurer = graphics::TextMeasurer::installed();
  const Rect area = textArea();
  const bool bulleted = secure_ && !empty;
  const graphics::AttributedString laid(bulleted ? std::string(kBullet)
                                        : empty  ? placeholder_
                                                 : text(),
                                        {.font = font_});
  Size size = measurer->sizeFor(laid, 0);
  const double units = empty ? 0 : static_cast<double>(utf16Length(text()));
  // A single bullet is measured and multiplied: at 6 points each, 3 units give 18, and a kerning
  // of 1 then makes it 21.
  if (bulleted) size.width = measurer->lineWidth(laid) * units;
  size.width += kerning_ * units;
  double x = area.minX();
  // Text wider than the area gives a negative shift: 140 points centred in 100 starts 20 points
  // left of the area.
  if (alignment_ == TextAlignment::center) x += (area.size.width - size.width) / 2;
  if (alignment_ == TextAlignment::right) x += area.size.width - size.width;
  return Rect::make(x, area.midY() - size.height / 2, size.width, size.height);
}

void TextField::drawRect(graphics::GraphicsContext& context, const Rect& rect) {
  if (borderStyle != TextBorderStyle::none) {
    context.setStrokeColor(kBorderColor);
    context.setLineWidth(1);
    context.strokePath(
        borderStyle == TextBorderStyle::roundedRect
            ? graphics::Path::roundedRect(Rect::make(0.5, 0.5, rect.size.width - 1, rect.size.height - 1), 5)
            : graphics::Path::rect(Rect::make(0.5, 0.5, rect.size.width - 1, rect.size.height - 1)));
  }
  const bool empty = text().empty();
  const bool editing = isEditing();
  // An empty field without a placeholder still goes on while editing, because the caret has to be
  // drawn.
  if (empty && placeholder_.empty() && !editing) return;
  const auto measurer = graphics::TextMeasurer::installed();
  const Rect area = textArea();
  const graphics::TextAttributes attributes{.font = font_, .foregroundColor = empty ? kPlaceholderColor : textColor_};
  const double kern = empty ? 0 : kerning_;
  // Bullets all have one width: their places are counted, not measured, and
  // only those in view are drawn.
  const bool bulleted = secure_ && !empty;
  const size_t bulletCount = bulleted ? utf16Length(text()) : 0;
  const graphics::AttributedString laid(bulleted ? std::string(kBullet) : empty ? placeholder_ : text(), attributes);
  Size size = measurer->sizeFor(laid, 0);
  const double bulletWidth = bulleted ? measurer->lineWidth(laid) : 0;
  if (bulleted) size.width = bulletWidth * static_cast<double>(bulletCount);
  // Measured from a space so that the caret has a height even when there is no text or
  // placeholder.
  const double lineHeight = measurer->sizeFor(graphics::AttributedString(" ", {.font = font_}), 0).height;
  double x = area.minX();
  if (alignment_ == TextAlignment::center) x += (area.size.width - size.width) / 2;
  if (alignment_ == TextAlignment::right) x += area.size.width - size.width;
  // Where a UTF-16 offset of the shown text falls (bullets count as the text's units).
  const auto offsetX = [&](size_t offset) {
    if (empty) return x;
    if (bulleted) return x + (bulletWidth + kern) * static_cast<double>(offset);
    const graphics::AttributedString prefix(laid.string().substr(0, laid.byteOffset(offset)), {.font = font_});
    return x + measurer->lineWidth(prefix) + kern * static_cast<double>(offset);
  };
  const TextRange selection = selectedRange();
  if (editing && !empty) {
    // The text scrolls left to keep the caret in view.
    const double caret = offsetX(selection.location + selection.length);
    // With the caret at 210, a caret width of 2 and the area ending at 200, x moves left by 12 and
    // the caret ends exactly at the edge.
    if (caret + kCaretWidth > area.maxX()) x -= caret + kCaretWidth - area.maxX();
  }
  context.saveGState();
  context.clipToRect(area);
  const double top = area.midY() - std::max(size.height, lineHeight) / 2;
  const double textTop = area.midY() - size.height / 2;
  if (editing && selection.length > 0) {
    const double from = offsetX(selection.location), to = offsetX(selection.location + selection.length);
    context.setFillColor(caretColor_.withAlpha(0.2));
    context.fillRect(Rect::make(from, top, to - from, lineHeight));
  }
  if (bulleted) {
    const double step = bulletWidth + kern;
    // Finds the bullets that meet the area. With x at -93, a step of 5 and an area from 7 to 107,
    // first is 100 / 5 = 20 and last is 200 / 5 + 1 = 41. Clamping comes before the cast, since
    // converting a negative double to size_t is undefined. A step of 0 or less cannot be divided
    // by, so then all bullets are drawn.
    const size_t first = step > 0 ? static_cast<size_t>(std::clamp(std::floor((area.minX() - x) / step), 0.0,
                                                                   static_cast<double>(bulletCount)))
                                  : 0;
    const size_t last = step > 0 ? static_cast<size_t>(std::clamp(std::ceil((area.maxX() - x) / step) + 1, 0.0,
                                                                  static_cast<double>(bulletCount)))
                                 : bulletCount;
    // Without spacing, the visible run goes out as one string; with it, each bullet needs its own
    // position.
    if (kern == 0 && last > first) {
      const graphics::AttributedString shown(bullets(last - first), attributes);
      context.drawText(
          shown, Rect::make(offsetX(first), textTop, bulletWidth * static_cast<double>(last - first), size.height));
    } else {
      for (size_t i = first; i < last; ++i) {
        context.drawText(laid, Rect::make(offsetX(i), textTop, bulletWidth, size.height));
      }
    }
  } else if (!laid.string().empty() && kern == 0) {
    context.drawText(laid, Rect::make(x, textTop, size.width, size.height));
  } else if (!laid.string().empty()) {
    // Letter spacing: each character at its own offset, in one pass; a
    // character's width is measured once per draw.
    const std::string& string = laid.string();
    std::unordered_map<std::string, double> widths;
    double at = x;
    for (size_t from = 0; from < string.size();) {
      size_t to = from + 1;
      while (to < string.size() && (static_cast<unsigned char>(string[to]) & 0xC0) == 0x80) ++to;
      const std::string character = string.substr(from, to - from);
      auto known = widths.find(character);
      if (known == widths.end()) {
        known = widths.emplace(character, measurer->lineWidth(graphics::AttributedString(character, {.font = font_})))
                    .first;
      }
      if (at > area.maxX()) break;
      // Characters left of the area are not drawn, but their width still counts towards the next
      // position.
      if (at + known->second >= area.minX()) {
        context.drawText(graphics::AttributedString(character, attributes),
                         Rect::make(at, textTop, known->second, size.height));
      }
      // A four-byte UTF-8 character is two UTF-16 units, so it takes the spacing twice. This
      // matches offsetX, which multiplies the spacing by the UTF-16 offset; otherwise the caret
      // would drift from the letters.
      at += known->second + kern * (to - from == 4 ? 2.0 : 1.0);
      from = to;
    }
  }
  if (editing && selection.length == 0) {
    context.setFillColor(caretColor_);
    // The caret is centred on the insertion point, but held at the area's left edge so that
    // clipping does not cut half of it off at offset 0.
    const double caret = std::max(area.minX(), offsetX(selection.location) - kCaretWidth / 2);
    context.fillRect(Rect::make(caret, top, kCaretWidth, lineHeight));
  }
  context.restoreGState();
}

}  // namespace platform::ui

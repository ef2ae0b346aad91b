/*
 * Lays link looks over a label's text and turns touches into taps on those links. A touch goes
 * down through linkAtPoint() to characterIndexAtPoint(), which rebuilds the lines as drawn and
 * searches one for the character. The link found becomes active, which laidText() shows, and
 * lifting the finger compares it with the link then under it. Links belong to the current text, so
 * they have to be added after it is set.
 */
#include "platform/ui/LinkLabel.h"

#include <sstream>

#include "platform/Console.h"
#include "platform/graphics/TextMeasurer.h"

namespace platform::ui {

namespace {

constexpr Color kLinkColor{0, 0.48, 1, 1};
constexpr Color kActiveLinkColor{1, 0, 0, 1};

// UTF-16 indices of the character starts of `range`, and its end.
std::vector<size_t> characterStarts(const graphics::AttributedString& text, graphics::TextRange range) {
  std::vector<size_t> starts;
  const std::string& s = text.string();
  for (size_t i = text.byteOffset(range.location), end = text.byteOffset(range.end()); i < end; ++i) {
    // UTF-8 continuation bytes have 10 as their top two bits and are skipped. A one-byte letter, a
    // two-byte one and a four-byte emoji give the starts 0, 1 and 2, then the end 4, as the emoji
    // takes two UTF-16 units.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(text.utf16Index(i));
  }
  starts.push_back(range.end());
  return starts;
}

}  // namespace

LinkLabel::LinkLabel(const Rect& frame) : Label(frame) {
  setUserInteractionEnabled(true);
  linkAttributes_ = {.foregroundColor = kLinkColor, .underlineStyle = graphics::UnderlineStyle::single};
  activeLinkAttributes_ = {.foregroundColor = kActiveLinkColor, .underlineStyle = graphics::UnderlineStyle::single};
}

void LinkLabel::setLinkAttributes(graphics::TextAttributes attributes) {
  linkAttributes_ = std::move(attributes);
  setNeedsDisplay();
}

void LinkLabel::setActiveLinkAttributes(graphics::TextAttributes attributes) {
  activeLinkAttributes_ = std::move(attributes);
  setNeedsDisplay();
}

void LinkLabel::setText(std::string text) {
  // The ranges count in the old text, so they go before the base class takes the new one. With the
  // active link gone too, lifting a finger that is still down reports nothing.
  links_.clear();
  activeLink_.reset();
  Label::setText(std::move(text));
}

void LinkLabel::setAttributedText(graphics::AttributedString text) {
  links_.clear();
  activeLink_.reset();
  Label::setAttributedText(std::move(text));
}

void LinkLabel::addLinkToURLWithRange(std::string url, graphics::TextRange range) {
  // The text as laid out checks the range the way every attribute is checked.
  graphics::AttributedString probe = Label::laidText();
  // The probe is thrown away and the attributes are empty; only the verdict on the range matters.
  if (base::Status fits = probe.addAttributes({}, range); !fits.ok()) {
    std::ostringstream line;
    line << "LinkLabel: the link range " << range << " does not fit the text (" << fits.error().message << ")";
    Console::write(line.str());
    return;
  }
  links_.push_back(Link{range, std::move(url)});
  setNeedsDisplay();
}

graphics::AttributedString LinkLabel::laidText() const {
  graphics::AttributedString text = Label::laidText();
  // Links are laid on in the order they were added, so a later one goes over an earlier one,
  // matching the backward search in linkAtPoint().
  for (const Link& link : links_) {
    const bool active = activeLink_ && *activeLink_ == link;
    (void)text.addAttributes(active ? activeLinkAttributes_ : linkAttributes_, link.range);
  }
  return text;
}

std::optional<size_t> LinkLabel::characterIndexAtPoint(const Point& point) const {
  if (text().empty()) return std::nullopt;
  const Rect box = bounds();
  const auto measurer = graphics::TextMeasurer::installed();
  // Measured with the link attributes on and cut to the width, since either can change where
  // characters fall.
  const graphics::AttributedString shown = truncated(laidText(), box.size.width);
  const std::vector<graphics::TextLine> lines = measurer->lines(shown, box.size.width);
  if (lines.empty()) return std::nullopt;
  const Size size = measurer->sizeFor(shown, box.size.width);
  const double top = (box.size.height - size.height) / 2;
  for (const graphics::TextLine& line : lines) {
    // The lower bound is in and the upper one out, so a point where two lines meet belongs to the
    // second.
    if (point.y < top + line.top || point.y >= top + line.top + line.height) continue;
    // Where the line starts, as drawRect places it.
    double left = 0;
    // Attributed text takes the alignment from the paragraph at the line's first character;
    // natural and left both keep 0.
    if (attributedText()) {
      auto attributes = shown.attributesAt(line.range.location);
      auto paragraph = attributes.ok() ? attributes.value().paragraphStyle : std::nullopt;
      auto alignment = paragraph ? paragraph->alignment : graphics::TextAlignment::natural;
      if (alignment == graphics::TextAlignment::center) left = (box.size.width - line.width) / 2;
      if (alignment == graphics::TextAlignment::right) left = box.size.width - line.width;
    } else if (textAlignment() != TextAlignment::left) {
      const double width = lines.size() > 1 ? line.width : size.width;
      left = textAlignment() == TextAlignment::center ? (box.size.width - width) / 2 : box.size.width - width;
    }
    const double x = point.x - left;
    if (x < 0 || x >= line.width) return std::nullopt;
    // The character whose advance holds x: the last start whose prefix ends at or before it.
    const std::vector<size_t> starts = characterStarts(shown, line.range);
    // Measures the whole run from the line's start instead of summing characters, so spacing
    // between neighbours counts.
    auto prefixWidth = [&](size_t end) {
      return measurer->lineWidth(
          shown.attributedSubstring({line.range.location, end - line.range.location}).valueOr({}));
    };
    // `high` starts at the last character, leaving out the end entry. `middle` rounds up so that
    // low = middle always makes progress. With three characters 10 wide and x 25, `middle` is 1
    // (10 fits), then 2 (20 fits), giving the third character.
    size_t low = 0, high = starts.size() - 2;
    while (low < high) {
      const size_t middle = (low + high + 1) / 2;
      if (prefixWidth(starts[middle]) <= x) {
        low = middle;
      } else {
        high = middle - 1;
      }
    }
    return starts[low];
  }
  return std::nullopt;
}

std::optional<LinkLabel::Link> LinkLabel::linkAtPoint(const Point& point) const {
  std::optional<size_t> index = characterIndexAtPoint(point);
  if (!index) return std::nullopt;
  for (auto it = links_.rbegin(); it != links_.rend(); ++it) {
    if (*index >= it->range.location && *index < it->range.end()) return *it;
  }
  return std::nullopt;
}

void LinkLabel::setActiveLink(std::optional<Link> link) {
  if (link == activeLink_) return;
  activeLink_ = std::move(link);
  setNeedsDisplay();
}

void LinkLabel::touchesBegan(const std::vector<Touch>& touches) {
  if (touches.empty()) return;
  setActiveLink(linkAtPoint(touches.front().locationInView(this)));
}

void LinkLabel::touchesEnded(const std::vector<Touch>& touches) {
  std::optional<Link> began = activeLink_;
  // `began` is a copy, so it outlives this reset and whatever the delegate does to the links. The
  // release is also measured with the resting look, as active attributes could have other widths.
  setActiveLink(std::nullopt);
  if (!began || touches.empty() || linkAtPoint(touches.front().locationInView(this)) != began) return;
  if (auto listener = delegate.lock()) listener->attributedLabelDidSelectLinkWithURL(*this, began->url);
}

void LinkLabel::touchesCancelled(const std::vector<Touch>&) { setActiveLink(std::nullopt); }

}  // namespace platform::ui

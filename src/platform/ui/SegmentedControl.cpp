/*
 * Keeps a row of titled segments, draws it and turns touches into a selection or a value-changed
 * event. Touch points go through segmentAt, which asks rectForSegment for the same boxes that
 * drawRect paints, so what is seen and what is hit agree. The selection is held as an index, so
 * inserting and removing segments must shift it along with the titles. Changes to the state that
 * drawing reads are followed by setNeedsDisplay.
 */
#include "platform/ui/SegmentedControl.h"

#include <algorithm>

#include "platform/Console.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/Font.h"

namespace platform::ui {

namespace {
constexpr double kCornerRadius = 4;
}  // namespace

std::shared_ptr<SegmentedControl> SegmentedControl::create(const std::vector<std::string>& items, const Rect& frame) {
  auto control = std::make_shared<SegmentedControl>(frame);
  for (const auto& title : items) control->segments_.push_back({title, true});
  return control;
}

// `what` is the verb put into the console line: titling index 3 of three segments logs "refused to
// title segment 3 of 3".
bool SegmentedControl::has(size_t index, const char* what) const {
  if (index < segments_.size()) return true;
  Console::write(std::string("SegmentedControl: refused to ") + what + " segment " + std::to_string(index) + " of " +
                 std::to_string(segments_.size()));
  return false;
}

void SegmentedControl::setSelectedSegmentIndex(long index) {
  // kNoSegment is let through to clear the selection. Negative values are ruled out before the
  // cast, which would turn them into huge unsigned numbers. A disabled segment can still be
  // selected from code.
  if (index != kNoSegment && (index < 0 || static_cast<size_t>(index) >= segments_.size())) {
    Console::write("SegmentedControl: refused to select segment " + std::to_string(index) + " of " +
                   std::to_string(segments_.size()));
    return;
  }
  if (index == selected_) return;
  selected_ = index;
  setNeedsDisplay();
}

void SegmentedControl::setTintColor(const Color& color) {
  tint_ = color;
  setNeedsDisplay();
}

std::string SegmentedControl::titleForSegmentAtIndex(size_t index) const {
  return index < segments_.size() ? segments_[index].title : std::string();
}

void SegmentedControl::setTitleForSegmentAtIndex(const std::string& title, size_t index) {
  if (!has(index, "title")) return;
  segments_[index].title = title;
  setNeedsDisplay();
}

bool SegmentedControl::isEnabledForSegmentAtIndex(size_t index) const {
  return index < segments_.size() && segments_[index].enabled;
}

void SegmentedControl::setEnabledForSegmentAtIndex(bool enabled, size_t index) {
  if (!has(index, "enable")) return;
  segments_[index].enabled = enabled;
  setNeedsDisplay();
}

void SegmentedControl::insertSegmentWithTitleAtIndexAnimated(const std::string& title, size_t index,
                                                             bool /*animated*/) {
  // Cut to the end before the iterator is formed: index 9 with three segments inserts at 3.
  index = std::min(index, segments_.size());
  segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(index), {title, true});
  // Keeps the same segment selected: with 1 selected, inserting at 0 or 1 moves the selection to
  // 2, inserting at 2 leaves it at 1.
  if (selected_ != kNoSegment && static_cast<size_t>(selected_) >= index) ++selected_;
  setNeedsDisplay();
}

void SegmentedControl::removeSegmentAtIndexAnimated(size_t index, bool /*animated*/) {
  if (!has(index, "remove")) return;
  segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(index));
  // Removing the selected segment clears the selection instead of passing it to a neighbour.
  // Removing an earlier one shifts it: with 3 selected, removing 1 leaves 2. kNoSegment is below
  // every index, so it stays as it is.
  if (selected_ == static_cast<long>(index)) {
    selected_ = kNoSegment;
  } else if (selected_ > static_cast<long>(index)) {
    --selected_;
  }
  setNeedsDisplay();
}

void SegmentedControl::removeAllSegments() {
  segments_.clear();
  selected_ = kNoSegment;
  setNeedsDisplay();
}

Rect SegmentedControl::rectForSegment(size_t index) const {
  // Also keeps the division below from running with no segments. With bounds 300 wide and three
  // segments, index 2 starts 200 from the left edge.
  if (index >= segments_.size()) return {};
  const Rect b = bounds();
  const double width = b.size.width / static_cast<double>(segments_.size());
  return Rect::make(b.minX() + width * static_cast<double>(index), b.minY(), width, b.size.height);
}

long SegmentedControl::segmentAt(const Point& point) const {
  if (!pointInside(point)) return kNoSegment;
  for (size_t i = 0; i < segments_.size(); ++i) {
    const Rect r = rectForSegment(i);
    // The right edge is left out so that neighbours never share a point: with segments 100 wide, x
    // = 100 belongs to segment 1.
    if (point.x >= r.minX() && point.x < r.maxX()) return static_cast<long>(i);
  }
  return kNoSegment;
}

void SegmentedControl::touchesBegan(const std::vector<Touch>& touches) {
  Control::touchesBegan(touches);
  if (!momentary || !isEnabled() || touches.empty()) return;
  const long at = segmentAt(touches.front().locationInView(this));
  if (at != kNoSegment && segments_[static_cast<size_t>(at)].enabled) {
    pressed_ = at;
    setNeedsDisplay();
  }
}

void SegmentedControl::touchesEnded(const std::vector<Touch>& touches) {
  // Read before the base class handles the end of the touch, so the decision below rests on the
  // highlight as it stood when the finger lifted.
  const bool tracked = isHighlighted();
  Control::touchesEnded(touches);
  // Cleared ahead of the early returns below, so the pressed look goes even when the touch ends
  // outside or on a disabled segment.
  if (pressed_ != kNoSegment) {
    pressed_ = kNoSegment;
    setNeedsDisplay();
  }
  if (!tracked || touches.empty() || !isEnabled()) return;
  const long at = segmentAt(touches.front().locationInView(this));
  if (at == kNoSegment || !segments_[static_cast<size_t>(at)].enabled) return;
  if (momentary) {
    sendActionsForControlEvents(kValueChanged);
    return;
  }
  if (at == selected_) return;
  // Stored before the event is sent, so a handler that asks for selectedSegmentIndex gets the new
  // one.
  selected_ = at;
  setNeedsDisplay();
  sendActionsForControlEvents(kValueChanged);
}

void SegmentedControl::touchesCancelled(const std::vector<Touch>& touches) {
  Control::touchesCancelled(touches);
  if (pressed_ == kNoSegment) return;
  pressed_ = kNoSegment;
  setNeedsDisplay();
}

void SegmentedControl::drawRect(graphics::GraphicsContext& context, const Rect& rect) {
  if (segments_.empty()) return;
  // Half a point in on each side, so the stroke, one point wide and centred on the path, stays
  // inside `rect`.
  const Rect outline = Rect::make(rect.minX() + 0.5, rect.minY() + 0.5, rect.size.width - 1, rect.size.height - 1);
  const long shown = momentary ? pressed_ : selected_;
  const Color tint = isEnabled() ? tint_ : tint_.withAlpha(tint_.alpha / 3);
  context.saveGState();
  // Rounds the corners of the fill when the first or last segment is shown. The state is restored
  // before stroking, since this clip would cut off the outer half of the outline.
  context.clipToPath(graphics::Path::roundedRect(outline, kCornerRadius));
  if (shown != kNoSegment) {
    context.setFillColor(tint);
    context.fillRect(rectForSegment(static_cast<size_t>(shown)));
  }
  context.restoreGState();
  context.setStrokeColor(tint);
  context.setLineWidth(1);
  context.strokePath(graphics::Path::roundedRect(outline, kCornerRadius));
  const Font font = Font::systemFontOfSize(kTitleSize);
  for (size_t i = 0; i < segments_.size(); ++i) {
    const Rect box = rectForSegment(i);
    if (i > 0) {
      context.setFillColor(tint);
      // Centred on the boundary: a segment starting at 100 gets a line from 99.5 to 100.5. The
      // first has none, as the outline is there.
      context.fillRect(Rect::make(box.minX() - 0.5, rect.minY(), 1, rect.size.height));
    }
    Color colour = static_cast<long>(i) == shown ? Color::white() : tint;
    // This multiplies with the dimming of a disabled control: a tint of alpha 1 becomes 1/3, and a
    // disabled segment's title in it 1/9. The shown segment's white title is dimmed only by its
    // own flag.
    if (!segments_[i].enabled) colour = colour.withAlpha(colour.alpha / 3);
    const graphics::AttributedString title(segments_[i].title, {.font = font, .foregroundColor = colour});
    const Size size = graphics::TextMeasurer::installed()->sizeFor(title, 0);
    // A title wider than its segment stays on one line, cut at the edges.
    context.saveGState();
    context.clipToRect(box);
    context.drawText(title,
                     Rect::make(box.midX() - size.width / 2, box.midY() - size.height / 2, size.width, size.height));
    context.restoreGState();
  }
}

}  // namespace platform::ui

/*
 * Records drawing operations and finds those that show in an area without scanning them all.
 * Adding files an operation's index under each 256-point band its clipped bounds touch; drawing
 * collects the indices of the area's bands, restores painting order and paints. The bands refer to
 * operations by position, so both lists grow and are emptied together.
 */
#include "platform/web/detail/DisplayList.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

namespace platform::web::detail {

namespace {

// Strict comparisons: rectangles that only share an edge, such as y 0 to 256 and y 256 to 512, do
// not meet.
bool meets(const graphics::Rect& a, const graphics::Rect& b) {
  return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
         a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

// What an operation can touch: its bounds inside its clip.
graphics::Rect reach(const DisplayList::Operation& op) {
  if (!op.clip) return op.bounds;
  const double left = std::max(op.bounds.origin.x, op.clip->origin.x);
  const double top = std::max(op.bounds.origin.y, op.clip->origin.y);
  const double right = std::min(op.bounds.origin.x + op.bounds.size.width, op.clip->origin.x + op.clip->size.width);
  const double bottom = std::min(op.bounds.origin.y + op.bounds.size.height, op.clip->origin.y + op.clip->size.height);
  // A clip that misses the bounds would give a negative size; held at zero, it makes add() drop
  // the operation.
  return graphics::Rect::make(left, top, std::max(0.0, right - left), std::max(0.0, bottom - top));
}

// Bands a page may have: the page's height is bounded by the layout's ints,
// but an operation far down must not make millions of empty bands.
constexpr size_t kMaxBands = 1 << 16;

}  // namespace

void DisplayList::clear() {
  operations_.clear();
  bands_.clear();
}

void DisplayList::add(Operation operation) {
  const graphics::Rect r = reach(operation);
  // An infinite or NaN position or height has no band number to convert to.
  if (r.size.width <= 0 || r.size.height <= 0 || !std::isfinite(r.origin.y) || !std::isfinite(r.size.height)) return;
  const auto index = static_cast<uint32_t>(operations_.size());
  operations_.push_back(std::move(operation));
  const double top = std::max(0.0, r.origin.y);
  const double bottom = r.origin.y + r.size.height;
  // Wholly above the page: the operation stays in the list and counts in size(), but no band leads
  // to it.
  if (bottom <= 0) return;
  // From 65535 * 256 = 16776960 points down, everything shares the last band.
  const size_t first = std::min(kMaxBands - 1, static_cast<size_t>(top / kBand));
  // The tiny step back keeps a bottom edge on a boundary out of the next band: y 256 to 512 is
  // filed in band 1 only.
  const size_t last = std::min(kMaxBands - 1, static_cast<size_t>(std::max(0.0, bottom - 1e-9) / kBand));
  if (bands_.size() <= last) bands_.resize(last + 1);
  for (size_t band = first; band <= last; ++band) bands_[band].push_back(index);
}

std::vector<const DisplayList::Operation*> DisplayList::operationsIn(const graphics::Rect& area) const {
  std::vector<const Operation*> out;
  if (bands_.empty() || area.size.width <= 0 || area.size.height <= 0) return out;
  const double top = std::max(0.0, area.origin.y);
  const double bottom = area.origin.y + area.size.height;
  if (bottom <= 0) return out;
  // An area below the last band searches that band, and the exact test further down rejects what
  // does not meet it.
  const size_t first = std::min(bands_.size() - 1, static_cast<size_t>(top / kBand));
  const size_t last = std::min(bands_.size() - 1, static_cast<size_t>(std::max(0.0, bottom - 1e-9) / kBand));
  std::vector<uint32_t> indices;
  for (size_t band = first; band <= last; ++band)
    indices.insert(indices.end(), bands_[band].begin(), bands_[band].end());
  // Ascending index is painting order. Sorting also brings together the repeats of an operation
  // that spans several bands, which unique() needs to remove them.
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  for (uint32_t i : indices) {
    // Bands sort by height only, so the real rectangles decide. The pointers lead into operations_
    // and hold only until the next add() or clear().
    if (meets(reach(operations_[i]), area)) out.push_back(&operations_[i]);
  }
  return out;
}

void DisplayList::draw(graphics::GraphicsContext& context, const graphics::Rect& area) const {
  context.saveGState();
  for (const Operation* op : operationsIn(area)) {
    if (op->clip) {
      // Each operation carries its whole clip, so this one must be undone before the next is
      // drawn.
      context.saveGState();
      context.clipToRect(*op->clip);
    }
    switch (op->kind) {
      case Operation::Kind::fill:
        context.setFillColor(op->color);
        if (op->shape) {
          context.fillPath(*op->shape, op->rule);
        } else {
          context.fillRect(op->bounds);
        }
        break;
      case Operation::Kind::text: {
        // Made only for what shows: a page records thousands of words.
        graphics::TextAttributes attributes;
        attributes.font = op->font;
        attributes.foregroundColor = op->color;
        // Width 0: one line, as the layout measured the word.
        context.drawText(graphics::AttributedString(op->text, attributes),
                         graphics::Rect::make(op->textOrigin.x, op->textOrigin.y, 0, op->bounds.size.height));
        break;
      }
      case Operation::Kind::image:
        context.drawImage(op->image, op->bounds);
        break;
    }
    if (op->clip) context.restoreGState();
  }
  context.restoreGState();
}

}  // namespace platform::web::detail

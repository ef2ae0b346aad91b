/*
 * Derives text sizes and line counts from one virtual call, lines(), and keeps the measurer shared
 * by the whole process. An implementation that overrides only lines() thus gets matching sizes,
 * counts and default font metrics. The Pango one copies its lines out of a cached layout and asks
 * the font for its metrics, both under the text mutex; the shared slot has a separate mutex.
 */
#include "platform/graphics/TextMeasurer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "platform/graphics/detail/PangoText.h"

namespace platform::graphics {

namespace {

// Allocated once and never deleted, so it remains usable while other statics are destroyed at
// exit.
std::mutex& installMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

std::shared_ptr<const TextMeasurer>& slot() {
  static auto* measurer = new std::shared_ptr<const TextMeasurer>;
  return *measurer;
}

}  // namespace

Size TextMeasurer::sizeFor(const AttributedString& text, double width) const {
  Size size;
  for (const TextLine& line : lines(text, width)) {
    size.width = std::max(size.width, line.width);
    // Overwritten by each line, so the last one decides: tops 0 and 24 with heights of 20 give 44,
    // spacing between the lines included.
    size.height = line.top + line.height;
  }
  return size;
}

int TextMeasurer::lineCount(const AttributedString& text, double width) const {
  return static_cast<int>(lines(text, width).size());
}

int TextMeasurer::lineCount(const AttributedString& text, const Size& box) const {
  int count = 0;
  // A hair of tolerance, so a box exactly as high as the lines holds them.
  for (const TextLine& line : lines(text, box.width)) {
    if (line.top + line.height > box.height + 1e-9) break;
    ++count;
  }
  return count;
}

double TextMeasurer::lineWidth(const AttributedString& text) const {
  return sizeFor(text, std::numeric_limits<double>::infinity()).width;
}

FontMetrics TextMeasurer::fontMetrics(const Font& font) const {
  TextAttributes attributes;
  attributes.font = font;
  // Width 0 means no wrapping, so this is the height of a single line.
  const double height = sizeFor(AttributedString("x", attributes), 0).height;
  return {height * 0.8, height * 0.2, font.pointSize / 2};
}

std::shared_ptr<const TextMeasurer> TextMeasurer::installed() {
  std::lock_guard lock(installMutex());
  if (!slot()) slot() = std::make_shared<PangoTextMeasurer>();
  return slot();
}

std::shared_ptr<const TextMeasurer> TextMeasurer::install(std::shared_ptr<const TextMeasurer> measurer) {
  std::lock_guard lock(installMutex());
  auto previous = std::move(slot());
  slot() = measurer ? std::move(measurer) : std::make_shared<PangoTextMeasurer>();
  // The slot is empty until first use; the caller still gets a measurer it can install again
  // later.
  return previous ? previous : std::make_shared<PangoTextMeasurer>();
}

FontMetrics PangoTextMeasurer::fontMetrics(const Font& font) const {
  const FontRegistry& registry = FontRegistry::shared();
  std::lock_guard lock(detail::textMutex());
  return detail::fontMetrics(registry, font);
}

std::vector<TextLine> PangoTextMeasurer::lines(const AttributedString& text, double width) const {
  const FontRegistry& registry = FontRegistry::shared();
  std::lock_guard lock(detail::textMutex());
  const std::shared_ptr<const detail::PangoTextLayout> layout = detail::cachedLayout(registry, text, width);
  std::vector<TextLine> out;
  out.reserve(layout->lines().size());
  for (const auto& line : layout->lines()) out.push_back(line.box);
  return out;
}

}  // namespace platform::graphics

#pragma once

// The text layout engine behind FontRegistry, PangoTextMeasurer and
// CairoContext. Pango objects are not thread safe: hold textMutex() while
// using any of them.

#include <pango/pangocairo.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/FontRegistry.h"
#include "platform/graphics/TextMeasurer.h"

namespace platform::graphics {

struct FontRegistry::Impl {
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;  // 72 dpi, hinting off, unrounded positions
  ~Impl();
};

namespace detail {

std::mutex& textMutex();
// The description of the pinned face of a font (with the fallback family);
// the caller frees it.
PangoFontDescription* describe(const Font& font);

// The measures of a font (see PangoTextMeasurer::fontMetrics), kept per
// font once asked. Hold textMutex() while calling.
FontMetrics fontMetrics(const FontRegistry& registry, const Font& font);

// A text laid out in a width, with our line boxes (see TextMeasurer).
class PangoTextLayout {
 public:
  struct Line {
    PangoLayoutLine* line;  // owned by the layout
    TextLine box;
    double baseline;  // from the first line's top
    TextAlignment alignment;
  };

  PangoTextLayout(const FontRegistry& registry, const AttributedString& text, double width);
  ~PangoTextLayout();
  PangoTextLayout(const PangoTextLayout&) = delete;
  PangoTextLayout& operator=(const PangoTextLayout&) = delete;

  const std::vector<Line>& lines() const { return lines_; }
  // Whether laying the same text out in `width` gives these very lines: no
  // paragraph was broken here, and the widest fits in `width` (or nothing
  // bounds it), so the engine breaks nothing there either.
  bool laysOutAlikeIn(double width) const;

  // An attachment on a line, `x` points from the line's start.
  struct Placed {
    double x;
    TextAttachment attachment;
  };
  std::vector<Placed> attachmentsOn(const Line& line) const;

 private:
  PangoLayout* layout_ = nullptr;
  std::vector<Line> lines_;
  bool wrapped_ = false;
  int widestUnits_ = 0;                           // the widest line, in the engine's units
  std::map<size_t, TextAttachment> attachments_;  // by byte offset
};

// The layout of `text` in `width`, kept among the layouts made lately: one
// text in one width always lays out the same, and a label measures, cuts
// and draws its text several times a frame while a screen shows the same
// texts frame after frame. A text that broke no line in one width is the
// same layout in any width it fits (a label measured unbounded, then drawn
// in its frame), so that one is handed out. Hold textMutex() while calling
// and while using the layout.
std::shared_ptr<const PangoTextLayout> cachedLayout(const FontRegistry& registry, const AttributedString& text,
                                                    double width);

}  // namespace detail
}  // namespace platform::graphics

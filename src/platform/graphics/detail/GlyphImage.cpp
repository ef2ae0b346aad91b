/*
 * Draws one code point as an image by laying it out twice with Pango. The first layout, at a
 * reference size, shows whether the icon face has the glyph and how large its ink is; the second,
 * at the size computed from that, is painted through Cairo. Both layouts live and die under
 * textMutex(), while the result is copied out after the lock is released.
 */
#include "platform/graphics/detail/GlyphImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/graphics/FontRegistry.h"
#include "platform/graphics/detail/CairoImage.h"
#include "platform/graphics/detail/PangoText.h"

namespace platform::graphics::detail {

namespace {

constexpr const char* kErrorDomain = "platform.graphics.glyph";
constexpr long kErrorNoGlyph = 1;
// The glyph is measured at this size, then laid out again at the one that fits.
constexpr double kReferenceSize = 100;

// A layout of the one glyph asking for the icon face only; the layout engine
// still falls back to another face for a code point it lacks.
struct GlyphLayout {
  GlyphLayout(const FontRegistry& registry, const std::string& text, double pointSize)
      : layout(pango_layout_new(registry.impl().context)) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, FontRegistry::kIconFamily);
    // Absolute sizes are in Pango units, so 100 points are passed as 102400.
    pango_font_description_set_absolute_size(d, pointSize * PANGO_SCALE);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    pango_layout_get_extents(layout, &ink, nullptr);
  }
  ~GlyphLayout() { g_object_unref(layout); }
  GlyphLayout(const GlyphLayout&) = delete;
  GlyphLayout& operator=(const GlyphLayout&) = delete;

  // Whether the glyph was drawn by the icon face rather than a fallback.
  bool fromIconFace() const {
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    if (!line || !line->runs) return false;
    const auto* run = static_cast<const PangoGlyphItem*>(line->runs->data);
    PangoFontDescription* used = pango_font_describe(run->item->analysis.font);
    // The family string belongs to the description, so it is compared before the free below.
    const char* family = pango_font_description_get_family(used);
    const bool icon = family && std::string(family) == FontRegistry::kIconFamily;
    pango_font_description_free(used);
    return icon && pango_layout_get_unknown_glyphs_count(layout) == 0;
  }

  PangoLayout* layout;
  PangoRectangle ink{};
};

base::Error noGlyph(char32_t codePoint) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(codePoint));
  return {kErrorDomain, kErrorNoGlyph,
          std::string("the icon face \"") + FontRegistry::kIconFamily + "\" has no glyph U+" + hex};
}

}  // namespace

base::Result<Image> glyphImage(char32_t codePoint, const Color& color, const Size& size, double scale) {
  base::Result<Image> canvas = Image::filled(Color::clear(), size, scale);
  if (!canvas.ok()) return canvas;
  const int pw = canvas.value().pixelWidth(), ph = canvas.value().pixelHeight();
  char utf8[8];
  const std::string text(utf8, static_cast<size_t>(g_unichar_to_utf8(static_cast<gunichar>(codePoint), utf8)));
  const FontRegistry& registry = FontRegistry::shared();
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph));
  Cairo cr(cairo_create(surface.get()));
  {
    std::lock_guard lock(textMutex());
    const GlyphLayout reference(registry, text, kReferenceSize);
    // A blank glyph such as a space has no ink and would make the divisions below divide by zero,
    // so it counts as missing.
    if (!reference.fromIconFace() || reference.ink.width <= 0 || reference.ink.height <= 0) return noGlyph(codePoint);
    const double margin = kGlyphMargin * std::min(size.width, size.height);
    const double fit =
        std::min((size.width - 2 * margin) / reference.ink.width, (size.height - 2 * margin) / reference.ink.height);
    // The ink is in Pango units and the box in points, so PANGO_SCALE cancels the difference. In a
    // 20 by 20 box the margin is 2, leaving 16; ink 80 points wide and no taller at size 100 gives
    // 100 * 16 / 80 = 20 points.
    const GlyphLayout glyph(registry, text, kReferenceSize * PANGO_SCALE * std::max(fit, 0.0));
    const double inkX = glyph.ink.x / double(PANGO_SCALE), inkY = glyph.ink.y / double(PANGO_SCALE);
    const double inkW = glyph.ink.width / double(PANGO_SCALE), inkH = glyph.ink.height / double(PANGO_SCALE);
    // The ratio comes from the whole pixel counts, not from scale, so the box covers the surface
    // exactly on both axes.
    cairo_scale(cr.get(), static_cast<double>(pw) / size.width, static_cast<double>(ph) / size.height);
    // Ink rarely starts at the layout's origin, so its offset is taken off: ink 16 wide starting
    // at 1 in a box of 20 puts the origin at 2 - 1 = 1.
    cairo_move_to(cr.get(), (size.width - inkW) / 2 - inkX, (size.height - inkH) / 2 - inkY);
    cairo_set_source_rgba(cr.get(), color.red, color.green, color.blue, color.alpha);
    pango_cairo_show_layout(cr.get(), glyph.layout);
  }
  cairo_surface_flush(surface.get());
  return ImagePixels::imageOf(surface.get(), scale);
}

}  // namespace platform::graphics::detail

#pragma once

// Icon glyphs drawn as images, for the image catalog's stand-in artwork.

#include "base/Result.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform::graphics::detail {

// The icon face's glyph of `codePoint` in `color`, as large as fits a box
// `size` points less kGlyphMargin on each side, its ink centred, on a clear
// image of that size at `scale`. An error when the icon face has no glyph
// for the code point (or is not installed) or the size is past the limits.
base::Result<Image> glyphImage(char32_t codePoint, const Color& color, const Size& size, double scale);

// The share of the shorter side left clear around the glyph on each side.
inline constexpr double kGlyphMargin = 0.1;

}  // namespace platform::graphics::detail

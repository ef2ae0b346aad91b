#pragma once

// Bitmaps between Image and Cairo surfaces (premultiplied native ARGB).

#include <cairo.h>

#include <memory>

#include "base/Result.h"
#include "platform/graphics/Image.h"

namespace platform::graphics::detail {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Cairo = std::unique_ptr<cairo_t, CairoDeleter>;

// An image's pixels as Cairo draws them, kept with the image.
struct PixelSurface {
  Surface surface;
};

struct ImagePixels {
  // An ARGB surface with the image's pixels (its orientation not applied):
  // the one the image keeps, made at the first call, so a source to draw
  // from and never a target.
  static Surface surfaceOf(const Image& image);
  // The surface's pixels as an image of that scale: a copy of the surface,
  // kept as the image's own, its RGBA pixels made only when read.
  static base::Result<Image> imageOf(cairo_surface_t* surface, double scale);
  // The same without the copy: the image takes `surface` over, and nothing
  // may draw into it after.
  static base::Result<Image> imageTaking(Surface surface, double scale);
  // The image's pixels, width * height * 4 bytes of RGBA in rows from the top
  // (the codecs read and write them in place).
  static uint8_t* rgbaOf(Image& image) {
    image.pixelsChanged();
    return image.rgba_.data();
  }
  static const uint8_t* rgbaOf(const Image& image) { return image.pixels().data(); }
};

}  // namespace platform::graphics::detail

#pragma once

#include <memory>

#include "base/Result.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

namespace platform::graphics {

// Draws with Cairo into a bitmap, text through the same layout as
// PangoTextMeasurer. An image context: `size` points at `scale` pixels a
// point, transparent at the start; image() gives what was drawn so far.
// Shadows and backdrops are blurred with three box passes.
class CairoContext : public GraphicsContext {
 public:
  static base::Result<std::unique_ptr<CairoContext>> imageContext(const Size& size, double scale);
  ~CairoContext() override;

  void draw(const DrawOperation& operation) override;
  base::Result<Image> image() const;
  // What `context` drew, as image() gives it, without copying the bitmap:
  // the image takes it over, for a context drawn once and then let go.
  static base::Result<Image> imageOf(std::unique_ptr<CairoContext> context);

  // Blurs, in place, what was drawn so far inside `rect` (user space, under
  // the current transform and clips) with about a gaussian of `radius`
  // points, at the current alpha: a backdrop blur. Pixels around the
  // rectangle feed its edges. The work is done on a copy reduced in step
  // with the radius, so a large blur costs about what a small one does.
  void blurBackdrop(const Rect& rect, double radius);

  // Draws what `content` drew, each pixel's alpha multiplied by the alpha of
  // what `mask` drew there, into `rect` with the current state: the same
  // pixels as drawImage of content's image so masked, without the copies
  // (a masked layer is drawn this way every frame). Both contexts must have
  // the same pixel size, or nothing is drawn; `content` is changed.
  void drawMasked(CairoContext& content, const CairoContext& mask, const Rect& rect);

 private:
  struct Impl;
  explicit CairoContext(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::graphics

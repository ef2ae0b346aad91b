#pragma once

#include <string>

#include "base/Result.h"
#include "platform/graphics/Image.h"

namespace platform::graphics {
class GraphicsContext;
}

namespace platform::ui {

class Layer;
class View;

// Draws layer trees as they are presented at an instant (every animation
// applied at that media time), with Cairo behind the bitmap functions.
// A view's own drawing is the recording of its last display, replayed: the
// renderer never calls drawRect, so a view that reads its own pixels while
// drawing cannot recurse. Main thread only.
//
// What is drawn per layer: a BlurLayer's blur of what was drawn under it
// (into a Cairo target), shadow (with the background or shape), the
// background (rounded by the corner radius), a gradient, the contents image
// by its gravity, the view's recording, a shape's fill and trimmed stroke,
// the border, then the sublayers (a replicator's once per instance), all
// clipped to the rounded bounds when it masks to bounds, at its opacity. A
// mask layer's alpha is applied to the layer and its sublayers within the
// layer's bounds.
class Renderer {
 public:
  // Draws `layer` and its sublayers into `context` in the layer's own
  // space: the top-left of its bounds at the context's origin. `scale` is
  // the pixels per point of the target, for offscreen masks.
  static void renderInContext(const Layer& layer, graphics::GraphicsContext& context, double time, double scale);

  // The layer's bounds as a bitmap.
  static base::Result<graphics::Image> imageOfLayer(const Layer& layer, double scale, double time);
  // The view's bounds as a bitmap, after laying out and displaying the
  // views of its tree that need it (skipped while a view is drawing).
  static base::Result<graphics::Image> imageOfView(View& view, double scale, double time);
  static base::Result<graphics::Image> imageOfView(View& view);  // the screen's scale, now
  // Every shown window in list order, placed by its frame, into an image of
  // the main screen's size.
  static base::Result<graphics::Image> imageOfScreen(double scale, double time);
  // The view's bitmap as PNG bytes.
  static base::Result<std::string> pngOfView(View& view, double scale, double time);
};

}  // namespace platform::ui

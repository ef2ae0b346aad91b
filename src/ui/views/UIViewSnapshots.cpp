/*
 * Renders view layers into bitmap contexts, either to read one pixel's colour or to make an image.
 * Both snapshot methods pick a size turned for landscape, open a context at the screen's scale and
 * let drawSnapshot() place and draw a view in it. A context that can't be made ends the work
 * before anything is drawn: the snapshots return its error, the colour reader the clear colour.
 */
#include "ui/views/UIViewSnapshots.h"

#include <numbers>

#include "platform/graphics/CairoContext.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/LayerValue.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

using platform::graphics::CairoContext;
using platform::ui::InterfaceOrientation;
using platform::ui::Size;
using platform::ui::View;

// In landscape a 320 by 480 size becomes 480 by 320; otherwise it comes back unchanged.
Size turned(Size size) {
  if (platform::ui::DeviceProfile::current().isLandscape()) std::swap(size.width, size.height);
  return size;
}

// Steps 2 to 4 of a snapshot: the view placed by its transform about its
// bounds' centre, corrected for the orientation, then drawn.
void drawSnapshot(View& view, platform::graphics::GraphicsContext& c, const Size& contextSize, double scale) {
  // Saved here and restored at the end, because image() draws several windows into one context and
  // each must start from the same matrix.
  c.saveGState();
  const platform::ui::Rect b = view.bounds();
  const platform::ui::Point anchor = view.layer()->anchorPoint();
  c.translateCTM(b.size.width / 2, b.size.height / 2);
  c.concatCTM(view.transform());
  // Moves back by the anchor point's share of the size. With the anchor at 0.5, 0.5 and an
  // identity transform this cancels the first translation.
  c.translateCTM(-b.size.width * anchor.x, -b.size.height * anchor.y);
  const double w = contextSize.width, h = contextSize.height;
  // Each rotation swings the drawing out of the context and the translation after it brings it
  // back. For landscapeRight with 320 by 480 bounds, w is 480 and h is 320: the corner 0, 0 lands
  // on 0, 320 and the corner 320, 480 on 480, 0, which fills the turned context.
  switch (platform::ui::DeviceProfile::current().statusBarOrientation) {
    case InterfaceOrientation::portraitUpsideDown:
      c.rotateCTM(std::numbers::pi);
      c.translateCTM(-w, -h);
      break;
    case InterfaceOrientation::landscapeRight:
      c.rotateCTM(-std::numbers::pi / 2);
      c.translateCTM(-h, 0);
      break;
    case InterfaceOrientation::landscapeLeft:
      c.rotateCTM(std::numbers::pi / 2);
      c.translateCTM(0, -w);
      break;
    default:
      break;
  }
  View::preparePassesForRendering(view);
  platform::ui::Renderer::renderInContext(*view.layer(), c, platform::ui::currentMediaTime(), scale);
  c.restoreGState();
}

}  // namespace

platform::graphics::Color UIViewColorOfPoint::colorOfPoint(const View& view, const platform::ui::Point& point) {
  auto context = CairoContext::imageContext({1, 1}, 1);
  if (!context.ok()) return platform::graphics::Color::clear();
  // Brings the wanted point onto the origin of the one-pixel context.
  context.value()->translateCTM(-point.x, -point.y);
  platform::ui::Renderer::renderInContext(*view.layer(), *context.value(), platform::ui::currentMediaTime(), 1);
  auto image = context.value()->image();
  if (!image.ok()) return platform::graphics::Color::clear();
  const platform::graphics::Rgba px = image.value().pixel(0, 0);
  // The bitmap keeps premultiplied bytes; the image hands them back straight.
  const auto premultiplied = [&px](uint8_t c) { return static_cast<double>((c * px.a + 127) / 255) / 255; };
  // Adding 127 before the integer division rounds to the nearest byte: red 201 at alpha 128 is
  // 25728, plus 127 is 25855, over 255 gives 101, returned as 101 / 255. Alpha itself is not
  // multiplied.
  return {premultiplied(px.r), premultiplied(px.g), premultiplied(px.b), px.a / 255.0};
}

base::Result<platform::graphics::Image> UIViewSBExtras::imageForSelf(View& view) {
  const Size size = turned(view.bounds().size);
  const double scale = platform::ui::Screen::main().scale();
  auto context = CairoContext::imageContext(size, scale);
  if (!context.ok()) return context.error();
  drawSnapshot(view, *context.value(), size, scale);
  return context.value()->image();
}

base::Result<platform::graphics::Image> UIViewSBExtras::image() {
  const Size size = turned(platform::ui::Screen::main().bounds().size);
  const double scale = platform::ui::Screen::main().scale();
  auto context = CairoContext::imageContext(size, scale);
  if (!context.ok()) return context.error();
  // The windows share one context, so a later window paints over the earlier ones.
  for (const auto& window : platform::ui::Window::windows()) drawSnapshot(*window, *context.value(), size, scale);
  return context.value()->image();
}

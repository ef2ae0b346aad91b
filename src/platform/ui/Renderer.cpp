/*
 * Draws a layer tree as it stands at a given media time, into a caller's context or into a bitmap
 * made here. The Renderer functions prepare the target and hand over to Painter, whose sublayer()
 * places a layer in its superlayer and then calls own(), or masked() when it has a mask. own()
 * paints the layer and goes back to sublayer() for its children. Child lists and masks are read
 * from the model layers, painted values from their presentation copies. Transform, clips and alpha
 * pass down in the context's saved state; time and tint pass as arguments, because a replicator
 * changes them for each instance.
 */
#include "platform/ui/Renderer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "platform/graphics/CairoContext.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ReplicatorLayer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/View.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

using graphics::GraphicsContext;
using graphics::Path;

// Multiplies component by component, so white leaves a colour as it is and nested tints compound.
Color tinted(const Color& c, const Color& tint) {
  return {c.red * tint.red, c.green * tint.green, c.blue * tint.blue, c.alpha * tint.alpha};
}

Path outline(const Rect& bounds, double radius) {
  return radius > 0 ? Path::roundedRect(bounds, radius) : Path::rect(bounds);
}

// A recorded operation drawn under the target's current transform, clips and alpha.
void replay(const graphics::RecordingContext& recording, GraphicsContext& context) {
  const graphics::GraphicsState& outer = context.state();
  // Each operation is taken by value: the recording must stay as it was, since it is replayed on
  // later renders and once per replicator instance.
  for (graphics::DrawOperation op : recording.operations()) {
    op.state.ctm = op.state.ctm.concatenating(outer.ctm);
    for (auto& clip : op.state.clips) clip.ctm = clip.ctm.concatenating(outer.ctm);
    // The recorded clips are kept and the target's are put before them, so a drawing is cut by
    // both.
    op.state.clips.insert(op.state.clips.begin(), outer.clips.begin(), outer.clips.end());
    op.state.alpha *= outer.alpha;
    // The layer's shadow falls under what its view drew.
    if (!op.state.shadow) op.state.shadow = outer.shadow;
    context.draw(op);
  }
}

// Fits the image around the centre of `b`. For bounds of 100 x 100 and an image of 200 x 100 the
// factors are 0.5 and 1: resizeAspect takes 0.5 and gives 100 x 50 at y 25, while the other
// scaling case takes 1 and gives 200 x 100 starting at x -50, which spills out unless the layer
// masks to its bounds. An empty image takes the whole of `b`, which also avoids a division by
// zero.
Rect gravityRect(const Rect& b, const Size& image, ContentsGravity gravity) {
  if (gravity == ContentsGravity::resize || image.width <= 0 || image.height <= 0) return b;
  double w = image.width, h = image.height;
  if (gravity != ContentsGravity::center) {
    const double sx = b.size.width / w, sy = b.size.height / h;
    const double s = gravity == ContentsGravity::resizeAspect ? std::min(sx, sy) : std::max(sx, sy);
    w *= s;
    h *= s;
  }
  return Rect::make(b.midX() - w / 2, b.midY() - h / 2, w, h);
}

// The tolerance absorbs floating-point error from the transform and the scale.
bool whole(double v) { return std::abs(v - std::round(v)) < 1e-6; }

// The parts of the layer `p` (model `model`) its opaque plain sublayers do
// not hide, as bands across its width (top, bottom): the way a screen fills
// a window or rows a list, most of a layer's own fill is painted over. None
// when the layer must be filled whole. `m` maps its bounds to points, `scale`
// points to pixels: the layer's edges and every edge of a hiding sublayer
// inside it must fall on whole pixels, or the layer's colour, half covered
// there, would blend through.
std::optional<std::vector<std::pair<double, double>>> unhiddenBands(const Layer& model, const Layer& p,
                                                                    const graphics::AffineTransform& m, double time,
                                                                    double scale) {
  const Rect b = p.bounds();
  // Bands are upright rectangles, so a rounded, rotated or skewed layer can't be split into them.
  if (model.sublayers().empty() || b.isEmpty() || p.cornerRadius() > 0 || m.b != 0 || m.c != 0) return std::nullopt;
  auto onPixels = [&](double x, double y) {
    const graphics::Point d = m.apply(graphics::Point{x, y});
    return whole(d.x * scale) && whole(d.y * scale);
  };
  if (!onPixels(b.minX(), b.minY()) || !onPixels(b.maxX(), b.maxY())) return std::nullopt;
  std::vector<std::pair<double, double>> hiding;
  for (const auto& sub : model.sublayers()) {
    // A masked sublayer may let the fill show through anywhere, so it hides nothing. The tests
    // below drop the others that may not cover their whole frame with an opaque colour.
    if (sub->mask()) continue;
    const std::shared_ptr<Layer> s = sub->presentationLayer(time);
    if (s->isHidden() || s->opacity() < 1 || s->cornerRadius() > 0 || !s->transform().affine().isIdentity() ||
        !s->backgroundColor() || s->backgroundColor()->alpha < 1 || s->shadowOpacity() > 0 ||
        dynamic_cast<const ReplicatorLayer*>(s.get())) {
      continue;
    }
    const Rect f = s->frame();
    // Only a sublayer spanning the full width can remove a band; one that merely touches the top
    // or bottom edge covers nothing.
    if (f.minX() > b.minX() || f.maxX() < b.maxX() || f.maxY() <= b.minY() || f.minY() >= b.maxY()) continue;
    const double top = std::max(f.minY(), b.minY()), bottom = std::min(f.maxY(), b.maxY());
    if (onPixels(b.minX(), top) && onPixels(b.minX(), bottom)) hiding.emplace_back(top, bottom);
  }
  if (hiding.empty()) return std::nullopt;
  // The sweep below needs the hiding bands ordered by their top. With bounds 0 to 100 and hiding
  // (0, 20), (10, 50), (70, 100), `from` goes 0, 20, 50, 100 and only (50, 70) is shown.
  std::sort(hiding.begin(), hiding.end());
  std::vector<std::pair<double, double>> shown;
  double from = b.minY();
  for (const auto& [top, bottom] : hiding) {
    if (top > from) shown.emplace_back(from, top);
    // The maximum keeps a short band lying inside an earlier, longer one from moving the sweep
    // back up.
    from = std::max(from, bottom);
  }
  if (from < b.maxY()) shown.emplace_back(from, b.maxY());
  // An empty list differs from nullopt: it means the layer is wholly covered and nothing needs
  // filling.
  return shown;
}

class Painter {
 public:
  explicit Painter(double scale) : scale_(scale) {}

  // The layer in its superlayer's space.
  void sublayer(const Layer& model, GraphicsContext& c, double time, const Color& tint) {
    const std::shared_ptr<Layer> p = model.presentationLayer(time);
    // Returning here leaves out the whole subtree, as the children are reached only through this
    // layer.
    if (p->isHidden() || p->opacity() <= 0) return;
    c.saveGState();
    c.translateCTM(p->position().x, p->position().y);
    c.concatCTM(p->transform().affine());
    const Rect b = p->bounds();
    // The last shift puts the anchor point on the position, so the transform turns and scales
    // about it. Bounds of 100 x 40 from the origin with anchor (0.5, 0.5) shift by (-50, -20).
    c.translateCTM(-b.origin.x - b.size.width * p->anchorPoint().x, -b.origin.y - b.size.height * p->anchorPoint().y);
    if (model.mask()) {
      masked(model, *p, c, time, tint);
    } else {
      own(model, *p, c, time, tint);
    }
    c.restoreGState();
  }

  // The layer in its own space (bounds coordinates).
  void own(const Layer& model, const Layer& p, GraphicsContext& c, double time, const Color& tint) {
    const Rect b = p.bounds();
    c.saveGState();
    // The product stays in the state while the children are drawn, so a half-opaque layer in a
    // half-opaque parent is drawn at 0.25.
    c.setAlpha(c.state().alpha * p.opacity());
    const Path shape = outline(b, p.cornerRadius());
    // Set before anything is painted and kept until the final restore, so the clip holds for the
    // children too.
    if (p.masksToBounds()) c.clipToPath(shape);
    const bool shadow = p.shadowOpacity() > 0;
    if (shadow) {
      c.setShadow(graphics::Shadow{p.shadowOffset(), p.shadowRadius(),
                                   p.shadowColor().withAlpha(p.shadowColor().alpha * p.shadowOpacity())});
    }
    // The blur reads what the target already holds, so it has to come before the layer's own
    // background. A context that is not a Cairo one is left without it.
    if (const auto* blur = dynamic_cast<const BlurLayer*>(&p); blur && blur->blurRadius > 0) {
      if (auto* cairo = dynamic_cast<graphics::CairoContext*>(&c)) {
        c.saveGState();
        c.clipToPath(shape);
        cairo->blurBackdrop(b, blur->blurRadius);
        c.restoreGState();
      }
    }
    if (p.backgroundColor() && p.backgroundColor()->alpha > 0) {
      c.setFillColor(tinted(*p.backgroundColor(), tint));
      // Under a shadow, a see-through drawing or copies the whole shape counts.
      const bool entire = shadow || c.state().alpha < 1 || tint.alpha < 1 || dynamic_cast<const ReplicatorLayer*>(&p);
      // No bands means the full, possibly rounded shape is filled; otherwise only the uncovered
      // strips are.
      const auto bands = entire ? std::nullopt : unhiddenBands(model, p, c.state().ctm, time, scale_);
      if (!bands) {
        c.fillPath(shape);
      } else {
        for (const auto& [top, bottom] : *bands)
          c.fillPath(Path::rect(Rect::make(b.minX(), top, b.size.width, bottom - top)));
      }
    }
    if (const auto* g = dynamic_cast<const GradientLayer*>(&p); g && !g->colors.empty()) {
      c.saveGState();
      // The gradient call takes no shape, so the clip is what keeps the colours inside the rounded
      // bounds.
      c.clipToPath(shape);
      graphics::Gradient gradient;
      for (const Color& color : g->colors) gradient.colors.push_back(tinted(color, tint));
      gradient.locations = g->locations;
      // Start and end points are fractions of the bounds: a start x of 0.5 in bounds 200 wide from
      // 0 lies at 100.
      c.drawLinearGradient(
          gradient, {b.minX() + g->startPoint.x * b.size.width, b.minY() + g->startPoint.y * b.size.height},
          {b.minX() + g->endPoint.x * b.size.width, b.minY() + g->endPoint.y * b.size.height}, true, true);
      c.restoreGState();
    }
    if (p.contents()) c.drawImage(p.contents(), gravityRect(b, p.contents()->size(), p.contentsGravity()));
    if (p.drawing()) replay(*p.drawing(), c);
    if (const auto* s = dynamic_cast<const ShapeLayer*>(&p); s && !s->path().isEmpty()) {
      if (s->fillColor() && s->fillColor()->alpha > 0) {
        c.setFillColor(tinted(*s->fillColor(), tint));
        c.fillPath(s->path(), s->fillRule());
      }
      if (s->strokeColor() && s->strokeColor()->alpha > 0 && s->lineWidth() > 0) {
        const Path part = s->path().trimmed(s->strokeStart(), s->strokeEnd());
        if (!part.isEmpty()) {
          c.setStrokeColor(tinted(*s->strokeColor(), tint));
          c.setLineWidth(s->lineWidth());
          c.setLineCap(s->lineCap());
          c.setLineJoin(s->lineJoin());
          c.setLineDash(s->lineDashPhase(), s->lineDashPattern());
          c.strokePath(part);
        }
      }
    }
    // The shadow is part of the state, so without this the border and every sublayer would cast it
    // as well.
    if (shadow) c.setShadow(std::nullopt);
    if (p.borderWidth() > 0) {
      const double w = p.borderWidth();
      c.setStrokeColor(tinted(p.borderColor(), tint));
      c.setLineWidth(w);
      // A stroke is centred on its path, so the path moves in by half the width to keep the border
      // inside the bounds. Width 2 and corner radius 8 give an inset of 1 and a radius of 7.
      c.strokePath(outline(b.inset({w / 2, w / 2, w / 2, w / 2}), std::max(0.0, p.cornerRadius() - w / 2)));
    }
    const auto* replicator = dynamic_cast<const ReplicatorLayer*>(&p);
    // A plain layer draws its children once. A replicator with a zero or negative count draws
    // none, though its own background and border are already painted.
    const int copies = replicator ? std::max(replicator->instanceCount, 0) : 1;
    graphics::AffineTransform step;
    for (int i = 0; i < copies; ++i) {
      c.saveGState();
      c.concatCTM(step);
      // The instance colour multiplies the tint passed in, so replicators inside replicators
      // combine their colours; the delay adds up the same way through the time.
      const Color instanceTint = replicator ? tinted(replicator->colorOfInstance(i), tint) : tint;
      const double instanceTime = replicator ? time - i * replicator->instanceDelay : time;
      for (const auto& sub : model.sublayers()) sublayer(*sub, c, instanceTime, instanceTint);
      c.restoreGState();
      // Grows by one instance transform per pass, so instance i is drawn with i of them.
      if (replicator) step = step.concatenating(replicator->instanceTransform.affine());
    }
    c.restoreGState();
  }

  // The layer drawn offscreen, its alpha multiplied by its mask's.
  void masked(const Layer& model, const Layer& p, GraphicsContext& c, double time, const Color& tint) {
    const Rect b = p.bounds();
    if (b.isEmpty()) return;
    // own() is used here because the caller has already placed the layer; sublayer() would place
    // it again and come back to masked(). The mask goes through sublayer(), as its position counts
    // within this layer, with a white tint so that replicator colours do not change its alpha.
    auto content = offscreen(b, [&](GraphicsContext& off) { own(model, p, off, time, tint); });
    auto mask = offscreen(b, [&](GraphicsContext& off) { sublayer(*model.mask(), off, time, Color::white()); });
    // If either bitmap can't be made, the layer and its children are left out and the rest of the
    // tree is still drawn.
    if (!content.ok() || !mask.ok()) return;
    if (auto* cairo = dynamic_cast<graphics::CairoContext*>(&c)) {
      cairo->drawMasked(*content.value(), *mask.value(), b);
      return;
    }
    // Any other context (a recording) keeps the masked layer as an image.
    auto contentImage = content.value()->image();
    auto maskImage = mask.value()->image();
    if (!contentImage.ok() || !maskImage.ok()) return;
    graphics::Image image = std::move(contentImage).value();
    uint8_t* pixels = image.mutableRgbaBytes();
    const uint8_t* alpha = maskImage.value().rgbaBytes();
    const size_t bytes = static_cast<size_t>(image.pixelWidth()) * image.pixelHeight() * 4;
    // Both bitmaps have the same size and scale, so byte i is the same pixel in each, and every
    // fourth byte from 3 is its alpha. 128 under a mask of 128 gives 16384 / 255, cut to 64.
    for (size_t i = 3; i < bytes; i += 4) pixels[i] = static_cast<uint8_t>(pixels[i] * alpha[i] / 255);
    c.drawImage(std::make_shared<const graphics::Image>(std::move(image)), b);
  }

 private:
  // A bitmap context over `b` at the painter's scale, drawn by `draw`.
  template <class Draw>
  base::Result<std::unique_ptr<graphics::CairoContext>> offscreen(const Rect& b, Draw draw) {
    auto context = graphics::CairoContext::imageContext(b.size, scale_);
    if (!context.ok()) return context.error();
    auto& off = *context.value();
    // Moves the origin of `b` to the bitmap's corner. A scrolled layer whose bounds start at y 300
    // would otherwise draw its visible part 300 points too low.
    off.translateCTM(-b.origin.x, -b.origin.y);
    draw(off);
    return context;
  }

  // Pixels per point, used both to size offscreen bitmaps and to test whether edges fall on whole
  // pixels.
  double scale_;
};

}  // namespace

// The layer's position, anchor point and transform are not applied, only its bounds origin is
// taken off; its opacity and mask still count. A hidden layer leaves the context untouched.
void Renderer::renderInContext(const Layer& layer, GraphicsContext& context, double time, double scale) {
  const std::shared_ptr<Layer> p = layer.presentationLayer(time);
  if (p->isHidden()) return;
  context.saveGState();
  context.translateCTM(-p->bounds().origin.x, -p->bounds().origin.y);
  Painter painter(scale);
  if (layer.mask()) {
    painter.masked(layer, *p, context, time, Color::white());
  } else {
    painter.own(layer, *p, context, time, Color::white());
  }
  context.restoreGState();
}

base::Result<graphics::Image> Renderer::imageOfLayer(const Layer& layer, double scale, double time) {
  auto context = graphics::CairoContext::imageContext(layer.bounds().size, scale);
  if (!context.ok()) return context.error();
  renderInContext(layer, *context.value(), time, scale);
  // The image takes the bitmap over: a copy would cost a fresh bitmap's page faults.
  return graphics::CairoContext::imageOf(std::move(context).value());
}

base::Result<graphics::Image> Renderer::imageOfView(View& view, double scale, double time) {
  // Must come before drawing: the renderer replays recordings, so a view not yet displayed again
  // would show its old one.
  View::preparePassesForRendering(view);
  return imageOfLayer(*view.layer(), scale, time);
}

base::Result<graphics::Image> Renderer::imageOfView(View& view) {
  return imageOfView(view, Screen::main().scale(), currentMediaTime());
}

base::Result<graphics::Image> Renderer::imageOfScreen(double scale, double time) {
  auto context = graphics::CairoContext::imageContext(Screen::main().bounds().size, scale);
  if (!context.ok()) return context.error();
  Painter painter(scale);
  // Windows later in the list are painted over earlier ones. Hidden ones are skipped before the
  // layout and display passes, which they don't need here.
  for (const auto& window : Window::windows()) {
    if (window->isHidden()) continue;
    View::preparePassesForRendering(*window);
    // Unlike a single layer's image, the window goes through sublayer(), so its position and
    // transform place it on the screen.
    painter.sublayer(*window->layer(), *context.value(), time, Color::white());
  }
  return graphics::CairoContext::imageOf(std::move(context).value());
}

base::Result<std::string> Renderer::pngOfView(View& view, double scale, double time) {
  auto image = imageOfView(view, scale, time);
  if (!image.ok()) return image.error();
  return image.value().pngData();
}

}  // namespace platform::ui

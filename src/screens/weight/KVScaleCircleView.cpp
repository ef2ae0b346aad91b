/*
 * Paints a dial by covering a green picture with a white arc and laying the frame picture on top,
 * and moves that arc step by step. The display timer's callback lowers startAngle and asks for a
 * redraw, and the redraw reads startAngle back, so that field links timing to painting. The angles
 * and the speed have to be set before startAnimation, because with equal angles the first frame
 * pauses the timer again. After stopAnimation the timer is gone and starting has no effect.
 */
#include "screens/weight/KVScaleCircleView.h"

#include <numbers>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/Screen.h"

using platform::ui::Rect;

KVScaleCircleView::KVScaleCircleView(const Rect& frame) : View(frame) {}

std::shared_ptr<KVScaleCircleView> KVScaleCircleView::initWithFrame(const Rect& frame) {
  auto dial = std::make_shared<KVScaleCircleView>(frame);
  dial->setBackgroundColor(platform::ui::Color::white());
  std::weak_ptr<KVScaleCircleView> weak = dial;
  // The callback holds the dial weakly: the dial owns the timer, so a strong capture would keep
  // both alive.
  dial->displayLink_ = platform::ui::DisplayLink::create(weak, [weak](platform::ui::DisplayLink&) {
    if (auto self = weak.lock()) self->displayLinkAction();
  });
  dial->displayLink_->setPaused(true);
  return dial;
}

void KVScaleCircleView::startAnimation() {
  if (displayLink_) displayLink_->setPaused(false);
}

void KVScaleCircleView::pauseAnimation() {
  if (displayLink_) displayLink_->setPaused(true);
}

void KVScaleCircleView::stopAnimation() {
  if (!displayLink_) return;
  displayLink_->setPaused(true);
  displayLink_->invalidate();
  displayLink_.reset();
}

void KVScaleCircleView::displayLinkAction() {
  // With startAngle 6, endAngle 0 and speed 3, two frames draw 3 and 0, and the third finds the
  // angles equal and pauses.
  if (startAngle == endAngle) pauseAnimation();
  if (startAngle > endAngle) {
    if (startAngle - endAngle - speed >= 0) {
      startAngle -= speed;
    } else {
      startAngle -= 0.5;
      pauseAnimation();
    }
  }
  if (startAngle < endAngle) pauseAnimation();
  setNeedsDisplay();
}

void KVScaleCircleView::drawRect(platform::graphics::GraphicsContext& context, const Rect&) {
  drawCanvasWithNumber(context, startAngle);
}

void KVScaleCircleView::drawCanvasWithNumber(platform::graphics::GraphicsContext& context, double number) {
  // In the view's own coordinates: drawing into its frame would shift the
  // dial by the frame's origin.
  const Rect box = bounds();
  const double w = box.size.width, h = box.size.height;
  const double scale = platform::ui::Screen::main().scale();
  auto& images = platform::graphics::ImageCatalog::shared();

  context.saveGState();
  context.clipToRect(box);
  context.drawImage(images.named(kGreenImage, scale), box);
  context.restoreGState();

  const Rect ring = Rect::make(kRingInset, kRingInset, w - 2 * kRingInset, h - 2 * kRingInset);
  platform::graphics::Path arc;
  // The stroke is centred on the radius: at a width of 240 the radius is 100, so a 20-wide line
  // covers 90 to 110 from the centre.
  arc.addArc({ring.origin.x + ring.size.width / 2, ring.origin.y + ring.size.height / 2}, ring.size.width / 2,
             -number * std::numbers::pi / 180, kArcEnd, true);
  context.setStrokeColor(platform::ui::Color::white());
  context.setLineWidth(kRingWidth);
  context.strokePath(arc);

  context.saveGState();
  context.clipToRect(box);
  context.drawImage(images.named(kFrameImage, scale), box);
  context.restoreGState();
}

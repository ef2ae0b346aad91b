/*
 * Supplies the HUD's spinning ring: make() asks a registered maker first and falls back to the
 * plain ring implemented here. The plain ring draws an open arc and turns it with a layer
 * animation, so spinning needs no redraw, while a new angle or colour does.
 */
#include "ui/hud/KVRotationHUDRing.h"

#include <numbers>

#include "base/SharedInstance.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Animation.h"
#include "ui/style/KVDeviceHelper.h"

namespace {

KVRotationHUDRing::Maker& registeredMaker() {
  static auto* maker = base::withResetHook(new KVRotationHUDRing::Maker, [] { registeredMaker() = nullptr; });
  return *maker;
}

constexpr double kLineWidth = 2;

}  // namespace

// A null maker brings back the plain ring.
void KVRotationHUDRing::setMaker(Maker maker) { registeredMaker() = std::move(maker); }

std::shared_ptr<KVRotationHUDRing> KVRotationHUDRing::make() {
  if (const Maker& maker = registeredMaker()) {
    // A maker that returns null also falls through to the plain ring.
    if (auto ring = maker()) return ring;
  }
  return std::make_shared<KVPlainRotationRing>();
}

KVPlainRotationRing::KVPlainRotationRing() : height_(KVDeviceHelper::deviceFloatWithFloat(kDesignHeight)) {
  setFrame(platform::ui::Rect::make(0, 0, height_, height_));
  setBackgroundColor(Color::clear());
  setUserInteractionEnabled(false);
}

void KVPlainRotationRing::setEndAngle(double radians) {
  endAngle_ = radians;
  setNeedsDisplay();
}

void KVPlainRotationRing::setStrokeColor(const Color& color) {
  strokeColor_ = color;
  setNeedsDisplay();
}

void KVPlainRotationRing::startRotate() {
  // A repeated call leaves the running animation alone instead of restarting it.
  if (rotating_) return;
  rotating_ = true;
  auto spin = platform::ui::BasicAnimation::withKeyPath("transform.rotation.z");
  spin->fromValue = 0.0;
  spin->toValue = 2 * std::numbers::pi;
  spin->duration = 1;
  spin->repeatCount = platform::ui::Animation::kForever;
  layer()->addAnimation(spin, kSpinAnimationKey);
}

void KVPlainRotationRing::drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect&) {
  const platform::ui::Rect box = bounds();
  // The stroke straddles the radius: a width of 40 gives radius 18 and paints from 17 to 19,
  // inside the bounds. Widths up to 4 draw nothing.
  const double radius = box.size.width / 2 - kLineWidth;
  if (radius <= 0) return;
  platform::graphics::Path arc;
  const double top = -std::numbers::pi / 2;
  arc.addArc({box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2}, radius, top, top + endAngle_,
             true);
  context.setLineWidth(kLineWidth);
  context.setLineCap(platform::graphics::LineCap::round);
  context.setStrokeColor(strokeColor_);
  context.strokePath(arc);
}

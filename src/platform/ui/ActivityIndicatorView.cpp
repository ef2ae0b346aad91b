/*
 * Draws a ring of twelve spokes of rising opacity and turns it by an animation on the layer, not
 * by redrawing. animating_ records that spinning is wanted, even while the layer has lost the
 * animation outside a window; didMoveToWindow compares the two and restarts the spin.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include <cmath>
#include <numbers>

#include "platform/graphics/GraphicsContext.h"

namespace platform::ui {

namespace {
constexpr int kSpokes = 12;
constexpr const char* kSpinKey = "spin";
}  // namespace

ActivityIndicatorView::ActivityIndicatorView(Style style)
    : View(Rect::make(0, 0, style == Style::whiteLarge ? 37 : 20, style == Style::whiteLarge ? 37 : 20)),
      color(style == Style::gray ? Color::fromWhite(0.5) : Color::white()),
      style_(style) {
  setHidden(true);
  setUserInteractionEnabled(false);
}

void ActivityIndicatorView::startAnimating() {
  if (animating_) return;
  animating_ = true;
  setHidden(false);
  auto spin = BasicAnimation::withKeyPath("transform.rotation.z");
  spin->fromValue = 0.0;
  spin->toValue = 2 * std::numbers::pi;
  spin->duration = 1;
  spin->repeatCount = Animation::kForever;
  layer()->addAnimation(spin, kSpinKey);
}

void ActivityIndicatorView::stopAnimating() {
  if (!animating_) return;
  animating_ = false;
  layer()->removeAnimationForKey(kSpinKey);
  if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  // While it spins the choice is only stored, and stopAnimating applies it.
  if (!animating_) setHidden(hides);
}

void ActivityIndicatorView::didMoveToWindow() {
  // Leaving the window removed the spin; coming back resumes it.
  if (animating_ && window() && !layer()->animationForKey(kSpinKey)) {
    // startAnimating returns at once while the flag is set, so it is cleared to let the spin be
    // added again.
    animating_ = false;
    startAnimating();
  }
}

void ActivityIndicatorView::drawRect(graphics::GraphicsContext& context, const Rect& rect) {
  const Point c{rect.midX(), rect.midY()};
  // In a 20-point square outer is 10 and the line width 2; a spoke ends at 9 and its round cap
  // adds 1, just reaching the edge.
  const double outer = std::min(rect.size.width, rect.size.height) / 2;
  context.setLineWidth(outer / 5);
  context.setLineCap(graphics::LineCap::round);
  for (int i = 0; i < kSpokes; ++i) {
    const double a = 2 * std::numbers::pi * i / kSpokes;
    // Opacity rises from a quarter of the colour's own alpha at the first spoke to all of it at
    // the last, where i is 11.
    context.setStrokeColor(color.withAlpha(color.alpha * (0.25 + 0.75 * i / (kSpokes - 1))));
    graphics::Path spoke;
    spoke.moveTo({c.x + std::cos(a) * outer * 0.5, c.y + std::sin(a) * outer * 0.5});
    spoke.lineTo({c.x + std::cos(a) * outer * 0.9, c.y + std::sin(a) * outer * 0.9});
    context.strokePath(spoke);
  }
}

}  // namespace platform::ui

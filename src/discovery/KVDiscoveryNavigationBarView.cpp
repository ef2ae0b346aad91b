/*
 * Draws a title bar's background from a gradient sublayer, a hairline subview and the view's own
 * shadow. Creation builds all three, and the setters then only hide, show or recolour them, so
 * they rely on create having run.
 */
#include "discovery/KVDiscoveryNavigationBarView.h"

#include "platform/ui/Constraints.h"
#include "ui/style/KVAppColor.h"

using platform::ui::Color;
using Attribute = platform::ui::LayoutConstraint::Attribute;

std::shared_ptr<KVDiscoveryNavigationBarView> KVDiscoveryNavigationBarView::create(const platform::ui::Rect& frame) {
  // Two steps, because initialize needs the shared pointer to the bar, which doesn't exist yet
  // inside the constructor.
  auto bar = std::make_shared<KVDiscoveryNavigationBarView>(frame);
  bar->initialize();
  return bar;
}

void KVDiscoveryNavigationBarView::initialize() {
  // The shadow falls outside the bounds, and clipping would cut it off.
  setClipsToBounds(false);
  bottomLineView_ = platform::ui::View::create();
  bottomLineView_->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
  addSubview(bottomLineView_);
  const auto self = selfAs<KVDiscoveryNavigationBarView>();
  namespace c = platform::ui::constraints;
  c::pinSides(self, bottomLineView_);
  c::pin(self, bottomLineView_, Attribute::bottom);
  c::fix(*this, bottomLineView_, Attribute::height, c::hairline());
  addGradientLayer();
}

void KVDiscoveryNavigationBarView::addGradientLayer() {
  applyShadow(true);
  gradient_ = platform::ui::GradientLayer::create();
  gradient_->setFrame(bounds());
  gradient_->colors = {Color::white().withAlpha(0.94), Color::white().withAlpha(0.98)};
  gradient_->locations = {0, 1};
  gradient_->startPoint = {0, 0};
  gradient_->endPoint = {0, 1};
  // Index 0 puts the gradient beneath the hairline's layer, which was added before it.
  layer()->insertSublayerAtIndex(gradient_, 0);
}

void KVDiscoveryNavigationBarView::applyShadow(bool shown) {
  auto& own = *layer();
  own.setShadowColor(shown ? Color::lightGray() : Color::white());
  own.setShadowOffset({0, shown ? 1.0 : 0.0});
  own.setShadowRadius(shown ? kShadowRadius : 0);
  own.setShadowOpacity(shown ? kShadowOpacity : 0);
}

// Leaves hairline and shadow alone. Both setters write the gradient's hidden flag, so the later
// call wins.
void KVDiscoveryNavigationBarView::setBarViewColor(std::optional<Color> color) {
  gradient_->setHidden(color.has_value());
  if (color) setBackgroundColor(*color);
}

void KVDiscoveryNavigationBarView::setGradientHidden(bool hidden) {
  gradient_->setHidden(hidden);
  bottomLineView_->setHidden(hidden);
  applyShadow(!hidden);
}

// Fits the gradient to the current bounds, since creation may have used an empty frame.
void KVDiscoveryNavigationBarView::drawRect(platform::graphics::GraphicsContext&, const platform::ui::Rect&) {
  gradient_->setFrame(bounds());
}

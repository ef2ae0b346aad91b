#include "ui/navigation/KVNavigationBarView.h"

#include "platform/ui/Constraints.h"
#include "ui/style/KVAppColor.h"

using platform::ui::Color;
using platform::ui::LayoutConstraint;
using platform::ui::Rect;
using Attribute = LayoutConstraint::Attribute;

KVNavigationBarView::KVNavigationBarView(const Rect& frame) : View(frame) {}

std::shared_ptr<KVNavigationBarView> KVNavigationBarView::create(const Rect& frame) {
  auto view = std::make_shared<KVNavigationBarView>(frame);
  view->setUp();
  return view;
}

void KVNavigationBarView::setUp() {
  setClipsToBounds(false);
  auto line = platform::ui::View::create();
  line->setTag(kBottomLineTag);
  line->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
  addSubview(line);
  const auto self = selfAs<KVNavigationBarView>();
  platform::ui::constraints::pinSides(self, line);
  platform::ui::constraints::pin(self, line, Attribute::bottom);
  platform::ui::constraints::fix(*this, line, Attribute::height, platform::ui::constraints::hairline());
}

void KVNavigationBarView::setIsRemoveBottomLine(bool remove) {
  if (!remove) return;
  if (auto line = viewWithTag(kBottomLineTag); line && line.get() != this) line->removeFromSuperview();
}

void KVNavigationBarView::drawRect(platform::graphics::GraphicsContext& /*context*/, const Rect& /*rect*/) {
  auto& own = *layer();
  own.setShadowColor(Color::lightGray());
  own.setShadowOffset({0, 1});
  own.setShadowRadius(1);
  own.setShadowOpacity(0.2);
  setClipsToBounds(false);
  // One gradient for the life of the view: a draw only re-frames it, so
  // redraws do not stack layers.
  if (!gradient_) {
    gradient_ = platform::ui::GradientLayer::create();
    gradient_->colors = {Color::white().withAlpha(0.94), Color::white().withAlpha(0.98)};
    gradient_->locations = {0, 1};
    gradient_->startPoint = {0, 0};
    gradient_->endPoint = {0, 1};
    own.insertSublayerAtIndex(gradient_, 0);
  }
  // The view's own space: the gradient covers the view wherever it stands.
  gradient_->setFrame(bounds());
}

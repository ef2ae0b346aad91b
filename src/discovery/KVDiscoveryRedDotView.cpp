/*
 * Draws a filled disc in its content view and, when asked, lets its layer cast a shadow from it.
 * The content view is loaded or built once during creation and tied to the dot by constraints, and
 * drawing reads its frame to place the disc. Colour and shadow changes only store a value and
 * request a redraw, because both take effect in drawRect.
 */
#include "discovery/KVDiscoveryRedDotView.h"

#include <numbers>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/NibRegistry.h"

using platform::ui::Color;
using Attribute = platform::ui::LayoutConstraint::Attribute;

namespace {

// The platform's red.
constexpr Color kPlatformRed{1, 0, 0, 1};

}  // namespace

// Setup cannot move into the constructor: it needs a shared handle to the dot for the constraints,
// and that exists only once make_shared has returned.
std::shared_ptr<KVDiscoveryRedDotView> KVDiscoveryRedDotView::create(const platform::ui::Rect& frame) {
  auto dot = std::make_shared<KVDiscoveryRedDotView>(frame);
  dot->setupView();
  return dot;
}

std::shared_ptr<platform::ui::View> KVDiscoveryRedDotView::buildContentView() {
  auto content = platform::ui::View::create();
  content->setBackgroundColor(Color::clear());
  return content;
}

void KVDiscoveryRedDotView::setupView() {
  setBackgroundColor(Color::clear());
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  contentView_ = loaded.ok() ? loaded.value() : buildContentView();
  contentView_->setBackgroundColor(Color::clear());
  // The content view takes no touches of its own: the dot is one target.
  contentView_->setUserInteractionEnabled(false);
  // The content view must be in the hierarchy before the constraints that relate it to the dot are
  // made.
  addSubview(contentView_);
  const auto self = selfAs<KVDiscoveryRedDotView>();
  namespace c = platform::ui::constraints;
  c::relate(*this, contentView_, Attribute::width, self, Attribute::width);
  c::relate(*this, contentView_, Attribute::height, self, Attribute::height);
  c::pin(self, contentView_, Attribute::centerX);
  c::pin(self, contentView_, Attribute::centerY);
}

void KVDiscoveryRedDotView::setShowShadow(bool show) {
  showShadow_ = show;
  setNeedsDisplay();
}

void KVDiscoveryRedDotView::setFillColor(std::optional<Color> color) {
  fillColor_ = color;
  setNeedsDisplay();
}

void KVDiscoveryRedDotView::drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect&) {
  const platform::ui::Rect content = contentView_->frame();
  // The radius follows the width alone: a content view 20 wide gives 10 - 0.5 = 9.5. At a width of
  // 1 or less the result is not positive and no disc is drawn, which covers a dot that has not
  // been laid out yet.
  const double radius = content.size.width / 2 - 0.5;
  if (radius > 0) {
    platform::graphics::Path disc;
    disc.addArc({content.midX(), content.midY()}, radius, 0, 2 * std::numbers::pi, true);
    context.setFillColor(fillColor_.value_or(kPlatformRed));
    context.fillPath(disc);
  }
  if (!showShadow_) return;
  // The layer casts the shadow of the disc drawn above (our layers take no
  // separate shadow path; the disc is that circle).
  auto& own = *layer();
  own.setShadowOpacity(1);
  if (fillColor_) {
    own.setShadowColor(Color::black().withAlpha(kDropShadowAlpha));
    own.setShadowOffset({0, kDropShadowOffset});
  } else {
    own.setShadowOffset({0, 0});
    own.setShadowColor(kPlatformRed);
    own.setShadowRadius(kGlowRadius);
  }
}

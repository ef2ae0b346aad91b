/*
 * Keeps a blur layer and a content view the same size as the view that holds them. The constructor
 * makes both but inserts only the layer; create() attaches the content view, and layoutSubviews()
 * refits the pair.
 */
#include "platform/ui/VisualEffectView.h"

#include "platform/ui/detail/LayerMotion.h"

namespace platform::ui {

VisualEffectView::VisualEffectView(BlurEffect effect, const Rect& frame)
    : View(frame), effect_(effect), blur_(BlurLayer::create()), contentView_(View::create(bounds())) {
  blur_->name = "blur";
  blur_->blurRadius = kExtraLightBlurRadius;
  blur_->setBackgroundColor(Color::white().withAlpha(kExtraLightTintAlpha));
  blur_->setAnchorPoint({0, 0});
  blur_->setBounds(bounds());
  // Behind the content view's layer.
  layer()->insertSublayerAtIndex(blur_, 0);
}

std::shared_ptr<VisualEffectView> VisualEffectView::create(BlurEffect effect, const Rect& frame) {
  auto view = std::make_shared<VisualEffectView>(effect, frame);
  // Attached after make_shared returns, because a view has no shared owner while its constructor
  // runs.
  view->addSubview(view->contentView_);
  return view;
}

void VisualEffectView::layoutSubviews() {
  detail::moveLayer(*blur_, "bounds", Rect::make(0, 0, bounds().size.width, bounds().size.height), 0);
  detail::moveLayer(*blur_, "cornerRadius", layer()->cornerRadius(), 0);
  contentView_->setFrame(Rect::make(0, 0, bounds().size.width, bounds().size.height));
  View::layoutSubviews();
}

}  // namespace platform::ui

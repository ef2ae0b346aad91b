/*
 * Shows a pull-up footer's progress with an arrow and a spinner that share one spot. The base
 * class keeps the state; setState compares old with new, passes the change on, then switches
 * between the two views. Both are created on demand by their accessors, so layout and state
 * changes can come in either order.
 */
#include "ui/lists/KVRefreshArrowFooter.h"

#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Screen.h"

using platform::graphics::AffineTransform;
using platform::ui::ActivityIndicatorView;
using platform::ui::ImageView;
using platform::ui::RefreshState;
using platform::ui::View;

std::shared_ptr<ImageView> KVRefreshArrowFooter::arrowView() {
  if (auto arrow = arrowView_.lock()) return arrow;
  auto arrow = ImageView::withImage(
      platform::graphics::ImageCatalog::shared().named(kArrowImageName, platform::ui::Screen::main().scale()));
  addSubview(arrow);
  // Only a weak reference is kept: once the arrow leaves the view tree and is released, the next
  // call makes another.
  arrowView_ = arrow;
  return arrow;
}

std::shared_ptr<ActivityIndicatorView> KVRefreshArrowFooter::loadingView() {
  if (auto loading = loadingView_.lock()) return loading;
  auto loading = ActivityIndicatorView::create(style_);
  loading->setHidesWhenStopped(true);
  addSubview(loading);
  loadingView_ = loading;
  return loading;
}

void KVRefreshArrowFooter::setActivityIndicatorViewStyle(ActivityIndicatorView::Style style) {
  style_ = style;
  if (auto loading = loadingView_.lock()) loading->removeFromSuperview();
  loadingView_.reset();
  // The layout pass calls loadingView through placeSubviews, which creates the replacement spinner
  // and positions it.
  setNeedsLayout();
}

void KVRefreshArrowFooter::prepare() {
  RefreshFooter::prepare();
  setActivityIndicatorViewStyle(ActivityIndicatorView::Style::gray);
}

void KVRefreshArrowFooter::placeSubviews() {
  RefreshFooter::placeSubviews();
  auto arrow = arrowView();
  const auto size = arrow->sizeThatFits({});
  // The frame is set through bounds and centre: the arrow may be turned.
  arrow->setBounds({{0, 0}, size});
  const double width = bounds().size.width;
  // With a visible label the arrow's centre lies 100 points left of the middle: a width of 320
  // gives 60, or 160 when the label is hidden.
  const double x = stateLabel()->isHidden() ? width / 2 : width / 2 - 100;
  arrow->setCenter({x, bounds().size.height / 2});
  auto loading = loadingView();
  loading->setBounds({{0, 0}, size});
  loading->setCenter(arrow->center());
}

void KVRefreshArrowFooter::setState(RefreshState state) {
  // Read before the base call, which replaces it; the idle case needs to know whether a refresh
  // has just ended.
  const RefreshState old = this->state();
  if (state == old) return;
  RefreshFooter::setState(state);
  auto arrow = arrowView();
  auto loading = loadingView();
  switch (state) {
    case RefreshState::idle:
      if (old == RefreshState::refreshing) {
        // The arrow is still hidden after a refresh, so it takes its idle turn without animation
        // while the spinner fades out.
        arrow->setTransform(AffineTransform::rotation(kIdleRotation));
        std::weak_ptr<View> weakArrow = arrow;
        std::weak_ptr<ActivityIndicatorView> weakLoading = loading;
        View::animate(
            0.4, [&] { loading->setAlpha(0); },
            [weakArrow, weakLoading](bool) {
              if (auto l = weakLoading.lock()) {
                // Alpha goes back to 1 once the fade is over; otherwise the next refresh would
                // start an invisible spinner.
                l->setAlpha(1);
                l->stopAnimating();
              }
              if (auto a = weakArrow.lock()) a->setHidden(false);
            });
      } else {
        arrow->setHidden(false);
        loading->stopAnimating();
        View::animate(0.25, [&] { arrow->setTransform(AffineTransform::rotation(kIdleRotation)); });
      }
      break;
    case RefreshState::pulling:
      arrow->setHidden(false);
      loading->stopAnimating();
      View::animate(0.25, [&] { arrow->setTransform(AffineTransform::identity()); });
      break;
    case RefreshState::refreshing:
      arrow->setHidden(true);
      loading->startAnimating();
      break;
    case RefreshState::noMoreData:
      arrow->setHidden(true);
      // Stopping also hides the spinner, because of hidesWhenStopped, so neither view shows in
      // this state.
      loading->stopAnimating();
      break;
    case RefreshState::willRefresh:
      break;
  }
}

/*
 * Turns the scroll view's offset changes into footer positions and states. A drag that shows more
 * than the footer's height arms it, and the first offset change after the drag ends starts
 * refreshing. setState carries the side effects: it updates the label, adds or takes back the
 * bottom inset and runs refreshingBlock. insetAdded_ records the footer's share of that inset, so
 * placing and giving back both know it.
 */
#include "platform/ui/RefreshFooter.h"

#include <algorithm>

#include "platform/ui/ScrollView.h"

namespace platform::ui {

RefreshFooter::RefreshFooter() : View(Rect::make(0, 0, 0, kHeight)), stateLabel_(Label::create()) {
  titles_ = {{RefreshState::idle, "Pull up to load more"},
             {RefreshState::pulling, "Release to load more"},
             {RefreshState::refreshing, "Loading..."},
             {RefreshState::willRefresh, "Loading..."},
             {RefreshState::noMoreData, "No more data"}};
}

RefreshFooter::~RefreshFooter() = default;

void RefreshFooter::prepare() {
  stateLabel_->setFont(Font::boldSystemFontOfSize(14));
  stateLabel_->setTextColor(Color{0.35, 0.35, 0.35, 1});
  stateLabel_->setTextAlignment(TextAlignment::center);
  stateLabel_->setText(titleForState(state_));
  addSubview(stateLabel_);
}

void RefreshFooter::placeSubviews() { stateLabel_->setFrame(bounds()); }

void RefreshFooter::layoutSubviews() {
  View::layoutSubviews();
  placeSubviews();
}

void RefreshFooter::setTitleForState(std::string title, RefreshState state) {
  titles_[state] = std::move(title);
  if (state == state_) stateLabel_->setText(titles_[state]);
}

std::string RefreshFooter::titleForState(RefreshState state) const {
  auto it = titles_.find(state);
  return it == titles_.end() ? std::string() : it->second;
}

void RefreshFooter::attachToScrollView(const std::shared_ptr<ScrollView>& scrollView) {
  if (!scrollView) return;
  scrollView_ = scrollView;
  scrollView->addSubview(shared_from_this());
  // The weak reference makes this callback do nothing once the footer is gone.
  scrollView->addContentOffsetObserver([weak = weakSelfAs<RefreshFooter>()](ScrollView& s) {
    if (auto self = weak.lock()) self->scrollViewOffsetChanged(s);
  });
  place();
}

void RefreshFooter::place() {
  auto scroll = scrollView();
  if (!scroll) return;
  const EdgeInsets inset = scroll->contentInset();
  // The footer's own inset is left out, so refreshing does not shift it.
  const double visibleHeight = scroll->bounds().size.height - inset.top - (inset.bottom - insetAdded_);
  setFrame(Rect::make(0, std::max(scroll->contentSize().height, visibleHeight), scroll->bounds().size.width, kHeight));
}

void RefreshFooter::scrollViewOffsetChanged(ScrollView& scroll) {
  // Comes before the early return, so the footer follows growing content even while refreshing.
  place();
  if (state_ == RefreshState::refreshing || state_ == RefreshState::willRefresh || state_ == RefreshState::noMoreData ||
      isHidden()) {
    return;
  }
  // How far the footer has come into view.
  const double shown =
      scroll.contentOffset().y + scroll.bounds().size.height - frame().minY() - scroll.contentInset().bottom;
  // With content 1000 high, a 600-point view and no insets, offset 450 shows 50 points and arms
  // the footer; exactly 44 does not.
  if (scroll.isDragging()) {
    if (state_ == RefreshState::idle && shown > kHeight)
      setState(RefreshState::pulling);
    else if (state_ == RefreshState::pulling && shown <= kHeight)
      setState(RefreshState::idle);
  } else if (state_ == RefreshState::pulling) {
    setState(RefreshState::refreshing);
  }
}

void RefreshFooter::setState(RefreshState state) {
  const RefreshState old = state_;
  // Stored first, so an offset callback during the changes below sees the new state.
  state_ = state;
  stateLabel_->setText(titleForState(state));
  auto scroll = scrollView();
  // Refreshing again while already refreshing adds no second inset and does not rerun the block.
  if (state == RefreshState::refreshing && old != RefreshState::refreshing) {
    if (scroll && insetAdded_ == 0) {
      EdgeInsets inset = scroll->contentInset();
      inset.bottom += kHeight;
      insetAdded_ = kHeight;
      scroll->setContentInset(inset);
      // The footer rests in view while it loads.
      const double rest = std::max(scroll->maximumContentOffset().y, scroll->minimumContentOffset().y);
      if (!scroll->isDragging()) {
        scroll->stopGlide();
        if (scroll->contentOffset().y != rest) scroll->setContentOffset({scroll->contentOffset().x, rest}, true);
      }
    }
    // Runs last, so a block that ends refreshing at once finds the inset recorded and gives it
    // back.
    if (refreshingBlock) refreshingBlock();
  } else if (old == RefreshState::refreshing && state != RefreshState::refreshing && insetAdded_ != 0) {
    if (scroll) {
      EdgeInsets inset = scroll->contentInset();
      // Subtracting keeps what others changed meanwhile: 64 with 44 added goes back to 20.
      inset.bottom -= insetAdded_;
      scroll->setContentInset(inset);
    }
    insetAdded_ = 0;
  }
}

}  // namespace platform::ui

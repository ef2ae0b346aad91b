/*
 * Lays out three page-sized slots in a paging scroll view, with the shown page resting in the
 * middle one. A drag fills the outer slots from the data source; when the scrolling settles, the
 * page in the nearest slot becomes current_ and the content goes back to the middle.
 * setViewControllers uses the same slots for a slide made in code, which finishSet ends. dragging_
 * marks the user's turn, transitioning_ the slide in code, and adjusting_ mutes the scroll
 * callback while the offset is written here.
 */
#include "platform/ui/PageViewController.h"

#include <algorithm>
#include <cmath>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/Screen.h"

namespace platform::ui {

// Hears the inner scroll view for its owner, which holds it (the scroll
// view holds it weakly).
class PageViewController::Scrolling : public ScrollViewDelegate {
 public:
  explicit Scrolling(PageViewController* owner) : owner_(owner) {}
  void scrollViewWillBeginDragging(ScrollView& /*scrollView*/) override { owner_->beginDrag(); }
  void scrollViewDidScroll(ScrollView& /*scrollView*/) override {
    if (!owner_->adjusting_ && owner_->dragging_) owner_->dragMoved();
  }
  void scrollViewDidEndDraggingWillDecelerate(ScrollView& /*scrollView*/, bool decelerate) override {
    // Without deceleration no later callback would come, so the lift itself settles the page;
    // otherwise didEndDecelerating does.
    if (!decelerate) owner_->settled();
  }
  void scrollViewDidEndDecelerating(ScrollView& /*scrollView*/) override { owner_->settled(); }

 private:
  PageViewController* owner_;
};

PageViewController::PageViewController(PageViewControllerTransitionStyle style,
                                       PageViewControllerNavigationOrientation orientation)
    : style_(style), orientation_(orientation), scrolling_(std::make_shared<Scrolling>(this)) {}

// Scrolling holds a plain pointer to this controller, so a scroll view that is still held
// elsewhere must be unhooked from it first.
PageViewController::~PageViewController() {
  if (scrollView_) scrollView_->delegate.reset();
}

std::vector<std::shared_ptr<ViewController>> PageViewController::viewControllers() const {
  if (!current_) return {};
  return {current_};
}

std::vector<std::shared_ptr<ViewController>> PageViewController::childrenShown() const { return viewControllers(); }

void PageViewController::loadView() {
  auto root = View::create(Screen::main().bounds());
  // Must come before viewDidLayoutSubviews below, which reads view().
  setView(root);
  scrollView_ = ScrollView::create(root->bounds());
  scrollView_->setPagingEnabled(true);
  const bool horizontal = orientation_ == PageViewControllerNavigationOrientation::horizontal;
  scrollView_->alwaysBounceHorizontal = horizontal;
  scrollView_->alwaysBounceVertical = !horizontal;
  scrollView_->showsHorizontalScrollIndicator = false;
  scrollView_->showsVerticalScrollIndicator = false;
  scrollView_->delegate = scrolling_;
  root->addSubview(scrollView_);
  // Sizes the content and also places a page that was set before the view was loaded.
  viewDidLayoutSubviews();
}

double PageViewController::pageLength() const {
  const Size size = scrollView_->bounds().size;
  return orientation_ == PageViewControllerNavigationOrientation::horizontal ? size.width : size.height;
}

// With pages 320 long the slots start at 0, 320 and 640.
Point PageViewController::offsetOf(int slot) const {
  const double at = pageLength() * slot;
  return orientation_ == PageViewControllerNavigationOrientation::horizontal ? Point{at, 0} : Point{0, at};
}

void PageViewController::place(const std::shared_ptr<ViewController>& page, int slot) {
  const Size size = scrollView_->bounds().size;
  const Point origin = offsetOf(slot);
  page->view()->setFrame(Rect::make(origin.x, origin.y, size.width, size.height));
  if (page->view()->superview() != scrollView_) scrollView_->addSubview(page->view());
}

// Pages that leave both sides are dropped first, then new ones become children, then both are
// placed. The current page is passed over in the first two steps, so a neighbour that has just
// become current keeps its parent.
void PageViewController::setNeighbours(std::shared_ptr<ViewController> before, std::shared_ptr<ViewController> after) {
  for (auto* slot : {&before_, &after_}) {
    if (*slot && *slot != current_ && *slot != before && *slot != after) dropPage(*slot);
  }
  before_ = std::move(before);
  after_ = std::move(after);
  for (const auto& page : {before_, after_}) {
    if (!page || page == current_ || page->parentViewController().get() == this) continue;
    addChildViewController(page);
    page->didMoveToParentViewController(this);
  }
  if (before_) place(before_, kBefore);
  if (after_) place(after_, kAfter);
  // A side without a page cannot be scrolled to (it still bounces).
  const double length = pageLength();
  // A negative inset cuts a slot out of the scroll range. With a length of 320 and no page before,
  // the left inset of -320 makes 320 the least offset, which is the middle slot; the far side
  // works the same way.
  EdgeInsets inset;
  if (orientation_ == PageViewControllerNavigationOrientation::horizontal) {
    inset.left = before_ ? 0 : -length;
    inset.right = after_ ? 0 : -length;
  } else {
    inset.top = before_ ? 0 : -length;
    inset.bottom = after_ ? 0 : -length;
  }
  scrollView_->setContentInset(inset);
}

// Refuses the current page, so callers must change current_ before dropping the former one. The
// parent checks leave the parenthood of a page that belongs to another controller alone, and
// isViewLoaded avoids loading a view just to remove it.
void PageViewController::dropPage(const std::shared_ptr<ViewController>& page) {
  if (!page || page == current_) return;
  if (page->parentViewController().get() == this) page->willMoveToParentViewController(nullptr);
  if (page->isViewLoaded() && page->view()->superview() == scrollView_) page->view()->removeFromSuperview();
  if (page->parentViewController().get() == this) page->removeFromParentViewController();
}

// At rest only the shown page stays a child; the neighbours go and the next drag asks for them
// afresh.
void PageViewController::restAtCurrent() {
  setNeighbours(nullptr, nullptr);
  if (current_) place(current_, kCurrent);
  adjusting_ = true;
  scrollView_->setContentOffset(offsetOf(kCurrent));
  adjusting_ = false;
}

void PageViewController::viewDidLayoutSubviews() {
  const Rect b = view()->bounds();
  scrollView_->setFrame(b);
  const double length = pageLength();
  scrollView_->setContentSize(orientation_ == PageViewControllerNavigationOrientation::horizontal
                                  ? Size{length * 3, b.size.height}
                                  : Size{b.size.width, length * 3});
  // During a drag or a slide this would drop the neighbours and snap the content to the middle, so
  // it waits for settled or finishSet.
  if (!dragging_ && !transitioning_) restAtCurrent();
}

void PageViewController::beginDrag() {
  // dragging_ stays false here, so the scrolling that follows is ignored by dragMoved and settled.
  if (transitioning_ || !current_) return;
  dragging_ = true;
  pending_ = false;
  std::shared_ptr<ViewController> before, after;
  if (auto source = dataSource.lock()) {
    before = source->pageViewControllerViewControllerBeforeViewController(*this, current_);
    after = source->pageViewControllerViewControllerAfterViewController(*this, current_);
  }
  setNeighbours(before, after);
}

void PageViewController::dragMoved() {
  // The delegate is told once a drag, for the first side with a page that the content moves
  // toward; turning back later does not tell it again. pending_ also decides whether settled
  // reports an end.
  if (pending_) return;
  const Point offset = scrollView_->contentOffset();
  const Point rest = offsetOf(kCurrent);
  const double delta =
      orientation_ == PageViewControllerNavigationOrientation::horizontal ? offset.x - rest.x : offset.y - rest.y;
  std::shared_ptr<ViewController> toward = delta < 0 ? before_ : delta > 0 ? after_ : nullptr;
  if (!toward) return;
  pending_ = true;
  if (auto d = delegate.lock()) d->pageViewControllerWillTransitionToViewControllers(*this, {toward});
}

void PageViewController::settled() {
  if (!dragging_) return;
  dragging_ = false;
  // The callbacks below may let go of the last outside reference to this controller.
  auto keep = shared_from_this();
  const Point offset = scrollView_->contentOffset();
  const double along = orientation_ == PageViewControllerNavigationOrientation::horizontal ? offset.x : offset.y;
  const double length = pageLength();
  // With a length of 320, an offset of 600 gives lround(1.875) = 2, the after slot. A zero length
  // counts as the middle and avoids the division.
  const int slot = length > 0 ? std::clamp(static_cast<int>(std::lround(along / length)), 0, 2) : kCurrent;
  auto page = slot == kBefore ? before_ : slot == kAfter ? after_ : current_;
  auto previous = current_;
  const bool changed = page && page != current_;
  if (changed) {
    const bool shown = appearanceState() == AppearanceState::appeared;
    if (shown) {
      previous->beginAppearanceTransition(false, true);
      page->beginAppearanceTransition(true, true);
    }
    // Changed before dropPage and restAtCurrent, which both spare current_: the new page is still
    // in before_ or after_ and would otherwise be dropped with them.
    current_ = page;
    if (shown) {
      previous->endAppearanceTransition();
      page->endAppearanceTransition();
    }
    dropPage(previous);
  }
  restAtCurrent();
  if (pending_) {
    pending_ = false;
    if (auto d = delegate.lock()) {
      // A drag that fell back to the same page reports completed as false and lists that page as
      // the previous one.
      d->pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(*this, true, {previous},
                                                                                        changed);
    }
  }
}

void PageViewController::setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers,
                                            Direction direction, bool animated,
                                            std::function<void(bool finished)> completion) {
  if (controllers.size() != 1 || !controllers.front()) {
    Console::write(std::string(className()) + ": refused " + std::to_string(controllers.size()) +
                   " pages; a scrolling page controller shows exactly one");
    return;
  }
  lastDirection_ = direction;
  lastAnimated_ = animated;
  auto keep = shared_from_this();
  // A page set while the last one still slides ends that slide first.
  if (transitioning_) finishSet(setPrevious_);
  auto page = controllers.front();
  auto previous = current_;
  // Showing the same page again runs no appearance callbacks, but the completion still runs, at
  // once.
  if (page == previous) {
    if (completion) completion(true);
    return;
  }
  if (page->parentViewController().get() != this) {
    addChildViewController(page);
    page->didMoveToParentViewController(this);
  }
  current_ = page;
  // There are no slots to fill yet; loadView places current_ later.
  if (!isViewLoaded()) {
    dropPage(previous);
    if (completion) completion(true);
    return;
  }
  // The scroll view may still report the end of the broken-off drag; with dragging_ false, settled
  // ignores it.
  if (dragging_) {
    dragging_ = false;
    pending_ = false;
  }
  page->view();
  const bool shown = appearanceState() == AppearanceState::appeared;
  if (shown) {
    if (previous) previous->beginAppearanceTransition(false, animated);
    page->beginAppearanceTransition(true, animated);
  }
  // Kept in members because the end may come from here, from the timer or from a later
  // setViewControllers.
  setCompletion_ = std::move(completion);
  setPrevious_ = previous;
  // The first page has nothing to slide away from, so it is shown at once even when animated is
  // asked for.
  if (!animated || !previous) {
    finishSet(previous);
    return;
  }
  // The former page next to the new one, on the side it leaves to; the
  // content slides from it to the new page.
  const bool forward = direction == Direction::forward;
  setNeighbours(forward ? previous : nullptr, forward ? nullptr : previous);
  place(page, kCurrent);
  adjusting_ = true;
  // Going forward with a length of 320, the former page sits at 0 and the new one at 320: the
  // content jumps to 0 unseen, then slides to 320.
  scrollView_->setContentOffset(offsetOf(forward ? kBefore : kAfter));
  adjusting_ = false;
  transitioning_ = true;
  scrollView_->setContentOffset(offsetOf(kCurrent), true);
  std::weak_ptr<ViewController> weakPage = page;
  mainQueue().after(ScrollView::kGlideDuration, [weak = weakSelfAs<PageViewController>(), weakPage] {
    auto self = weak.lock();
    // The slide may have been ended early by another call; the page check keeps this timer from
    // ending a slide to a different page.
    if (!self || !self->transitioning_ || self->current_ != weakPage.lock()) return;
    self->finishSet(self->setPrevious_);
  });
}

// previous is taken by value because callers pass setPrevious_, which is reset here.
void PageViewController::finishSet(std::shared_ptr<ViewController> previous) {
  transitioning_ = false;
  // Moved out first, so that a completion that calls setViewControllers can store its own.
  auto completion = std::move(setCompletion_);
  setCompletion_ = nullptr;
  setPrevious_.reset();
  if (previous && previous != current_) previous->endAppearanceTransition();
  if (current_) current_->endAppearanceTransition();
  // Emptied so that restAtCurrent does not drop the former page a second time.
  if (before_ == previous) before_.reset();
  if (after_ == previous) after_.reset();
  dropPage(previous);
  restAtCurrent();
  if (completion) completion(true);
}

}  // namespace platform::ui

/*
 * Runs a horizontal pager over a fixed list of pages and keeps the index of the current one. Calls
 * go through switchToIndexAnimated, which pushes a page into the pager and copies its navigation
 * item; swipes go the other way, with the pager asking neighbour for pages and reporting back once
 * it settles. Both routes find pages by their place in viewControllers and update
 * currentViewControllerIndex_, which viewDidLoad uses to choose the first page.
 */
#include "ui/navigation/ZRContentViewController.h"

#include <algorithm>
#include <limits>

#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"

using platform::ui::PageViewController;
using platform::ui::Rect;
using platform::ui::ViewController;

void ZRContentViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  pageViewController_ =
      std::make_shared<ZRPageViewController>(platform::ui::PageViewControllerTransitionStyle::scroll,
                                             platform::ui::PageViewControllerNavigationOrientation::horizontal);
  auto self = selfAs<ZRContentViewController>();
  pageViewController_->dataSource = self;
  pageViewController_->delegate = self;
  const auto screen = platform::ui::Screen::main().bounds().size;
  const auto& in = containerEdgeInset;
  // The insets shrink the pager from the screen's size, not from this view's: 10 on the left and
  // 20 on the right of a 320 wide screen leave 290.
  pageViewController_->view()->setFrame(
      Rect::make(in.left, in.top, screen.width - in.left - in.right, screen.height - in.top - in.bottom));
  addChildViewController(pageViewController_);
  view()->addSubview(pageViewController_->view());
  pageViewController_->didMoveToParentViewController(this);
  // Comes after the pager's view has been used, because setBounces does nothing until the pager
  // has found its scroll view.
  pageViewController_->setBounces(scrollEnable && bounces);
  // Shows the index chosen so far, which a switch made before loading may already have moved. It
  // also stamps lastChangeDate_, so an animated switch within the next 0.15 seconds is not
  // animated.
  switchToIndexAnimated(currentViewControllerIndex_, false);
}

void ZRContentViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // With nested containers this is the innermost page, so its back-button setting wins over that
  // of the container in between.
  if (auto child = currentChildViewController()) {
    navigationItem().setHidesBackButton(child->navigationItem().hidesBackButton(), true);
  }
}

void ZRContentViewController::switchToIndexAnimated(size_t index, bool animated) {
  if (index >= viewControllers.size()) {
    platform::Console::write("index >= [viewControllers count]");
    return;
  }
  const base::Date now = platform::Clock::current().now();
  // Never switched before: as old as can be.
  const double since =
      lastChangeDate_ ? now.timeIntervalSinceDate(*lastChangeDate_) : std::numeric_limits<double>::infinity();
  // Stamped for unanimated switches too, so the interval runs from the latest call: taps at 0, 0.1
  // and 0.2 seconds leave both later ones unanimated.
  lastChangeDate_ = now;
  const auto& page = viewControllers[index];
  // The hook runs before the title and buttons are read below, so what a subclass sets on the page
  // here is picked up.
  viewControllerWillLoad(page);
  // Needs the old index, which is why the field is assigned last: from 2 to 0 is reverse, from 0
  // to 2 or to the same page is forward.
  const auto direction = currentViewControllerIndex_ > index
                             ? platform::ui::PageViewControllerNavigationDirection::reverse
                             : platform::ui::PageViewControllerNavigationDirection::forward;
  if (pageViewController_) {
    pageViewController_->setViewControllers({page}, direction, animated && since >= kMinimumAnimatedInterval);
  }
  setTitle(page->title());
  auto& own = navigationItem();
  auto& theirs = page->navigationItem();
  // An empty list leaves the container's own items as they are.
  if (!theirs.leftBarButtonItems().empty()) own.setLeftBarButtonItems(theirs.leftBarButtonItems());
  if (!theirs.rightBarButtonItems().empty()) own.setRightBarButtonItems(theirs.rightBarButtonItems());
  own.setHidesBackButton(theirs.hidesBackButton(), false);
  currentViewControllerIndex_ = index;
}

std::shared_ptr<ViewController> ZRContentViewController::currentChildViewController() const {
  if (currentViewControllerIndex_ >= viewControllers.size()) {
    platform::Console::write("currentViewControllerIndex >= [self.viewControllers count]");
    return nullptr;
  }
  const auto& page = viewControllers[currentViewControllerIndex_];
  if (auto nested = std::dynamic_pointer_cast<ZRContentViewController>(page))
    return nested->currentChildViewController();
  return page;
}

// Finds the page by pointer identity and steps from there. Null tells the pager there is nothing
// on that side: swiping is off, the page is not in the list, or the step passes either end.
std::shared_ptr<ViewController> ZRContentViewController::neighbour(const std::shared_ptr<ViewController>& page,
                                                                   int step) {
  if (!scrollEnable) return nullptr;
  auto it = std::find(viewControllers.begin(), viewControllers.end(), page);
  if (it == viewControllers.end()) return nullptr;
  // Signed, so that stepping back from page 0 gives -1 and is caught below instead of wrapping to
  // a huge index.
  const long index = (it - viewControllers.begin()) + step;
  if (index < 0 || index >= static_cast<long>(viewControllers.size())) return nullptr;
  const auto& found = viewControllers[static_cast<size_t>(index)];
  // Runs when the page is offered, so a subclass can see it for a page the user never swipes to,
  // and more than once for the same page.
  viewControllerWillLoad(found);
  return found;
}

std::shared_ptr<ViewController> ZRContentViewController::pageViewControllerViewControllerBeforeViewController(
    PageViewController&, const std::shared_ptr<ViewController>& page) {
  return neighbour(page, -1);
}

std::shared_ptr<ViewController> ZRContentViewController::pageViewControllerViewControllerAfterViewController(
    PageViewController&, const std::shared_ptr<ViewController>& page) {
  return neighbour(page, 1);
}

void ZRContentViewController::pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(
    PageViewController& pageViewController, bool finished, const std::vector<std::shared_ptr<ViewController>>&, bool) {
  if (!finished) return;
  // The index follows what the pager now holds, not the completed flag, so the hook below can also
  // report an unchanged index.
  const auto shown = pageViewController.viewControllers();
  if (shown.empty()) return;
  auto it = std::find(viewControllers.begin(), viewControllers.end(), shown.front());
  if (it == viewControllers.end()) return;
  currentViewControllerIndex_ = static_cast<size_t>(it - viewControllers.begin());
  viewControllersDidTransitToIndex(currentViewControllerIndex_);
}

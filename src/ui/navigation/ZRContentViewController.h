#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "base/Date.h"
#include "platform/ui/PageViewController.h"
#include "ui/navigation/ZRPageViewController.h"

// A fixed list of child screens paged horizontally, by a swipe or by a call
// from a header; it takes over the title and bar buttons of the page shown.
// Subclasses set the first four fields in their initialiser, before the
// view loads. Main thread only.
class ZRContentViewController : public platform::ui::ViewController,
                                public platform::ui::PageViewControllerDataSource,
                                public platform::ui::PageViewControllerDelegate {
 public:
  UI_CONTROLLER_CLASS(ZRContentViewController, platform::ui::ViewController)
  // Switches closer together than this are not animated (rapid taps).
  static constexpr double kMinimumAnimatedInterval = 0.15;

  std::vector<std::shared_ptr<platform::ui::ViewController>> viewControllers;
  platform::ui::EdgeInsets containerEdgeInset;
  bool scrollEnable = true;
  bool bounces = true;

  const std::shared_ptr<ZRPageViewController>& pageViewController() const { return pageViewController_; }
  size_t currentViewControllerIndex() const { return currentViewControllerIndex_; }
  const std::optional<base::Date>& lastChangeDate() const { return lastChangeDate_; }

  // Shows the page at `index`: the reverse direction toward a lower index,
  // animated only when asked and the last switch is kMinimumAnimatedInterval
  // old; takes the page's title, bar buttons and back-button setting. An
  // index past the pages is a console line and no change.
  void switchToIndexAnimated(size_t index, bool animated);
  // The page shown, or a nested container's own current child; null (with a
  // console line) when the index is past the pages.
  std::shared_ptr<platform::ui::ViewController> currentChildViewController() const;

  // Hooks: before a page is shown or offered to the swipe, and after a swipe
  // has settled. Empty here.
  virtual void viewControllerWillLoad(const std::shared_ptr<platform::ui::ViewController>& /*page*/) {}
  virtual void viewControllersDidTransitToIndex(size_t /*index*/) {}

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  std::shared_ptr<platform::ui::ViewController> pageViewControllerViewControllerBeforeViewController(
      platform::ui::PageViewController& pageViewController,
      const std::shared_ptr<platform::ui::ViewController>& page) override;
  std::shared_ptr<platform::ui::ViewController> pageViewControllerViewControllerAfterViewController(
      platform::ui::PageViewController& pageViewController,
      const std::shared_ptr<platform::ui::ViewController>& page) override;
  void pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(
      platform::ui::PageViewController& pageViewController, bool finished,
      const std::vector<std::shared_ptr<platform::ui::ViewController>>& previous, bool completed) override;

 private:
  std::shared_ptr<platform::ui::ViewController> neighbour(const std::shared_ptr<platform::ui::ViewController>& page,
                                                          int step);

  std::shared_ptr<ZRPageViewController> pageViewController_;
  size_t currentViewControllerIndex_ = 0;
  std::optional<base::Date> lastChangeDate_;
};

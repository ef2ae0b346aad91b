#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

class PageViewController;

// The pages around the one shown: null means there is none.
class PageViewControllerDataSource {
 public:
  virtual ~PageViewControllerDataSource() = default;
  virtual std::shared_ptr<ViewController> pageViewControllerViewControllerBeforeViewController(
      PageViewController& pageViewController, const std::shared_ptr<ViewController>& page) = 0;
  virtual std::shared_ptr<ViewController> pageViewControllerViewControllerAfterViewController(
      PageViewController& pageViewController, const std::shared_ptr<ViewController>& page) = 0;
};

// Hears the user's page turns (not setViewControllers).
class PageViewControllerDelegate {
 public:
  virtual ~PageViewControllerDelegate() = default;
  virtual void pageViewControllerWillTransitionToViewControllers(
      PageViewController& /*pageViewController*/, const std::vector<std::shared_ptr<ViewController>>& /*pending*/) {}
  virtual void pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(
      PageViewController& /*pageViewController*/, bool /*finished*/,
      const std::vector<std::shared_ptr<ViewController>>& /*previous*/, bool /*completed*/) {}
};

enum class PageViewControllerTransitionStyle { pageCurl, scroll };
enum class PageViewControllerNavigationOrientation { horizontal, vertical };
enum class PageViewControllerNavigationDirection { forward, reverse };

// Shows one page (a child controller) at a time in a paging scroll view, a
// direct subview of its view. The user turns pages by dragging it: when the
// drag begins the data source is asked for the pages before and after the
// shown one, the delegate hears willTransition once the content moves toward
// a page there, and didFinishAnimating (completed when the page changed)
// once the content has settled. setViewControllers shows a page in code:
// animated, the content slides in from the direction's side and the
// completion runs after the slide; otherwise at once. A shown page change
// runs the tab-change callback order of ViewController.h. The scroll style
// and both orientations are kept as given; pages move horizontally or
// vertically accordingly. A call with other than one page is a console line
// and no change.
class PageViewController : public ViewController {
 public:
  UI_CONTROLLER_CLASS(PageViewController, ViewController)
  using Direction = PageViewControllerNavigationDirection;

  explicit PageViewController(
      PageViewControllerTransitionStyle style = PageViewControllerTransitionStyle::scroll,
      PageViewControllerNavigationOrientation orientation = PageViewControllerNavigationOrientation::horizontal);
  ~PageViewController() override;

  PageViewControllerTransitionStyle transitionStyle() const { return style_; }
  PageViewControllerNavigationOrientation navigationOrientation() const { return orientation_; }

  // The page shown (one, or none before the first setViewControllers).
  std::vector<std::shared_ptr<ViewController>> viewControllers() const;
  void setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers, Direction direction,
                          bool animated, std::function<void(bool finished)> completion = {});
  // What the last setViewControllers asked for.
  Direction lastDirection() const { return lastDirection_; }
  bool lastAnimated() const { return lastAnimated_; }
  bool isTransitioning() const { return transitioning_; }

  std::weak_ptr<PageViewControllerDataSource> dataSource;
  std::weak_ptr<PageViewControllerDelegate> delegate;

  void loadView() override;
  void viewDidLayoutSubviews() override;
  std::vector<std::shared_ptr<ViewController>> childrenShown() const override;

 private:
  class Scrolling;
  friend class Scrolling;
  enum Slot { kBefore = 0, kCurrent = 1, kAfter = 2 };

  double pageLength() const;
  Point offsetOf(int slot) const;
  void place(const std::shared_ptr<ViewController>& page, int slot);
  void setNeighbours(std::shared_ptr<ViewController> before, std::shared_ptr<ViewController> after);
  void dropPage(const std::shared_ptr<ViewController>& page);
  void restAtCurrent();
  void beginDrag();
  void dragMoved();
  void settled();
  void finishSet(std::shared_ptr<ViewController> previous);

  PageViewControllerTransitionStyle style_;
  PageViewControllerNavigationOrientation orientation_;
  std::shared_ptr<ScrollView> scrollView_;
  std::shared_ptr<Scrolling> scrolling_;
  std::shared_ptr<ViewController> current_, before_, after_;
  bool adjusting_ = false;
  bool dragging_ = false;
  bool pending_ = false;
  bool transitioning_ = false;
  Direction lastDirection_ = Direction::forward;
  bool lastAnimated_ = false;
  std::shared_ptr<ViewController> setPrevious_;
  std::function<void(bool)> setCompletion_;
};

}  // namespace platform::ui

/*
 * Drives a paging container through a simulated window and checks its current index, the page on
 * screen and what it takes over from that page. show() builds the usual setup, three pages in a
 * container pushed onto a navigation stack, then clears the shared log, so a test reads just the
 * hooks that its own actions set off. Switches go through switchToIndexAnimated and swipes through
 * drags on the page controller's scroll view. The nested-container test skips show() and wires its
 * own containers, log included.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/ui/NavigationItem.h"
#include "support/ui/RecordingController.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "ui/navigation/KVNavigationController.h"
#include "ui/navigation/ZRContentViewController.h"

namespace {

using namespace platform::ui;
using tarlin::test::CallbackLog;
using tarlin::test::RecordingController;
using tarlin::test::UiDriver;
using Direction = PageViewControllerNavigationDirection;

// A container that logs its hooks.
struct Container : ZRContentViewController {
  // Null until a test assigns it. Both hooks dereference it unchecked, so it has to be set before
  // the container can load or turn a page.
  std::shared_ptr<CallbackLog> log;
  void viewControllerWillLoad(const std::shared_ptr<ViewController>& page) override {
    log->push_back(std::string("will load ") + page->className());
  }
  void viewControllersDidTransitToIndex(size_t index) override {
    log->push_back("did transit to " + std::to_string(index));
  }
};

struct ZRContentViewControllerTest : ::testing::Test {
  tarlin::test::UiWorld world;
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<CallbackLog> log = std::make_shared<CallbackLog>();
  std::shared_ptr<Container> container = std::make_shared<Container>();
  std::vector<std::shared_ptr<RecordingController>> pages;
  std::shared_ptr<NavigationController> navigation;

  // The container as a screen of a stack, over `inset`, with three pages.
  void show(bool scrollEnable = true, EdgeInsets inset = {}) {
    // Comes before the push and the settling below, which can already set off the hooks.
    container->log = log;
    for (const char* name : {"Stride", "Heart", "Third"}) {
      // Each page gets a log of its own, so what it records cannot mix with the container's hooks
      // in the shared log.
      auto page = RecordingController::make(name, std::make_shared<CallbackLog>());
      page->setTitle(std::string(name) + " help");
      pages.push_back(page);
      container->viewControllers.push_back(page);
    }
    // Only the middle page differs in its bar settings, so a switch to index 1 has a button and a
    // hidden back button to bring along.
    pages[1]->navigationItem().setRightBarButtonItem(BarButtonItem::withTitle("Share", [] {}));
    pages[1]->navigationItem().setHidesBackButton(true);
    container->scrollEnable = scrollEnable;
    container->bounces = false;
    container->containerEdgeInset = inset;
    // An empty root puts the container second on the stack, where a back button has somewhere to
    // lead.
    navigation = NavigationController::withRootViewController<KVNavigationController>(ViewController::create());
    navigation->pushViewController(container, false);
    world.keyWindow()->setRootViewController(navigation);
    world.settle();
    // Drops whatever the first load logged; tests compare the whole log with exact lists.
    log->clear();
  }
  std::shared_ptr<ScrollView> inner() const { return container->pageViewController()->scrollView(); }
};

TEST_F(ZRContentViewControllerTest, LoadingPlacesThePageControllerInsideTheMarginsAndShowsTheCurrentPage) {
  show(false, {100, 0, 0, 0});
  auto pager = container->pageViewController();
  EXPECT_EQ(pager->parentViewController(), container);
  EXPECT_EQ(pager->view()->superview(), container->view());
  // The top inset of 100 moves the pager down and shortens it by as much: 100 + 567 fills the
  // height of 667.
  EXPECT_EQ(pager->view()->frame(), Rect::make(0, 100, 375, 567));
  ASSERT_NE(inner(), nullptr) << "found among the direct subviews";
  EXPECT_FALSE(inner()->bounces()) << "scrolling off turns the bounce off";
  EXPECT_EQ(pager->viewControllers(), std::vector<std::shared_ptr<ViewController>>{pages[0]});
  EXPECT_EQ(container->title(), "Stride help");
  EXPECT_EQ(container->currentChildViewController(), pages[0]);
}

TEST_F(ZRContentViewControllerTest, SwitchingTakesThePagesTitleButtonsAndBackButtonSetting) {
  show();
  auto keepLeft = BarButtonItem::withTitle("Close", [] {});
  container->navigationItem().setLeftBarButtonItem(keepLeft);
  container->switchToIndexAnimated(1, false);
  EXPECT_EQ(*log, CallbackLog{"will load Heart"});
  EXPECT_EQ(container->currentViewControllerIndex(), 1u);
  EXPECT_EQ(container->title(), "Heart help");
  EXPECT_EQ(container->navigationItem().rightBarButtonItem(), pages[1]->navigationItem().rightBarButtonItem());
  EXPECT_EQ(container->navigationItem().leftBarButtonItem(), keepLeft) << "a page without one leaves it";
  EXPECT_TRUE(container->navigationItem().hidesBackButton());
  EXPECT_FALSE(container->navigationItem().lastChangeAnimated());
  EXPECT_EQ(navigation->navigationBar()->titleLabel()->text(), "Heart help");

  // On appearing, the back-button setting of the current child, animated.
  navigation->pushViewController(ViewController::create(), false);
  pages[1]->navigationItem().setHidesBackButton(false);
  navigation->popViewControllerAnimated(false);
  EXPECT_FALSE(container->navigationItem().hidesBackButton());
  EXPECT_TRUE(container->navigationItem().lastChangeAnimated());
}

TEST_F(ZRContentViewControllerTest, RapidSwitchesAreNotAnimatedAndGoingBackIsReverse) {
  show();
  auto pager = container->pageViewController();
  // Puts a full second between loading and the first switch, so the load cannot make that switch
  // count as rapid.
  world.advance(1);
  container->switchToIndexAnimated(1, true);
  EXPECT_TRUE(pager->lastAnimated());
  EXPECT_EQ(pager->lastDirection(), Direction::forward);
  world.advance(0.1);
  container->switchToIndexAnimated(0, true);
  EXPECT_FALSE(pager->lastAnimated()) << "0.1 s after the last switch";
  EXPECT_EQ(pager->lastDirection(), Direction::reverse);
  // Waits exactly the minimum interval, counted from the previous switch although that one was not
  // animated. Reaching the limit is enough to animate again.
  world.advance(ZRContentViewController::kMinimumAnimatedInterval);
  container->switchToIndexAnimated(2, true);
  EXPECT_TRUE(pager->lastAnimated());
  world.advance(1);
  EXPECT_EQ(pager->viewControllers(), std::vector<std::shared_ptr<ViewController>>{pages[2]});

  auto console = platform::Console::capture();
  // With three pages the last valid index is 2. An index of 3 prints one line and leaves both the
  // index and the visible page as they were.
  container->switchToIndexAnimated(3, false);
  EXPECT_EQ(console.lines(), std::vector<std::string>{"index >= [viewControllers count]"});
  EXPECT_EQ(container->currentViewControllerIndex(), 2u);
  EXPECT_EQ(pager->viewControllers(), std::vector<std::shared_ptr<ViewController>>{pages[2]});
}

TEST_F(ZRContentViewControllerTest, ASwipeMovesTheIndexAndAskingForANeighbourWarnsItFirst) {
  show();
  // Leftward by 250 of 375 points, well over half a page, which is enough to turn to the next one.
  driver.drag(inner(), {-250, 0});
  EXPECT_EQ(container->currentViewControllerIndex(), 1u);
  EXPECT_EQ(*log, (CallbackLog{"will load Heart", "did transit to 1"}))
      << "no page before the first; the one after is warned before it is offered";
}

TEST_F(ZRContentViewControllerTest, WithScrollingOffASwipeDoesNotTurnButTheHeaderStillDoes) {
  show(false, {100, 0, 0, 0});
  // The same drag that turns the page when scrolling is on, so the setting alone makes the
  // difference.
  driver.drag(inner(), {-250, 0});
  EXPECT_EQ(container->currentViewControllerIndex(), 0u);
  EXPECT_EQ(container->pageViewController()->viewControllers(), std::vector<std::shared_ptr<ViewController>>{pages[0]});
  container->switchToIndexAnimated(1, false);
  EXPECT_EQ(container->pageViewController()->viewControllers(), std::vector<std::shared_ptr<ViewController>>{pages[1]});
}

TEST_F(ZRContentViewControllerTest, TheCurrentChildOfNestedContainersIsTheInnermostPage) {
  // This local hides the fixture's inner() helper within the test.
  auto inner = std::make_shared<Container>();
  inner->log = log;
  auto deep = ViewController::create();
  inner->viewControllers = {ViewController::create(), deep};
  container->viewControllers = {inner};
  container->log = log;
  world.keyWindow()->setRootViewController(container);
  // The outer container stays at index 0, which holds the inner one, and the inner one moves to
  // index 1. The lookup has to follow both indexes to reach the deep page.
  inner->switchToIndexAnimated(1, false);
  EXPECT_EQ(container->currentChildViewController(), deep);

  auto console = platform::Console::capture();
  // Leaves one page while the index is still 1, so 1 >= 1 fails the range check. The inner
  // container prints the line and gives null, and the outer one hands that null on without a
  // second line.
  inner->viewControllers.pop_back();
  EXPECT_EQ(container->currentChildViewController(), nullptr);
  EXPECT_EQ(console.lines(), std::vector<std::string>{"currentViewControllerIndex >= [self.viewControllers count]"});
}

}  // namespace

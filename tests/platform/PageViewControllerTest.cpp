/*
 * Drives a page view controller with simulated touches and direct calls, then compares the exact
 * sequence of callbacks. The three pages and the Book, which serves as data source and delegate,
 * write to one shared log, so lifecycle calls, queries and delegate messages can be checked as a
 * single order. The fixture empties that log after setup and take() empties it on reading, so a
 * comparison covers only what happened since the last one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/PageViewController.h"
#include "support/ui/RecordingController.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;
using tarlin::test::CallbackLog;
using tarlin::test::RecordingController;
using tarlin::test::UiDriver;
using Pages = std::vector<std::shared_ptr<ViewController>>;

// Pages in a row; the source and delegate log what they are asked and told.
struct Book : PageViewControllerDataSource, PageViewControllerDelegate {
  // The callbacks use this without a null check, so SetUp assigns it before the pager is given the
  // book.
  std::shared_ptr<CallbackLog> log;
  Pages pages;
  // Gives null both for a page outside the list and for a step past either end. The index is
  // signed, so one step back from page 0 gives -1 and is caught before the cast to size_t; one
  // step on from P2 gives 3, which equals the size and is refused too.
  std::shared_ptr<ViewController> neighbour(const std::shared_ptr<ViewController>& page, int step) {
    auto it = std::find(pages.begin(), pages.end(), page);
    if (it == pages.end()) return nullptr;
    const auto index = (it - pages.begin()) + step;
    if (index < 0 || index >= static_cast<long>(pages.size())) return nullptr;
    return pages[static_cast<size_t>(index)];
  }
  std::shared_ptr<ViewController> pageViewControllerViewControllerBeforeViewController(
      PageViewController&, const std::shared_ptr<ViewController>& page) override {
    log->push_back(std::string("before ") + page->className());
    return neighbour(page, -1);
  }
  std::shared_ptr<ViewController> pageViewControllerViewControllerAfterViewController(
      PageViewController&, const std::shared_ptr<ViewController>& page) override {
    log->push_back(std::string("after ") + page->className());
    return neighbour(page, 1);
  }
  void pageViewControllerWillTransitionToViewControllers(PageViewController&, const Pages& pending) override {
    log->push_back(std::string("will transition to ") + pending.front()->className());
  }
  void pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(PageViewController&,
                                                                                      bool finished,
                                                                                      const Pages& previous,
                                                                                      bool completed) override {
    log->push_back(std::string("did finish ") + (finished ? "finished" : "unfinished") + " from " +
                   previous.front()->className() + (completed ? " completed" : " not completed"));
  }
};

struct PageViewControllerTest : ::testing::Test {
  tarlin::test::UiWorld world;
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<CallbackLog> log = std::make_shared<CallbackLog>();
  std::shared_ptr<Book> book = std::make_shared<Book>();
  std::shared_ptr<PageViewController> pager = std::make_shared<PageViewController>();

  void SetUp() override {
    book->log = log;
    for (const char* name : {"P0", "P1", "P2"}) book->pages.push_back(RecordingController::make(name, log));
    pager->dataSource = book;
    pager->delegate = book;
    pager->setViewControllers({book->pages[0]}, PageViewControllerNavigationDirection::forward, false);
    world.keyWindow()->setRootViewController(pager);
    world.settle();
    // Drops what the setup itself logged, so the tests see only their own callbacks.
    log->clear();
  }
  // Looks at direct subviews only and gives null if none is a scroll view. The class check is what
  // justifies the static cast.
  std::shared_ptr<ScrollView> inner() const {
    for (const auto& v : pager->view()->subviews()) {
      if (v->isKindOfClass("ScrollView")) return std::static_pointer_cast<ScrollView>(v);
    }
    return nullptr;
  }
  // Clears the shared vector in place instead of making a new one, because the pages and the book
  // hold the same log.
  CallbackLog take() {
    CallbackLog taken = *log;
    log->clear();
    return taken;
  }
  // Views of pages in the scroll view, left to right.
  std::vector<std::string> pagesShown() const {
    // Pairs sort by x first, so the names come out in screen order whatever the order in the book.
    // A page counts only if its view is loaded and sits directly in the scroll view.
    std::vector<std::pair<double, std::string>> found;
    for (const auto& p : book->pages) {
      if (p->isViewLoaded() && p->view()->superview() == inner())
        found.emplace_back(p->view()->frame().origin.x, p->className());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (const auto& f : found) names.push_back(f.second);
    return names;
  }
};

TEST_F(PageViewControllerTest, ASwipeTurnsToTheNextPageAndTellsTheDelegate) {
  ASSERT_NE(inner(), nullptr) << "the scroll view is a direct subview";
  EXPECT_TRUE(inner()->isPagingEnabled());
  // A weak pointer, so that the test itself does not keep the page alive for the check at the end.
  std::weak_ptr<ViewController> first = book->pages[0];
  ASSERT_TRUE(driver.drag(inner(), {-250, 0}));
  // Both neighbours are asked for before anything moves. P0 has none before it, so only P1 is
  // taken in as a child, and P0 leaves the parent only after both appearance changes have ended.
  EXPECT_EQ(take(),
            (CallbackLog{"before P0", "after P0", "P1.willMove", "P1.didMove", "P1.load", "will transition to P1",
                         "P0.willDisappear", "P1.willAppear", "P0.didDisappear", "P1.didAppear", "P0.willMove(null)",
                         "P0.didMove(null)", "did finish finished from P0 completed"}));
  EXPECT_EQ(pager->viewControllers(), Pages{book->pages[1]});
  EXPECT_EQ(pagesShown(), std::vector<std::string>{"P1"});
  EXPECT_EQ(book->pages[1]->view()->frame().origin.x, inner()->contentOffset().x) << "the page is in view";
  // Drops the book's own reference. The weak pointer then expires only if the pager and its views
  // have let go of the page as well.
  book->pages.erase(book->pages.begin());
  EXPECT_TRUE(first.expired()) << "a page turned away is let go";
}

TEST_F(PageViewControllerTest, ASwipeThatTurnsBackSpringsBackAndTheEndsDoNotTurn) {
  // A finger that goes 80 points left and comes back most of the way: it
  // lifts moving right, so the page does not turn.
  const auto touch = [&](TouchPhase phase, double x) {
    // The fixed id ties the samples into one gesture. Time runs on by 1/60 second after each, so
    // that the samples are spread over time like those of a real finger.
    Touch t;
    t.id = 77;
    t.phase = phase;
    t.locationInWindow = {x, 300};
    t.timestamp = currentMediaTime();
    world.keyWindow()->sendTouch(t);
    platform::runFor(1.0 / 60);
  };
  touch(TouchPhase::began, 300);
  for (double x : {285.0, 270.0, 250.0, 230.0, 220.0, 240.0, 260.0, 280.0}) touch(TouchPhase::moved, x);
  touch(TouchPhase::ended, 280);
  // One step beyond the glide's duration, so that its last step has run before the checks.
  platform::runFor(ScrollView::kGlideDuration + ScrollView::kGlideStep);
  EXPECT_EQ(pager->viewControllers(), Pages{book->pages[0]});
  const CallbackLog heard = take();
  // The two flags are independent: the animation ran to its end, but the page did not change.
  EXPECT_EQ(heard.back(), "did finish finished from P0 not completed");
  EXPECT_EQ(pagesShown(), std::vector<std::string>{"P0"}) << "the neighbour is put away again";

  // P1 is taken in as a child and put out again without an appearance call, since the drag goes
  // toward the side that has no page.
  driver.drag(inner(), {250, 0});
  EXPECT_EQ(pager->viewControllers(), Pages{book->pages[0]}) << "nothing before the first page";
  EXPECT_EQ(take(), (CallbackLog{"before P0", "after P0", "P1.willMove", "P1.didMove", "P1.willMove(null)",
                                 "P1.didMove(null)"}))
      << "no transition toward a side without a page";
}

TEST_F(PageViewControllerTest, SettingAPageSlidesFromTheDirectionsSideAndCompletesAfterTheSlide) {
  std::vector<bool> completions;
  // The pager goes from P0 straight to P2: a page set in code need not be a neighbour, and the
  // data source is not asked.
  pager->setViewControllers({book->pages[2]}, PageViewControllerNavigationDirection::forward, true,
                            [&](bool finished) { completions.push_back(finished); });
  EXPECT_TRUE(pager->isTransitioning());
  EXPECT_TRUE(pager->lastAnimated());
  EXPECT_EQ(pagesShown(), (std::vector<std::string>{"P0", "P2"})) << "forward: the old page on the left";
  EXPECT_TRUE(completions.empty());
  world.advance(ScrollView::kGlideDuration);
  EXPECT_EQ(completions, std::vector<bool>{true});
  EXPECT_EQ(pagesShown(), std::vector<std::string>{"P2"});
  EXPECT_EQ(take(), (CallbackLog{"P2.willMove", "P2.didMove", "P2.load", "P0.willDisappear", "P2.willAppear",
                                 "P0.didDisappear", "P2.didAppear", "P0.willMove(null)", "P0.didMove(null)"}))
      << "a page set in code is not told to the delegate";

  // Time is not advanced after this call, so the next one arrives while the slide is still under
  // way.
  pager->setViewControllers({book->pages[1]}, PageViewControllerNavigationDirection::reverse, true);
  EXPECT_EQ(pager->lastDirection(), PageViewControllerNavigationDirection::reverse);
  EXPECT_EQ(pagesShown(), (std::vector<std::string>{"P1", "P2"})) << "reverse: the old page on the right";
  // The count of 2 is made up of the first slide's completion and this one; the reverse slide was
  // given none.
  pager->setViewControllers({book->pages[0]}, PageViewControllerNavigationDirection::reverse, false,
                            [&](bool finished) { completions.push_back(finished); });
  EXPECT_FALSE(pager->isTransitioning()) << "a page set during a slide ends it";
  EXPECT_EQ(completions.size(), 2u) << "without animation at once";
  EXPECT_EQ(pagesShown(), std::vector<std::string>{"P0"});
  // Runs past the moment when the interrupted slide would have ended. A leftover end step acting
  // then could bring P1 back.
  world.advance(ScrollView::kGlideDuration);
  EXPECT_EQ(pager->viewControllers(), Pages{book->pages[0]}) << "the first slide's end changes nothing";
}

// No page, two pages and a single null page are each refused with one console line, and the page
// on show stays. The console is captured before the calls so that it gets all three lines.
TEST_F(PageViewControllerTest, OtherThanOnePageIsRefused) {
  auto console = platform::Console::capture();
  pager->setViewControllers({}, PageViewControllerNavigationDirection::forward, false);
  pager->setViewControllers({book->pages[1], book->pages[2]}, PageViewControllerNavigationDirection::forward, false);
  pager->setViewControllers({nullptr}, PageViewControllerNavigationDirection::forward, false);
  EXPECT_EQ(console.lines().size(), 3u);
  EXPECT_EQ(pager->viewControllers(), Pages{book->pages[0]});
}

}  // namespace

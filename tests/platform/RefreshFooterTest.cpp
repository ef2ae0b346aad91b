/*
 * Drives a load-more footer with simulated drags on a scroll view and checks its states, its
 * position and how often it asks for data. Each Fixture puts a recording footer in a 600 point
 * high scroll view inside its own simulated window. The refreshing block only counts, so the
 * footer stays in its refreshing state until the test calls endRefreshing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/RefreshFooter.h"
#include "platform/ui/ScrollView.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;
using tarlin::test::UiDriver;
using tarlin::test::UiWorld;

// Writes down what the hooks are told.
class RecordingFooter : public RefreshFooter {
 public:
  std::vector<RefreshState> states;
  int prepared = 0;
  int placed = 0;
  void setState(RefreshState state) override {
    RefreshFooter::setState(state);
    states.push_back(state);
  }

 protected:
  void prepare() override {
    RefreshFooter::prepare();
    ++prepared;
  }
  void placeSubviews() override {
    RefreshFooter::placeSubviews();
    ++placed;
  }
};

struct Fixture {
  // Members are initialised in this order, and the driver needs the world's key window.
  UiWorld world;
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<ScrollView> scroll = ScrollView::create(Rect::make(0, 0, 375, 600));
  std::shared_ptr<RecordingFooter> footer = RefreshFooter::make<RecordingFooter>();
  int loads = 0;

  explicit Fixture(double contentHeight = 1000) {
    scroll->setContentSize({375, contentHeight});
    world.keyWindow()->addSubview(scroll);
    footer->attachToScrollView(scroll);
    footer->refreshingBlock = [this] { ++loads; };
    world.settle();
  }
};

TEST(RefreshFooterTest, APullPastTheFooterLoadsAndKeepsItInView) {
  Fixture f;
  EXPECT_EQ(f.footer->prepared, 1);
  EXPECT_GT(f.footer->placed, 0);
  EXPECT_EQ(f.footer->frame(), Rect::make(0, 1000, 375, RefreshFooter::kHeight));
  EXPECT_EQ(f.footer->stateLabel()->text(), "Pull up to load more");
  // With 1000 points of content in a 600 point view, 400 is the end of the scroll range, so the
  // drag pulls only on the footer.
  f.scroll->setContentOffset({0, 400});
  f.driver.drag(f.scroll, {0, -200});
  EXPECT_EQ(f.footer->states, (std::vector<RefreshState>{RefreshState::pulling, RefreshState::refreshing}));
  EXPECT_EQ(f.loads, 1);
  EXPECT_EQ(f.footer->stateLabel()->text(), "Loading...");
  EXPECT_EQ(f.scroll->contentInset().bottom, RefreshFooter::kHeight);
  // While loading, the bottom inset adds the footer's height to the range; after the glide the
  // offset is 1000 + 44 - 600 = 444.
  f.world.advance(ScrollView::kGlideDuration);
  EXPECT_EQ(f.scroll->contentOffset(), (Point{0, 444})) << "the footer rests in view";

  f.scroll->setContentSize({375, 1500});
  f.footer->endRefreshing();
  EXPECT_EQ(f.footer->state(), RefreshState::idle);
  EXPECT_EQ(f.scroll->contentInset().bottom, 0);
  f.scroll->setContentOffset({0, 500});
  EXPECT_EQ(f.footer->frame().minY(), 1500) << "follows the content";
}

TEST(RefreshFooterTest, ShortPullsAndNoMoreDataLoadNothing) {
  {
    Fixture f;
    f.scroll->setContentOffset({0, 400});
    f.driver.drag(f.scroll, {0, -60});  // 30 points of footer shown
    EXPECT_TRUE(f.footer->states.empty());
    EXPECT_EQ(f.loads, 0);
  }
  {
    Fixture f;
    // In this state even a long drag loads nothing; the same drag loads once after the reset.
    f.footer->endRefreshingWithNoMoreData();
    EXPECT_EQ(f.footer->stateLabel()->text(), "No more data");
    f.scroll->setContentOffset({0, 400});
    f.driver.drag(f.scroll, {0, -300});
    EXPECT_EQ(f.loads, 0);
    f.footer->resetNoMoreData();
    f.driver.drag(f.scroll, {0, -300});
    EXPECT_EQ(f.loads, 1);
  }
  {
    Fixture f(300);
    EXPECT_EQ(f.footer->frame().minY(), 600) << "under a short content: at the bottom of the view";
    // Content of 300 points leaves nothing to scroll in a 600 point view, so bouncing is turned on
    // for the drag to pull.
    f.scroll->alwaysBounceVertical = true;
    f.driver.drag(f.scroll, {0, -120});
    EXPECT_EQ(f.loads, 1);
  }
}

}  // namespace

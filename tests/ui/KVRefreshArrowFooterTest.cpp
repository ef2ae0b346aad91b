/*
 * Drives a refresh footer whose arrow and spinner take turns as its state changes, and checks what
 * each shows. Each test builds a Fixture, which puts the footer on a scroll view in a test window,
 * then changes the footer and reads its views back. Time passes only when the world is told to
 * advance, so a check made right after a change sees an animation still running, and one made
 * after advance sees its result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "ui/lists/KVRefreshArrowFooter.h"

namespace {

using namespace platform::ui;
using platform::graphics::AffineTransform;
using tarlin::test::UiDriver;
using tarlin::test::UiWorld;

struct Fixture {
  UiWorld world;
  std::shared_ptr<ScrollView> scroll = ScrollView::create(Rect::make(0, 0, 375, 600));
  std::shared_ptr<KVRefreshArrowFooter> footer = RefreshFooter::make<KVRefreshArrowFooter>();

  // The footer is attached once its scroll view is in the window; settle then runs the layout that
  // the position checks rely on.
  Fixture() {
    scroll->setContentSize({375, 1000});
    world.keyWindow()->addSubview(scroll);
    footer->attachToScrollView(scroll);
    world.settle();
  }
  std::vector<std::string> animations() const { return UiDriver::runningAnimations(*footer); }
};

TEST(KVRefreshArrowFooterTest, ArrowAndSpinnerFollowTheState) {
  Fixture f;
  auto arrow = f.footer->arrowView();
  auto loading = f.footer->loadingView();
  EXPECT_EQ(f.footer->activityIndicatorViewStyle(), ActivityIndicatorView::Style::gray);
  EXPECT_EQ(loading->style(), ActivityIndicatorView::Style::gray) << "made after preparation";
  // With the label shown, the arrow's centre lies 100 points left of the middle: 187.5 - 100 =
  // 87.5.
  EXPECT_EQ(arrow->center(), (Point{375.0 / 2 - 100, RefreshFooter::kHeight / 2})) << "left of the shown label";
  EXPECT_EQ(loading->frame(), arrow->frame());

  // A repeated state is ignored, so passing through pulling makes the next call a real change to
  // idle.
  f.footer->setState(RefreshState::pulling);
  EXPECT_FALSE(arrow->isHidden());
  f.footer->setState(RefreshState::idle);
  EXPECT_EQ(arrow->transform(), AffineTransform::rotation(KVRefreshArrowFooter::kIdleRotation));
  EXPECT_FALSE(f.animations().empty()) << "turned over 0.25 s";
  f.world.advance(0.25);
  EXPECT_TRUE(f.animations().empty());
  f.footer->setState(RefreshState::pulling);
  EXPECT_EQ(arrow->transform(), AffineTransform::identity());
  EXPECT_FALSE(f.animations().empty()) << "turned back over 0.25 s";

  f.world.advance(0.25);
  f.footer->setState(RefreshState::refreshing);
  EXPECT_TRUE(arrow->isHidden());
  EXPECT_TRUE(loading->isAnimating());

  f.footer->setState(RefreshState::idle);
  EXPECT_EQ(loading->alpha(), 0) << "fading";
  EXPECT_TRUE(arrow->isHidden()) << "the arrow comes back after the fade";
  // Once the fade is over the alpha goes back to 1, so the next refresh starts with a visible
  // spinner.
  f.world.advance(0.4);
  EXPECT_EQ(loading->alpha(), 1);
  EXPECT_FALSE(loading->isAnimating());
  EXPECT_FALSE(arrow->isHidden());

  f.footer->setState(RefreshState::noMoreData);
  EXPECT_TRUE(arrow->isHidden());
  EXPECT_FALSE(loading->isAnimating());
}

TEST(KVRefreshArrowFooterTest, TheSameStateAgainDoesNothing) {
  Fixture f;
  f.footer->setState(RefreshState::pulling);
  // The turn into pulling has to end first, or its animation would be mistaken for one started by
  // the second call.
  f.world.advance(1);
  ASSERT_TRUE(f.animations().empty());
  f.footer->stateLabel()->setText("changed by hand");
  f.footer->setState(RefreshState::pulling);
  EXPECT_TRUE(f.animations().empty()) << "no animation starts";
  EXPECT_EQ(f.footer->stateLabel()->text(), "changed by hand") << "the base was not told either";
}

TEST(KVRefreshArrowFooterTest, NewStyleMakesANewSpinnerAndAHiddenLabelCentresTheArrow) {
  Fixture f;
  auto first = f.footer->loadingView();
  f.footer->setActivityIndicatorViewStyle(ActivityIndicatorView::Style::whiteLarge);
  EXPECT_EQ(first->superview(), nullptr);
  auto second = f.footer->loadingView();
  EXPECT_NE(second, first);
  EXPECT_EQ(second->style(), ActivityIndicatorView::Style::whiteLarge);
  f.footer->stateLabel()->setHidden(true);
  f.footer->setNeedsLayout();
  f.world.settle();
  EXPECT_EQ(f.footer->arrowView()->center().x, 375.0 / 2);
}

}  // namespace

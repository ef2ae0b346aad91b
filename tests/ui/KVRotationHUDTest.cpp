/*
 * Shows HUDs and toasts on a test window and follows them from fade-in to removal under virtual
 * time. The HUD tests cover what is built, what replaces or dismisses it, and the separate window
 * of the default HUD; the toast tests cover timing, placement, font size and width. A fade is
 * checked through the presentation layer, since the view's own alpha doesn't tell how far the fade
 * has come. Removal is checked through the superview, the constraints left behind and weak
 * pointers, so a view that is hidden but still held would fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/LayerActivity.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "support/TestSupport.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "ui/style/KVAppColor.h"
#include "ui/hud/KVRotationHUD.h"
#include "ui/hud/KVRotationHUDRing.h"

namespace {

using platform::ui::Color;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::View;
using tarlin::test::UiWorld;

class KVRotationHUDTest : public ::testing::Test {
 protected:
  UiWorld world;
  // Registering before each test also repairs the registry after the test that empties it.
  void SetUp() override { ASSERT_TRUE(KVRotationHUD::registerNibs().ok()); }
};

// Gives the opacity on screen at this instant, part way through a fade, where the layer itself
// would give the value the animation is heading for.
double presentedAlpha(const View& view) { return view.layer()->presentationLayer()->opacity(); }

TEST_F(KVRotationHUDTest, AHudCoversTheViewWithTheSpinningRingAndTitleInADarkBox) {
  // The view starts at y 100, so a HUD frame with origin 0,0 shows that it is placed in the view's
  // own coordinates and not in the window's.
  auto target = View::create(Rect::make(0, 100, 375, 400));
  world.keyWindow()->addSubview(target);
  auto hud = KVRotationHUD::showHUDAddToViewTitle(target, "Synchronising");
  ASSERT_NE(hud, nullptr);
  world.settle();
  EXPECT_EQ(hud->superview(), target);
  EXPECT_EQ(hud->tag(), KVRotationHUD::kHUDTag);
  EXPECT_EQ(hud->frame(), Rect::make(0, 0, 375, 400)) << "pinned to the view's edges";
  EXPECT_EQ(hud->backgroundView()->frame(), hud->bounds());
  EXPECT_EQ(hud->backgroundView()->backgroundColor(), Color::clear());

  auto box = hud->foregroundView();
  EXPECT_EQ(box->backgroundColor(), KVAppColor::HUDBackgroundColor());
  EXPECT_EQ(box->layer()->cornerRadius(), 4);
  EXPECT_EQ(box->layer()->shadowColor(), KVAppColor::HUDShadowColor());
  EXPECT_EQ(box->layer()->shadowOffset(), (platform::ui::Size{0, 2}));
  EXPECT_EQ(box->layer()->shadowOpacity(), 1);
  EXPECT_EQ(box->center(), (Point{187.5, 200})) << "in the middle";

  auto ring = std::dynamic_pointer_cast<KVPlainRotationRing>(hud->rotationView());
  ASSERT_NE(ring, nullptr);
  // The ring's height grows with the width: 20.48 * 375 / 320 = 24 points. The HUD's height
  // constraint must carry the same number, or layout would stretch or squash the ring.
  EXPECT_DOUBLE_EQ(ring->rotationViewHeight(), 20.48 * 375 / 320);
  EXPECT_EQ(hud->rotationViewHeightConstraint()->constant(), ring->rotationViewHeight());
  EXPECT_EQ(ring->frame().size.height, ring->rotationViewHeight());
  EXPECT_TRUE(ring->isRotating());
  EXPECT_DOUBLE_EQ(ring->endAngle(), std::numbers::pi - 0.6);
  EXPECT_EQ(ring->strokeColor(), KVAppColor::kvAppTintColor());

  auto title = hud->titleLabel();
  EXPECT_EQ(title->text(), "Synchronising");
  ASSERT_TRUE(title->attributedText());
  auto attributes = title->attributedText()->attributesAt(0);
  ASSERT_TRUE(attributes.ok());
  EXPECT_EQ(attributes.value().foregroundColor, Color::white());
  EXPECT_GT(title->frame().size.width, 0);
  EXPECT_GE(title->frame().origin.y, ring->frame().origin.y + ring->frame().size.height);

  // The fade-in from the interface file's alpha 0 takes 0.5 s.
  EXPECT_NEAR(presentedAlpha(*hud), 0, 1e-9);
  // Half way through the fade only a wide range is checked, which leaves the animation curve free.
  world.advance(0.25);
  EXPECT_GT(presentedAlpha(*hud), 0.2);
  EXPECT_LT(presentedAlpha(*hud), 0.8);
  world.advance(0.25);
  EXPECT_EQ(presentedAlpha(*hud), 1);
}

TEST_F(KVRotationHUDTest, ASecondHudOnTheSameViewReplacesTheFirst) {
  auto target = world.keyWindow();
  auto first = KVRotationHUD::showHUDAddToViewTitle(target, "One");
  auto second = KVRotationHUD::showHUDAddToViewTitle(target, "Two");
  world.settle();
  EXPECT_EQ(first->superview(), nullptr);
  EXPECT_EQ(second->superview(), target);
  // Each HUD is held by four edge constraints on the target. Eight here would mean that those of
  // the first were still in place.
  EXPECT_EQ(target->constraints().size(), 4u) << "the first HUD's pins left with it";
  // Once the test gives up its own pointer, a second is ample for the first HUD's pending
  // animations to end, after which nothing may hold it any longer.
  std::weak_ptr<KVRotationHUD> gone = first;
  first.reset();
  world.advance(1);
  EXPECT_TRUE(gone.expired());
}

TEST_F(KVRotationHUDTest, TapsAndPansDoNotDismissSinceTheRecognisersAreDisabled) {
  tarlin::test::UiDriver driver(world.keyWindow());
  auto hud = KVRotationHUD::showHUDAddToViewTitle(world.keyWindow(), "Loading");
  // Waits out the 0.5 s fade-in, so the taps meet a HUD that is fully shown.
  world.advance(0.6);
  ASSERT_EQ(hud->ownRecognizers().size(), 2u);
  for (const auto& recognizer : hud->ownRecognizers()) EXPECT_FALSE(recognizer->isEnabled());
  EXPECT_TRUE(driver.tap(hud->foregroundView()));
  driver.pan({100, 100}, {200, 300});
  world.advance(1);
  EXPECT_EQ(hud->superview(), world.keyWindow());

  // The same tap now works, because this call enables the recognisers. The 0.6 s that follow cover
  // the 0.5 s fade-out, after which the HUD leaves its view.
  hud->setTouchEnabled(true);
  EXPECT_TRUE(driver.tap(hud->foregroundView()));
  world.advance(0.6);
  EXPECT_EQ(hud->superview(), nullptr) << "an enabled tap dismisses";
}

TEST_F(KVRotationHUDTest, TheDefaultHudHasItsOwnWindowUntilAnyHudIsDismissed) {
  auto main = world.keyWindow();
  auto hud = KVRotationHUD::showDefaultHUDWithTitle("Loading");
  world.advance(0.6);
  auto shared = KVRotationHUD::HUDSharedWindow();
  EXPECT_EQ(hud->window(), shared);
  EXPECT_TRUE(shared->isKeyWindow());
  EXPECT_FALSE(shared->isHidden());
  EXPECT_EQ(shared->bounds(), main->bounds());
  // On a window 667 points high the box is centred at 333.5 - 32 = 301.5.
  EXPECT_EQ(hud->foregroundView()->center().y, 667.0 / 2 - 32) << "32 points above the centre";

  // Dismissing an ordinary HUD releases the shared window as well.
  auto other = KVRotationHUD::showHUDAddToViewTitle(main, "Other");
  // Only a weak pointer is kept from here on; the test's own strong one would keep the window
  // alive and spoil the last check.
  std::weak_ptr<platform::ui::Window> weakShared = shared;
  shared.reset();
  std::vector<std::string> calls;
  // The block notes whether the HUD still has a superview when it is called, which proves the
  // order: removal first, then the callback. It is silent at 0.4 s and has run once by 0.6 s, on
  // either side of the 0.5 s fade.
  other->dismissWithBlock([&calls, other] { calls.push_back(other->superview() ? "still shown" : "removed"); });
  world.advance(0.4);
  EXPECT_TRUE(calls.empty());
  world.advance(0.2);
  EXPECT_EQ(calls, std::vector<std::string>{"removed"});
  EXPECT_FALSE(KVRotationHUD::hasSharedWindow());
  EXPECT_TRUE(main->isKeyWindow()) << "the former key window is key again";
  // The test also gives up its hold on the default HUD before it expects the shared window to be
  // gone.
  hud.reset();
  world.advance(0.1);
  EXPECT_TRUE(weakShared.expired());
}

TEST_F(KVRotationHUDTest, DismissWithDelayFadesOutAfterTheDelay) {
  auto hud = KVRotationHUD::showHUDAddToViewTitle(world.keyWindow(), "Loading");
  world.advance(0.5);
  // The fade runs from 2 s to 2.5 s after this call. The checks fall at 1.9 s, still opaque; at
  // 2.25 s, half way and still in the view; and at 2.55 s, removed.
  hud->dismissWithDelay(2);
  world.advance(1.9);
  EXPECT_EQ(presentedAlpha(*hud), 1);
  world.advance(0.35);
  EXPECT_LT(presentedAlpha(*hud), 1);
  EXPECT_EQ(hud->superview(), world.keyWindow());
  world.advance(0.3);
  EXPECT_EQ(hud->superview(), nullptr);
}

// A toast appears over 0.5 s, stays until its duration, fades out over 0.5 s,
// then leaves its view and calls back.
TEST_F(KVRotationHUDTest, ToastsAppearStayAndLeaveAtTheirInstants) {
  struct Case {
    const char* what;
    bool onKeyWindow;
    double duration;
    // How far below the middle of its view the toast's centre is expected: 32 points on the key
    // window, none on another view.
    double centreOffset;
  };
  const Case cases[] = {
      {"on the key window", true, 2, 32},
      {"on another view", false, 2, 0},
      {"short", true, 0.5, 32},
      {"long", false, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto view = c.onKeyWindow ? std::shared_ptr<View>(world.keyWindow()) : View::create(Rect::make(0, 0, 300, 200));
    if (!c.onKeyWindow) world.keyWindow()->addSubview(view);
    int closed = 0;
    // Started before the toast is made, so that any virtual time used by settle is counted too.
    tarlin::test::VirtualStopwatch watch;
    auto toast = KVRotationHUD::makeToastAddToViewTitleDurationClosedCallback(view, "Goal reached", c.duration,
                                                                              [&closed] { ++closed; });
    world.settle();
    EXPECT_EQ(toast->superview(), view);
    EXPECT_EQ(toast->center().x, view->bounds().size.width / 2);
    EXPECT_EQ(toast->center().y, view->bounds().size.height / 2 + c.centreOffset);
    EXPECT_EQ(toast->backgroundColor(), KVAppColor::HUDBackgroundColor());
    EXPECT_NEAR(presentedAlpha(*toast), 0, 1e-9);
    world.advance(std::min(0.5, c.duration));
    if (c.duration >= 0.5) {
      EXPECT_EQ(presentedAlpha(*toast), 1);
    }
    // Stops 0.01 s before the toast begins to leave. For a duration of 2 with 0.5 s gone, this
    // waits 1.49 s and arrives at 1.99.
    world.advance(c.duration - watch.elapsed() - 0.01);
    EXPECT_EQ(toast->superview(), view);
    EXPECT_EQ(closed, 0);
    if (c.duration > 0.5) EXPECT_EQ(platform::ui::pendingChanges(), 1) << "the screen waits for the toast to go";
    // Two steps of 0.26 s straddle the fade-out: a toast of 2 s is looked at near 2.25, half
    // faded, and near 2.51, just after its end at 2.5.
    world.advance(0.26);
    EXPECT_LT(presentedAlpha(*toast), 1) << "fading out";
    EXPECT_EQ(toast->superview(), view);
    world.advance(0.26);
    EXPECT_EQ(toast->superview(), nullptr);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(platform::ui::pendingChanges(), 0);
    EXPECT_TRUE(view->constraints().empty()) << "its placement left with it";
    if (!c.onKeyWindow) view->removeFromSuperview();
  }
}

TEST_F(KVRotationHUDTest, TitlesOfThreeLinesAreSmallerAndToastsStayWithinTheScreen) {
  const double screen = platform::ui::Screen::main().bounds().size.width;
  struct Case {
    std::string title;
    double fontSize;
  };
  // The second and third titles share their opening words; the few added ones bring the third to
  // the smaller font. The 600 unbroken letters keep size 14, so length alone doesn't decide the
  // size.
  const Case cases[] = {
      {"Saved", 14},
      {"The band's battery is low. Charge it soon so that it keeps counting your steps.", 14},
      {"The band's battery is low. Charge it soon so that it keeps counting your steps and sleep through the "
       "night.",
       13},
      {std::string(600, 'w'), 14},
  };
  for (const Case& c : cases) {
    auto toast = KVRotationHUD::makeToastDuration(c.title, 1);
    world.settle();
    auto attributes = toast->titleLabel()->attributedText()->attributesAt(0);
    ASSERT_TRUE(attributes.ok());
    EXPECT_EQ(attributes.value().font->pointSize, c.fontSize) << c.title;
    EXPECT_LE(toast->frame().size.width, screen - 40) << c.title;
    // However wide it grows, layout holds it within the screen less 40 points.
    toast->setFrame(Rect::make(0, 0, 2 * screen, toast->frame().size.height));
    world.keyWindow()->setNeedsLayout();
    world.settle();
    EXPECT_EQ(toast->frame().size.width, screen - 40) << c.title;
    // Outlasts the toast's 1 s and its 0.5 s fade, so the next title meets an empty window.
    world.advance(2);
  }
}

TEST_F(KVRotationHUDTest, WithoutAViewOrInterfaceFileNothingIsShown) {
  int closed = 0;
  // With no view to go on, the toast is still made and its clock still runs: the callback comes
  // after 1 + 0.5 = 1.5 s, within the 1.6 s waited below. A caller that relies on the callback
  // isn't left hanging.
  auto toast = KVRotationHUD::makeToastAddToViewTitleDurationClosedCallback(nullptr, "Nowhere", 1, [&] { ++closed; });
  ASSERT_NE(toast, nullptr);
  world.advance(1.6);
  EXPECT_EQ(toast->superview(), nullptr);
  EXPECT_EQ(closed, 1);

  // With the registry emptied there is no interface file to load, so callers must be ready for a
  // null HUD or toast.
  platform::ui::NibRegistry::shared().reset();
  EXPECT_EQ(KVRotationHUD::showHUDAddToViewTitle(world.keyWindow(), "No file"), nullptr);
  EXPECT_EQ(KVRotationHUD::makeToast("No file"), nullptr);
  EXPECT_TRUE(world.keyWindow()->subviews().empty());
}

TEST_F(KVRotationHUDTest, TheHomeScreensRingTakesThePlainRingsPlace) {
  class StandIn : public KVPlainRotationRing {
   public:
    UI_VIEW_CLASS(StandIn, KVPlainRotationRing)
  };
  KVRotationHUDRing::setMaker([] { return std::make_shared<StandIn>(); });
  auto hud = KVRotationHUD::showHUDAddToViewTitle(world.keyWindow(), "Loading");
  EXPECT_TRUE(hud->rotationView()->isKindOfClass("StandIn"));
  KVRotationHUDRing::setMaker(nullptr);
  EXPECT_STREQ(KVRotationHUDRing::make()->className(), "KVPlainRotationRing");
}

}  // namespace

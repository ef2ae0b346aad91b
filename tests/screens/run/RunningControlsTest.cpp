/*
 * Runs the controls of the running screen on a simulated clock: the pause ring, the info panel,
 * the countdown and the disc that reveals a mode view. Controls are added to the key window, then
 * touched or started, and the clock is advanced in small steps to catch states in the middle of an
 * animation. A recording delegate collects callbacks in one list, so their order and number can be
 * compared. Model frames hold the end of an animation, while presentation values give the current
 * position.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Preferences.h"
#include "platform/ui/Application.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Window.h"
#include "screens/run/KVCountdownView.h"
#include "screens/run/KVLongPressCircleButton.h"
#include "screens/run/KVRunningInfoView.h"
#include "screens/run/KVRunningModeAmination.h"
#include "screens/run/RunScreens.h"
#include "support/ui/ScreenWorld.h"

namespace {

using platform::ui::Rect;

// Serves as delegate for both the ring and the countdown and writes to a single list, so a
// missing, repeated or misplaced callback changes the comparison.
class Ring : public KVLongPressCircleButtonDelegate, public KVCountdownDelegate {
 public:
  void pauseButtonPressed(KVLongPressCircleButton*) override { calls.push_back("pause"); }
  void continueButtonPressed(KVLongPressCircleButton*) override { calls.push_back("continue"); }
  void finishedPressed(KVLongPressCircleButton*) override { calls.push_back("finish"); }
  void countdownViewDidFinished() override { calls.push_back("countdown"); }
  std::vector<std::string> calls;
};

class RunningControlsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(screens::run::registerRunScreens().ok()); }

  // The resting colour is set before setup() runs, and the delegate is attached last. Map mode
  // rests on orange, info mode on white.
  std::shared_ptr<KVLongPressCircleButton> ring(bool mapMode, const Rect& frame = Rect::make(137, 500, 100, 100)) {
    auto made = KVLongPressCircleButton::create(frame);
    made->bgColor =
        mapMode ? platform::ui::Color{247 / 255.0, 95 / 255.0, 50 / 255.0, 1} : platform::ui::Color::white();
    world.keyWindow()->addSubview(made);
    made->setup(mapMode);
    made->delegate = told;
    return made;
  }

  tarlin::test::ScreenWorld world;
  std::shared_ptr<Ring> told = std::make_shared<Ring>();
};

// The values follow from the 100-point frame. The radius is 50 - 2 = 48, so the path starts at the
// top at (50, 2). The button rectangle is inset by 3 on each side, giving 137 + 3 = 140 and 100 -
// 6 = 94. The glyph is centred at (100 - 29) / 2 = 35.5.
TEST_F(RunningControlsTest, RingGeometryForAHundredPointControl) {
  auto info = ring(false);
  world.settle();
  EXPECT_EQ(info->radius, 48);
  EXPECT_EQ(info->buttonRect(), Rect::make(140, 503, 94, 94));
  EXPECT_EQ(info->layer()->cornerRadius(), 50);
  ASSERT_TRUE(info->backgroundLayer);
  EXPECT_EQ(info->backgroundLayer->lineWidth(), 6);
  EXPECT_EQ(info->backgroundLayer->path().elements().front().points[0], (platform::ui::Point{50, 2}));
  EXPECT_EQ(info->glyphView->frame(), Rect::make(35.5, 35.5, 29, 29));
  // The map-mode ring is a filled disc without the drawn ring.
  EXPECT_FALSE(ring(true)->backgroundLayer);
}

// Lifting the finger hides the ring at once and places two buttons in the window, which slide
// apart. The delegate hears of the pause when the slide is over, whereas continue and finish are
// reported on the tap itself.
TEST_F(RunningControlsTest, LiftingAFingerPausesAfterTheSlideContinueAndFinishTellAtOnce) {
  auto info = ring(false);
  auto& driver = world.driver();
  // A touch that begins on the ring and ends outside it still pauses.
  const auto centre = *driver.visibleCentre(*info);
  world.ui().advance(0);
  driver.pan(centre, {10, 10}, 3);
  EXPECT_TRUE(info->isHidden());
  EXPECT_EQ(info->backgroundColor(), platform::ui::Color::white());
  EXPECT_FALSE(info->bgView->isHidden());
  EXPECT_EQ(info->leftButton->superview(), world.keyWindow());
  EXPECT_TRUE(told->calls.empty()) << "told only when the slide ends";
  world.advance(0.5);
  EXPECT_EQ(told->calls, (std::vector<std::string>{"pause"}));
  // Each button moves 71 points from the ring's button rectangle, to x = 69 and x = 211. With a
  // width of 94 this leaves a gap of 48 between them.
  EXPECT_EQ(info->leftButton->frame(), Rect::make(140 - 71, 503, 94, 94));
  EXPECT_EQ(info->rightButton->frame(), Rect::make(140 + 71, 503, 94, 94));

  EXPECT_TRUE(driver.tap(info->rightButton));
  EXPECT_EQ(told->calls.back(), "continue");
  EXPECT_TRUE(info->isHidden()) << "the ring returns after the slide back";
  world.advance(0.5);
  EXPECT_FALSE(info->isHidden());
  EXPECT_EQ(info->leftButton->superview(), nullptr);
  EXPECT_EQ(info->bgView->superview(), nullptr);

  // A second pause from the same ring shows that the slide back left it ready for use before
  // finish is tried.
  EXPECT_TRUE(driver.tap(info));
  world.advance(0.5);
  EXPECT_TRUE(driver.tap(info->leftButton));
  EXPECT_EQ(told->calls, (std::vector<std::string>{"pause", "continue", "pause", "finish"}));
  // Finish differs from continue here: the ring is visible again immediately, without waiting for
  // a slide back.
  EXPECT_FALSE(info->isHidden()) << "finish leaves the ring at rest";
  EXPECT_EQ(info->rightButton->superview(), nullptr);
}

// The pressed colour depends on the mode and is a darker shade of the resting one: white goes to
// 233 in each channel, and orange 247, 95, 50 to 210, 78, 31. Cancelling restores bgColor and must
// not count as lifting the finger.
TEST_F(RunningControlsTest, TheTouchedDiscColours) {
  for (bool mapMode : {false, true}) {
    auto made = ring(mapMode);
    const auto rest = made->bgColor;
    platform::ui::Touch touch;
    made->touchesBegan({touch});
    EXPECT_EQ(made->backgroundColor(), made->touchedColor());
    made->touchesCancelled({touch});
    EXPECT_EQ(made->backgroundColor(), rest);
    EXPECT_FALSE(made->isHidden()) << "a cancelled touch does not pause";
  }
  EXPECT_EQ(ring(true)->touchedColor(), (platform::ui::Color{210 / 255.0, 78 / 255.0, 31 / 255.0, 1}));
  EXPECT_EQ(ring(false)->touchedColor(), (platform::ui::Color{233 / 255.0, 233 / 255.0, 233 / 255.0, 1}));
}

TEST_F(RunningControlsTest, InfoPanelHeaderIsCutFrom372To316AndSettingsFollowTheLanguage) {
  platform::Preferences::standard().setObjectForKey(base::json::array({"en"}), "AppleLanguages");
  // The frame passed in is deliberately tiny. The panel comes out at 375 by 667 regardless of it.
  auto panel = KVRunningInfoView::initWithFrame(Rect::make(0, 0, 10, 10));
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->frame(), Rect::make(0, 0, 375, 667));
  auto top = panel->topBgView.lock();
  const auto mask = std::dynamic_pointer_cast<platform::ui::ShapeLayer>(top->layer()->mask());
  ASSERT_TRUE(mask);
  const auto& corners = mask->path().elements();
  ASSERT_GE(corners.size(), 4u);
  // The lower edge of the mask is slanted: it ends at 372 on the left and 316 on the right, a rise
  // of 56 points. The gradient below spans the full 372, so the cut leaves no uncovered strip.
  EXPECT_EQ(corners[2].points[0], (platform::ui::Point{375, 316}));
  EXPECT_EQ(corners[3].points[0], (platform::ui::Point{0, 372}));
  EXPECT_EQ(panel->topGradient->locations, (std::vector<double>{0, 0.8, 1}));
  EXPECT_EQ(panel->topGradient->frame(), Rect::make(0, 0, 375, 372));
  EXPECT_TRUE(panel->settingsBtn.lock()->isHidden());
  EXPECT_EQ(panel->distanceLbl.lock()->layer()->shadowOffset(), (platform::ui::Size{0, 3}));
  EXPECT_FALSE(panel->pauseBtn.lock()->isMapMode);

  platform::Preferences::standard().setObjectForKey(base::json::array({"zh-Hans"}), "AppleLanguages");
  // The language is changed before a new panel is built. The temporary panel lives until the end
  // of the statement, which keeps the weakly held button valid while it is read.
  EXPECT_FALSE(KVRunningInfoView::initWithFrame({})->settingsBtn.lock()->isHidden());
  panel->show(true);
  EXPECT_EQ(platform::ui::Application::sharedApplication().statusBarStyle(),
            platform::ui::StatusBarStyle::lightContent);
  // The standard preferences are shared, so the language goes back to English for whatever runs
  // next.
  platform::Preferences::standard().setObjectForKey(base::json::array({"en"}), "AppleLanguages");
}

// The steps bracket the change of digits: "3" still stands at 0.84 seconds, "2" shows at 0.86 and
// "1" at 1.71. Nothing has been reported at 2.44, and the single report is there at 2.47, when the
// view has also removed itself.
TEST_F(RunningControlsTest, CountdownShowsThreeTwoOneAndReportsOnceAfter245Seconds) {
  auto countdown = KVCountdownView::create(Rect::make(0, 0, 375, 667));
  countdown->delegate = told;
  world.keyWindow()->addSubview(countdown);
  countdown->countDownFrom(3);
  // It drops from 17 points above the centre into it.
  EXPECT_EQ(countdown->countdownLabel->frame(), Rect::make(111, 257, 153, 153));
  EXPECT_NEAR(countdown->countdownLabel->layer()->presentationLayer()->frame().origin.y, 240, 1e-6);
  EXPECT_EQ(countdown->countdownLabel->text(), "3");
  world.advance(0.2);
  EXPECT_LT(countdown->countdownLabel->layer()->presentationLayer()->opacity(), 1);
  world.advance(0.64);
  EXPECT_EQ(countdown->countdownLabel->text(), "3");
  EXPECT_EQ(countdown->countdownLabel->frame().origin.y, 267) << "ten points under the centre as it fades";
  world.advance(0.02);
  EXPECT_EQ(countdown->countdownLabel->text(), "2");
  world.advance(0.85);
  EXPECT_EQ(countdown->countdownLabel->text(), "1");
  world.advance(0.73);
  EXPECT_TRUE(told->calls.empty());
  world.advance(0.03);
  EXPECT_EQ(told->calls, (std::vector<std::string>{"countdown"}));
  EXPECT_EQ(countdown->superview(), nullptr);
  // Two further seconds would expose a leftover timer that reports a second time.
  world.advance(2);
  EXPECT_EQ(told->calls.size(), 1u);
}

// After one second the countdown is still running. The notice ends it through the same callback as
// a normal finish, so the delegate cannot tell the two apart, and the view leaves the window in
// the same step.
TEST_F(RunningControlsTest, ResigningActiveEndsTheCountdownAtOnce) {
  auto countdown = KVCountdownView::create(Rect::make(0, 0, 375, 667));
  countdown->delegate = told;
  world.keyWindow()->addSubview(countdown);
  countdown->countDownFrom(3);
  world.advance(1);
  platform::ui::Application::sharedApplication().post(platform::ui::Application::Notice::willResignActive);
  EXPECT_EQ(told->calls, (std::vector<std::string>{"countdown"}));
  EXPECT_EQ(countdown->superview(), nullptr);
}

TEST_F(RunningControlsTest, TheModeDiscRevealsFromTheCornerAndHidesBack) {
  auto mode = platform::ui::View::create(Rect::make(0, 0, 375, 667));
  mode->setHidden(true);
  world.keyWindow()->addSubview(mode);
  const double start = world.ui().now();
  KVRunningModeAmination::changeRunningModeWithAnimationByViewFromTop(*mode, true);
  EXPECT_FALSE(mode->isHidden());
  auto disc = mode->layer()->mask();
  ASSERT_TRUE(disc);
  // Samples the mask at an absolute time after the start, so early values can be read without
  // moving the clock. It stays bound to the disc fetched above.
  auto at = [&](const char* keyPath, double t) {
    return std::get<double>(*disc->presentationValue(keyPath, start + t));
  };
  EXPECT_NEAR(at("transform.scale", 0), 1, 1e-9);
  // The disc starts half the view's width plus 50 points to the left, 187.5 + 50 = 237.5, at its
  // original scale, and grows tenfold. It is still transparent at 0.1 seconds and half opaque at
  // 0.225.
  EXPECT_NEAR(at("transform.translation.x", 0), -(375 / 2.0 + 50), 1e-6);
  EXPECT_NEAR(at("opacity", 0.1), 0, 1e-9);
  EXPECT_NEAR(at("opacity", 0.225), 0.5, 1e-9);
  // Lets the reveal finish before the opposite animation is started on the same view.
  world.advance(1);
  EXPECT_NEAR(at("transform.scale", 1), 10, 1e-9);
  EXPECT_NEAR(at("opacity", 1), 1, 1e-9);
  KVRunningModeAmination::changeRunningModeWithAnimationByViewFromTop(*mode, false);
  const double back = world.ui().now();
  // The mask is fetched again from the view, because hiding need not use the disc of the reveal.
  // After 0.3 seconds it is transparent and 333.5 + 50 = 383.5 points up, back towards the corner.
  EXPECT_NEAR(std::get<double>(*mode->layer()->mask()->presentationValue("opacity", back + 0.3)), 0, 1e-9);
  EXPECT_NEAR(std::get<double>(*mode->layer()->mask()->presentationValue("transform.translation.y", back + 0.3)),
              -(667 / 2.0 + 50), 1e-6);
}

}  // namespace

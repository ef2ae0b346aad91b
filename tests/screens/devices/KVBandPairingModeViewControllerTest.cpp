/*
 * Exercises the screen on which a wearing position is chosen, wrist or neck, by tapping its
 * buttons in a test window and moving a clock by hand. The fixture shows the screen in a
 * navigation stack and records what its save block receives, so a test can follow a choice from
 * the tap through the animation to the saved value and the pop. Checks placed between two clock
 * steps see the screen half way, so the order of taps, steps and checks matters. A separate
 * parameterised suite builds its own world for each device and language and compares only the
 * title's lengths.
 */
#include "screens/devices/KVBandPairingModeViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Preferences.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ShapeLayer.h"
#include "support/ui/ScreenWorld.h"
#include "DevicesTestSupport.h"

namespace {

using platform::ui::BasicAnimation;
using tarlin::test::ScreenWorld;
using tarlin::test::UiDriver;
using Screen = KVBandPairingModeViewController;

// Answers -1 for a missing value or one of another type, so a wrong animation shows up as a failed
// comparison instead of an exception from std::get.
double scaleOf(const std::optional<platform::ui::LayerValue>& value) {
  return value && std::holds_alternative<double>(*value) ? std::get<double>(*value) : -1;
}

class KVBandPairingModeViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { devices::test::registerDevicesScreensAlone(); }

  std::shared_ptr<Screen> open() {
    auto screen = std::make_shared<Screen>();
    // Each call appends, so the list tells how often save ran as well as what it handed over.
    screen->setSaveBlock([this](const std::string& way) { saved.push_back(way); });
    navigation = world.showInNavigation(screen);
    // The band settings' stack hides its bar: the screen has its own back button.
    navigation->setNavigationBarHidden(true);
    world.settle();
    return screen;
  }

  bool tap(const std::shared_ptr<platform::ui::Button>& button) { return world.driver().tap(button); }

  // The scale animation under `key` on `layer`.
  static std::shared_ptr<BasicAnimation> scaling(const platform::ui::Layer& layer, const std::string& key) {
    // Null when nothing is stored under the key or when the animation is of another class. Tests
    // use that null to tell that an animation is gone.
    return std::dynamic_pointer_cast<BasicAnimation>(layer.animationForKey(key));
  }

  // Declared before the navigation controller, so it is destroyed after it.
  ScreenWorld world;
  std::shared_ptr<platform::ui::NavigationController> navigation;
  std::vector<std::string> saved;
};

TEST_F(KVBandPairingModeViewControllerTest, BeforeAChoiceSaveIsDisabledAndBackInvisible) {
  auto screen = open();
  EXPECT_FALSE(screen->saveButton->isEnabled());
  EXPECT_EQ(screen->backButton->alpha(), 0);
  EXPECT_TRUE(screen->resultView->isHidden());
  // The expected texts are localization keys, because a lookup answers with the key itself unless
  // the shipped texts are loaded.
  EXPECT_EQ(screen->titleLabel->text(), "pairing_wear_zentrix");
  EXPECT_EQ(screen->resultSubtitleLabel->attributedText()->string(), "pairing_wear_neck_tip");
  EXPECT_FALSE(screen->isAllowLeftSwipe());
  // The save button is invisible and disabled: a touch there reaches something else.
  const auto frame = screen->saveButton->convertRectToView(screen->saveButton->bounds(), nullptr);
  // The null view above makes the frame one in window coordinates, and the touch goes to its
  // centre: an origin of 20 and a width of 100 give 70.
  auto touched = world.driver().tapAt({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
  EXPECT_NE(touched, screen->saveButton);
  world.settle();
  EXPECT_TRUE(saved.empty());
  EXPECT_EQ(UiDriver::stackOf(*navigation).back(), "KVBandPairingModeViewController") << "saving is the only way out";
}

// The wrist, back, then the neck: the animations run on the clock, taps
// during them change nothing, and save hands the last way on and pops.
TEST_F(KVBandPairingModeViewControllerTest, WristThenBackThenNeckSavesNecklace) {
  auto screen = open();
  // Taken before the first tap, as the reference for both the move up and the return.
  const double wristTop = screen->wristView->frame().origin.y;
  ASSERT_TRUE(tap(screen->wristButton));
  EXPECT_EQ(screen->pairWay(), "HAND");
  EXPECT_FALSE(screen->neckButton->isEnabled()) << "no second choice while it animates";
  EXPECT_FALSE(screen->saveButton->isEnabled());
  // Looked up before the test advances the clock, so these three animations must start with the
  // tap and not in a later stage.
  auto line = scaling(*screen->wristRoundLineLayer, "roundLineAnimation");
  ASSERT_NE(line, nullptr);
  EXPECT_FLOAT_EQ(scaleOf(line->toValue), Screen::kChosenScale);
  EXPECT_NE(scaling(*screen->handImageView->layer(), "handImageViewAnimation"), nullptr);
  EXPECT_NE(scaling(*screen->handBandImageView->layer(), "handBandImageViewAnimation"), nullptr);

  // At 0.21 s the result is visible and the wrist view has moved, while the buttons are checked
  // only after the next step, at 0.51 s in all.
  world.advance(0.21);
  EXPECT_FALSE(screen->resultView->isHidden());
  EXPECT_DOUBLE_EQ(screen->wristView->frame().origin.y, wristTop - screen->distance());
  auto mask = scaling(*screen->wristMaskLayer, "wristMaskAnimation");
  ASSERT_NE(mask, nullptr);
  EXPECT_FLOAT_EQ(scaleOf(mask->toValue), Screen::kWristMaskScale);
  world.advance(0.3);
  EXPECT_TRUE(screen->saveButton->isEnabled());
  EXPECT_TRUE(screen->backButton->isEnabled());
  EXPECT_EQ(screen->titleLabel->text(), "pairing_wear_wrist");
  EXPECT_EQ(screen->resultImageView->image()->name(), "wearing manner_hand_band_p");
  EXPECT_EQ(screen->resultSubtitleLabel->alpha(), 0) << "the neck's note stays hidden for the wrist";

  ASSERT_TRUE(tap(screen->backButton));
  EXPECT_FALSE(screen->saveButton->isEnabled());
  // Has to be fetched again: the pointer from before still refers to the animation of the way out,
  // not to the one that back has put under the same key.
  mask = scaling(*screen->wristMaskLayer, "wristMaskAnimation");
  ASSERT_NE(mask, nullptr);
  EXPECT_FLOAT_EQ(scaleOf(mask->fromValue), Screen::kNeckMaskScale) << "the wrist returns from the neck's factor";
  world.advance(1);
  EXPECT_TRUE(screen->resultView->isHidden());
  EXPECT_TRUE(screen->neckButton->isEnabled());
  EXPECT_FALSE(screen->saveButton->isEnabled());
  // A way that is set therefore does not mean that a choice is open; the save button's state tells
  // that.
  EXPECT_EQ(screen->pairWay(), "HAND") << "returning keeps the way";
  EXPECT_DOUBLE_EQ(screen->wristView->frame().origin.y, wristTop);
  EXPECT_EQ(screen->wristMaskLayer->animationForKey("wristMaskAnimation"), nullptr);
  EXPECT_EQ(screen->titleLabel->text(), "pairing_wear_zentrix");

  ASSERT_TRUE(tap(screen->neckButton));
  world.advance(1);
  EXPECT_EQ(screen->resultSubtitleLabel->alpha(), 1);
  // Still attached a second after the tap, whereas the way back leaves no mask animation on the
  // wrist's layer.
  EXPECT_FLOAT_EQ(scaleOf(scaling(*screen->neckMaskLayer, "neckMaskAnimation")->toValue), Screen::kNeckMaskScale);
  ASSERT_TRUE(tap(screen->saveButton));
  world.settle();
  // Exactly one entry: the earlier wrist choice was taken back and never reached the block.
  EXPECT_EQ(saved, std::vector<std::string>{"NECKLACE"});
  EXPECT_EQ(UiDriver::stackOf(*navigation).size(), 1u) << "popped";
}

// The title's lengths by screen and interface language.
struct LayoutCase {
  // Becomes the end of the test's name, so it must be unique in the table and made of characters
  // GoogleTest accepts there.
  const char* name;
  platform::ui::DeviceProfile profile;
  const char* language;
  // Filled by position in the table below, so reordering the fields of TitleLayout would shift the
  // numbers.
  Screen::TitleLayout expected;
};

class KVBandPairingModeLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(KVBandPairingModeLayoutTest, TheTitleIsLaidOutByScreenAndLanguage) {
  const LayoutCase& c = GetParam();
  ScreenWorld world(ScreenWorld::Options{.profile = c.profile});
  // The language is stored before the screen is made, so that it is in place when the screen
  // settles its lengths.
  ASSERT_TRUE(platform::Preferences::standard().setObjectForKey(base::json::array({c.language}), "AppleLanguages"));
  devices::test::registerDevicesScreensAlone();
  auto screen = std::make_shared<Screen>();
  world.showInNavigation(screen);
  const Screen::TitleLayout& t = screen->titleLayout();
  EXPECT_EQ(t.titleTop, c.expected.titleTop);
  EXPECT_EQ(t.titleBottom, c.expected.titleBottom);
  EXPECT_EQ(t.titleHeight, c.expected.titleHeight);
  EXPECT_EQ(t.subtitleLeft, c.expected.subtitleLeft);
  EXPECT_EQ(t.subtitleRight, c.expected.subtitleRight);
  EXPECT_EQ(t.titleAtBottom, c.expected.titleAtBottom);
  // The label's lower edge is top plus height wherever the text sits in it: 30 + 55 = 85 for
  // english35 with the title at the bottom, 30 + 44 = 74 for chinese35 without.
  const auto frame = screen->titleLabel->frame();
  EXPECT_DOUBLE_EQ(frame.origin.y + frame.size.height, t.titleTop + t.titleHeight);
}

using Profile = platform::ui::DeviceProfile;
// The height follows the language, 44 for Chinese and 55 for English and Korean, and the top
// follows the screen, 30 on the two small phones and 50 on the larger. Only the small phones with
// the taller title put it at the bottom and use 43 at the sides.
INSTANTIATE_TEST_SUITE_P(
    ScreensAndLanguages, KVBandPairingModeLayoutTest,
    ::testing::Values(LayoutCase{"english35", Profile::phone3Point5Inch(), "en", {30, -5, 55, 43, 43, true}},
                      LayoutCase{"korean4", Profile::phone4Inch(), "ko", {30, 5, 55, 43, 43, true}},
                      LayoutCase{"chinese35", Profile::phone3Point5Inch(), "zh-Hans", {30, 16, 44, 30, 30, false}},
                      LayoutCase{"english47", Profile::phone4Point7Inch(), "en", {50, 20, 55, 30, 30, false}},
                      LayoutCase{"chinese55", Profile::phone5Point5Inch(), "zh-Hans", {50, 20, 44, 30, 30, false}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

}  // namespace

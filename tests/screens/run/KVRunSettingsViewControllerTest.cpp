/*
 * Operates the run settings screen by taps and slides, over a simulated audio system and a
 * development cloud. The slider and the phone's output volume follow each other in both
 * directions, while the voice switch decides whether the slider takes touches. Leaving the screen
 * posts the sport configuration, which the tests count among the cloud's requests. The audio
 * system must be installed before the screen is shown, because the slider takes its first value
 * from it.
 */
#include "screens/run/KVRunSettingsViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devcloud/DevCloud.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "platform/Console.h"
#include "platform/audio/SimulatedAudio.h"
#include "platform/ui/NavigationController.h"
#include "sport/KVSportRunSettings.h"
#include "support/ui/ScreenWorld.h"

namespace {

using platform::audio::RouteChangeReason;

class KVRunSettingsViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the screen exists, so the slider's starting value of 0.4 can only have come from
    // the phone.
    audio->session().setOutputVolume(0.4f);
    platform::audio::AudioSystem::install(audio);
    navigation = world.showInNavigation(screen);
    world.settle();
  }
  void TearDown() override { platform::audio::AudioSystem::install(nullptr); }
  std::shared_ptr<platform::ui::Slider> slider() const { return screen->volumeSlider.lock(); }
  // Returns a running total for the whole world, so a test compares it with a count taken earlier
  // instead of with a fixed number.
  size_t configPosts() const {
    size_t posts = 0;
    for (const auto& r : world.data().development().cloud().requests()) {
      posts += r.method == "POST" && r.path == "/v1/sport/config.json";
    }
    return posts;
  }

  std::shared_ptr<platform::audio::SimulatedAudioSystem> audio = platform::audio::SimulatedAudioSystem::create();
  tarlin::test::ScreenWorld world{{.signedInWeek = true}};
  std::shared_ptr<KVRunSettingsViewController> screen = std::make_shared<KVRunSettingsViewController>();
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

// The switch is tapped twice: off, to see the slider dimmed and deaf to touch, then on again,
// because a slide would not reach it otherwise.
TEST_F(KVRunSettingsViewControllerTest, VoiceOffDimsTheSliderAndLeavingAlwaysSendsTheConfig) {
  auto settings = KVSportRunSettings::shareInstance();
  ASSERT_TRUE(settings->voiceSwitchOn());
  EXPECT_EQ(slider()->minimumTrackTintColor.alpha, 1);
  EXPECT_TRUE(slider()->isUserInteractionEnabled());
  ASSERT_TRUE(world.driver().tap(screen->palySoundSwitch.lock()));
  EXPECT_FALSE(settings->voiceSwitchOn());
  EXPECT_NEAR(slider()->minimumTrackTintColor.alpha, 0.36, 1e-9);
  EXPECT_FALSE(slider()->isUserInteractionEnabled());
  // No touches reach it while the voice is off.
  const auto centre = slider()->convertPointToView({slider()->bounds().size.width / 2, 15}, nullptr);
  auto hit = world.keyWindow()->hitTest(centre);
  // Either nothing is hit or something outside the slider is; both mean that the touch passes it
  // by.
  EXPECT_TRUE(!hit || !hit->isDescendantOf(*slider()));
  ASSERT_TRUE(world.driver().tap(screen->palySoundSwitch.lock()));
  EXPECT_TRUE(world.driver().slide(slider(), 0.9));
  // The slide is made by touch, so the value lands near 0.9 and the tolerance is wide.
  EXPECT_NEAR(audio->session().outputVolume(), 0.9, 0.05) << "the phone's volume moved";

  const size_t before = configPosts();
  navigation->popViewControllerAnimated(false);
  world.advance(2);
  // The post is made after the screen has gone, hence the two seconds before counting.
  EXPECT_EQ(configPosts(), before + 1);
  // Unchanged, it is sent again.
  auto again = std::make_shared<KVRunSettingsViewController>();
  // A new controller is opened and left with nothing touched. The second post shows that sending
  // does not depend on a change.
  navigation->pushViewController(again, false);
  world.settle();
  navigation->popViewControllerAnimated(false);
  world.advance(2);
  EXPECT_EQ(configPosts(), before + 2);
}

TEST_F(KVRunSettingsViewControllerTest, TheSliderFollowsThePhoneAndHeadphones) {
  EXPECT_NEAR(slider()->value(), 0.4, 1e-6);
  // Capture begins before the first volume change, so the comparison below sees all lines written
  // from here on.
  platform::ConsoleCapture console = platform::Console::capture();
  audio->session().setOutputVolume(0.7f);
  world.settle();
  EXPECT_NEAR(slider()->value(), 0.7, 1e-6);
  EXPECT_NEAR(screen->volume, 0.7, 1e-6);
  audio->session().changeRoute(RouteChangeReason::NewDeviceAvailable,
                               {{platform::audio::kPortHeadphones, "Headphones"}});
  world.settle();
  EXPECT_TRUE(KVRunSettingsViewController::isHeadphone());
  audio->session().changeRoute(RouteChangeReason::OldDeviceUnavailable,
                               {{platform::audio::kPortBuiltInSpeaker, "Speaker"}});
  // A route change for another reason must write no line: three changes are made and two lines are
  // expected.
  audio->session().changeRoute(RouteChangeReason::CategoryChange, {{platform::audio::kPortBuiltInSpeaker, "Speaker"}});
  world.settle();
  EXPECT_FALSE(KVRunSettingsViewController::isHeadphone());
  EXPECT_EQ(console.lines(),
            (std::vector<std::string>{"[跑步2.0]耳机插入,音量:0.700000", "[跑步2.0]耳机拔出,音量:0.700000"}));
  // Plugging headphones in and out moved the route but not the volume, so the slider must stay
  // where it was.
  EXPECT_NEAR(slider()->value(), 0.7, 1e-6);
}

TEST_F(KVRunSettingsViewControllerTest, TestSwitchesActAtOnceAndStartOff) {
  auto settings = KVSportRunSettings::shareInstance();
  EXPECT_FALSE(screen->simulateSwitchView.lock()->isOn());
  EXPECT_FALSE(screen->debugSwitchView.lock()->isOn());
  ASSERT_TRUE(world.driver().tap(screen->simulateSwitchView.lock()));
  // The flag is set by the tap itself, with no need to leave the screen first.
  EXPECT_TRUE(settings->simulateGPSPoint);
  ASSERT_TRUE(world.driver().tap(screen->debugSwitchView.lock()));
  EXPECT_TRUE(settings->debugModel);
  ASSERT_TRUE(world.driver().tap(screen->clearRunLogButton.lock()));
  // Clearing the log must leave the user on this screen.
  EXPECT_EQ(tarlin::test::UiDriver::stackOf(*navigation).back(), "KVRunSettingsViewController");
}

}  // namespace

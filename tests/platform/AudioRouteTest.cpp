/*
 * Checks a simulated audio system from both sides. The test plays the device by setting the volume
 * or route on the simulated session, and observers or a volume view's slider must follow. Notices
 * arrive later, on the session's own queue, so the tests let the queues run before they look.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/audio/SimulatedAudio.h"
#include "platform/ui/VolumeView.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::audio;

// What an observer heard, with the queue it heard it on.
struct Heard {
  // Guards the other fields, which observers fill on the session's queue while the test reads them
  // on its own thread.
  std::mutex mutex;
  std::vector<float> volumes;
  std::vector<RouteChange> routes;
  std::vector<std::string> queues;
};

TEST(AudioRouteTest, VolumeAndRouteNoticesArriveOnTheSessionsQueue) {
  auto audio = SimulatedAudioSystem::create();
  AudioSession& session = audio->sharedSession();
  auto heard = std::make_shared<Heard>();
  // The shared pointer is captured by value, so the record lives as long as an observer holds it.
  // The returned number is what removes the observer later.
  const uint64_t volume = session.addOutputVolumeObserver([heard](float v) {
    std::lock_guard lock(heard->mutex);
    heard->volumes.push_back(v);
    heard->queues.push_back(platform::DispatchQueue::currentLabel());
  });
  const uint64_t route = session.addRouteChangeObserver([heard](const RouteChange& change) {
    std::lock_guard lock(heard->mutex);
    heard->routes.push_back(change);
    heard->queues.push_back(platform::DispatchQueue::currentLabel());
  });
  EXPECT_EQ(session.outputVolume(), 0.5f);
  audio->session().setOutputVolume(0.8f);
  audio->session().setOutputVolume(0.8f);  // no change, no notice
  audio->session().setOutputVolume(7);     // held to 1
  const std::vector<PortDescription> headphones{{kPortHeadphones, "Headphones"}};
  audio->session().changeRoute(RouteChangeReason::NewDeviceAvailable, headphones);
  platform::runUntilIdle();
  // With both observers gone, the two changes below must add nothing to the record.
  session.removeOutputVolumeObserver(volume);
  session.removeRouteChangeObserver(route);
  audio->session().setOutputVolume(0.1f);
  audio->session().changeRoute(RouteChangeReason::OldDeviceUnavailable, {{kPortBuiltInSpeaker, "Speaker"}});
  platform::runUntilIdle();

  std::lock_guard lock(heard->mutex);
  EXPECT_EQ(heard->volumes, (std::vector<float>{0.8f, 1.0f}));
  ASSERT_EQ(heard->routes.size(), 1u);
  EXPECT_EQ(heard->routes[0].reason, RouteChangeReason::NewDeviceAvailable);
  EXPECT_EQ(heard->routes[0].previousRoute.outputs, (std::vector<PortDescription>{{kPortBuiltInSpeaker, "Speaker"}}));
  EXPECT_EQ(heard->routes[0].currentRoute.outputs, headphones);
  // Two volume notices and one route notice.
  EXPECT_EQ(heard->queues, (std::vector<std::string>(3, "audio.session")));
  // The last route change did take effect, although no observer was told.
  EXPECT_EQ(session.currentRoute().outputs[0].portType, kPortBuiltInSpeaker);
}

TEST(AudioRouteTest, TheVolumeViewsHiddenSliderFollowsAndSetsTheVolume) {
  tarlin::test::UiWorld world;
  auto audio = SimulatedAudioSystem::create();
  // The frame lies far off to the upper left, yet the slider must still exist and work.
  auto volumeView = platform::ui::VolumeView::create(platform::ui::Rect::make(-1000, -1000, 100, 40), audio);
  world.keyWindow()->addSubview(volumeView);
  world.settle();
  ASSERT_EQ(volumeView->subviews().size(), 1u);
  auto slider = std::dynamic_pointer_cast<platform::ui::Slider>(volumeView->subviews()[0]);
  ASSERT_NE(slider, nullptr);
  EXPECT_STREQ(slider->className(), "MPVolumeSlider");
  // The class has its own name but must also answer to its base class.
  EXPECT_TRUE(slider->isKindOfClass("Slider"));
  EXPECT_TRUE(slider->isHidden());
  EXPECT_FLOAT_EQ(slider->value(), 0.5);

  // The buttons: the slider follows on the main thread.
  audio->session().setOutputVolume(0.3f);
  // The change has to pass from the session's queue to the main thread before the slider shows it.
  world.settle();
  EXPECT_FLOAT_EQ(slider->value(), 0.3);
  // The application's way to set the volume: a value, then its actions.
  slider->setValue(0.9);
  slider->sendActionsForControlEvents(platform::ui::kValueChanged);
  // Checked without settling: the action has set the volume by the time it returns.
  EXPECT_FLOAT_EQ(audio->session().outputVolume(), 0.9f);
}

}  // namespace

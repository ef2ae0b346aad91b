// The finish page: its figures and the user's new total, the finished
// report or the identifier kept for later, the three clips stopped 2 s after
// the first, the share picture with its QR code and without the buttons, and
// the usage events of a share.
#include "screens/training/KVTrainingShareController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TrainingScreenWorld.h"
#include "base/Localization.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/audio/SimulatedAudio.h"
#include "platform/Reachability.h"
#include "platform/graphics/Image.h"
#include "platform/media/PlayerItem.h"
#include "platform/ui/Renderer.h"
#include "screens/training/KVTrainingPlayerItemManager.h"
#include "sport/KVSportAudioSession.h"
#include "training/KVTrainingDataManager.h"
#include "ui/hud/ZRProgressHUD.h"
#include "training/KVTrainingStatisticsModel.h"

namespace trainingscreens {
namespace {

using base::json;
using Page = KVTrainingShareController;

// Opens the finish page over a plain root with a simulated audio system, so that session calls and
// started clips can be read back. The activation flag belongs to the class and would outlive a
// test, so it is reset both before and after.
class KVTrainingShareControllerTest : public TrainingScreenTest {
 protected:
  void SetUp() override {
    TrainingScreenTest::SetUp();
    audio = platform::audio::SimulatedAudioSystem::create();
    platform::audio::AudioSystem::install(audio);
    KVSportAudioSession::resetActivationFlag();
  }
  void TearDown() override {
    // The page is released first, while the world and the audio system it plays through are still
    // in place.
    page.reset();
    TrainingScreenTest::TearDown();
    platform::audio::AudioSystem::install(nullptr);
    KVSportAudioSession::resetActivationFlag();
  }
  // The page as the player presents it.
  void open(json summary = {
                {"id", 7}, {"trainingName", "晨练"}, {"consumption", 120}, {"cellNumber", "4"}, {"time", "600000"}}) {
    // Each call makes a new page and a new root, so a test can open the page repeatedly and see
    // what the earlier openings left in the store. The default summary mixes numbers and numeric
    // text, and the page must read both.
    page = std::make_shared<Page>();
    page->trainingDic = std::move(summary);
    auto root = std::make_shared<platform::ui::ViewController>();
    world->setRoot(root);
    root->presentViewController(page, false);
    // The report lands; the clock stays where the page opened.
    platform::runUntilIdle();
    world->settle();
  }
  std::string text(const std::weak_ptr<platform::ui::Label>& label) const { return label.lock()->text(); }
  json completions() const {
    return KVTrainingDataManager::shareInstance()
        ->getTrainingDataKey<json>(KVTrainingDataManager::kUnUploadCompleteKey)
        .value_or(json::array());
  }
  // Call it before open(): the page works out its total from the cached statistics while it opens.
  void cacheStatistics(bool newUser, int64_t total) {
    KVTrainingStatisticsModel statistics;
    statistics.newUser = newUser;
    statistics.accumulationConsumption = total;
    ASSERT_TRUE(
        KVTrainingDataManager::shareInstance()->saveTrainingDataKey(statistics, KVTrainingDataManager::kStatisticsKey));
  }
  static std::string clip(const std::string& name) {
    // Gives the same path that the audio system lists for a started item, so the two can be
    // compared directly.
    return KVTrainingPlayerItemManager::audioItemWithName(name)->path();
  }
  // Pixels of `area` (points) in `image` darker than mid-grey, or (light)
  // nearly white.
  static int darkPixels(const platform::graphics::Image& image, const platform::ui::Rect& area, bool light = false) {
    int dark = 0;
    // The area is in points and the picture in pixels. At scale 2 an area starting at point 10 is
    // read from pixel 20.
    const double scale = image.scale();
    for (int y = static_cast<int>(area.origin.y * scale); y < static_cast<int>(area.maxY() * scale); ++y) {
      for (int x = static_cast<int>(area.origin.x * scale); x < static_cast<int>(area.maxX() * scale); ++x) {
        const auto p = image.pixel(x, y);
        const int sum = p.r + p.g + p.b;
        // The colour sum runs from 0 to 765: dark means below 300, an average under 100 a channel,
        // and light means above 690, an average over 230. Mostly transparent pixels count as
        // neither. The condition adds 1 or 0.
        dark += p.a > 128 && (light ? sum > 3 * 230 : sum < 3 * 100);
      }
    }
    return dark;
  }

  std::shared_ptr<platform::audio::SimulatedAudioSystem> audio;
  std::shared_ptr<Page> page;
};

TEST_F(KVTrainingShareControllerTest, MinutesAreTheDurationRoundedUp) {
  struct Case {
    json time;
    std::optional<int64_t> minutes;
  };
  // Time is in milliseconds, so 60000 is one minute and 60001 already two. Text counts only if the
  // whole of it is a number: "12a" gives no value rather than 12. No value differs from 0, which a
  // negative duration gives.
  const Case cases[] = {{0, 0},
                        {60000, 1},
                        {60001, 2},
                        {"600000", 10},
                        {"60001", 2},
                        {json(), std::nullopt},
                        {"abc", std::nullopt},
                        {"12a", std::nullopt},
                        {-5, 0}};
  for (const Case& c : cases) EXPECT_EQ(Page::minutesOfTime(c.time), c.minutes) << c.time.dump();
}

TEST_F(KVTrainingShareControllerTest, TheFiguresAndTheNewTotalOfAnExistingANewAndAnUnknownUser) {
  // An existing user's total is the cached 500 plus this training's 120, which makes 620.
  cacheStatistics(false, 500);
  open();
  EXPECT_EQ(text(page->levelStringLabel), "晨练");
  EXPECT_EQ(text(page->calorieNumLabel), "120");
  EXPECT_EQ(text(page->groupNumLabel), "4");
  EXPECT_EQ(text(page->timeNumLabel), "10");
  EXPECT_EQ(text(page->allCalorieNumLabel), "620");
  EXPECT_TRUE(page->QRCodeImageView.lock()->isHidden()) << "the page on screen never shows the QR code";
  EXPECT_TRUE(page->QRLabel.lock()->isHidden());
  EXPECT_EQ(page->upConstraint->constant(), 40);

  // The same 500 is cached again, but the new-user mark makes the page leave it out.
  cacheStatistics(true, 500);
  open();
  EXPECT_EQ(text(page->allCalorieNumLabel), "120") << "a new user's total is this training";

  // A cache entry of another kind reads as no statistics.
  ASSERT_TRUE(KVTrainingDataManager::shareInstance()->saveTrainingDataKey(json::array(), "statisticsData"));
  // Capturing starts before the page opens, because the messages are written while it reads the
  // summary.
  platform::ConsoleCapture console = platform::Console::capture();
  // "consumption" is left out and "time" is text that is no number. Both figures fall back to 0,
  // and each is named on the console.
  open({{"id", 8}, {"trainingName", "空"}, {"time", "soon"}});
  EXPECT_EQ(text(page->calorieNumLabel), "0");
  EXPECT_EQ(text(page->timeNumLabel), "0");
  EXPECT_NE(console.text().find("\"consumption\" is no number"), std::string::npos);
  EXPECT_NE(console.text().find("\"time\" is no number"), std::string::npos);
}

class KVTrainingShareOnSmallPhoneTest : public KVTrainingShareControllerTest {
 protected:
  // GoogleTest runs the constructor before SetUp, so the smaller profile is already chosen when
  // the base fixture sets itself up.
  KVTrainingShareOnSmallPhoneTest() { worldOptions.profile = platform::ui::DeviceProfile::phone3Point5Inch(); }
};

TEST_F(KVTrainingShareOnSmallPhoneTest, TheSpacingsShrink) {
  open();
  EXPECT_EQ(page->upConstraint->constant(), 5);
  EXPECT_EQ(page->downConstraint->constant(), 15);
}

TEST_F(KVTrainingShareControllerTest, TheFinishIsReportedAndTheStatisticsFetchedAfterwards) {
  open();
  const auto sent = reports();
  // Exactly one report must exist before sent[0] is read.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].path, userPath("trainings/7"));
  EXPECT_EQ(json::parse(sent[0].body)["isFinished"], true);
  bool fetched = false;
  for (const auto& request : cloud.requests()) fetched = fetched || request.path == userPath("trainingStatistics");
  EXPECT_TRUE(fetched) << "the statistics after the report";
  // A finish the service accepted leaves no identifier behind for a later upload.
  EXPECT_EQ(completions(), json::array());
  EXPECT_EQ(hudText(), "");
}

TEST_F(KVTrainingShareControllerTest, OfflineOrRefusedTheFinishIsKeptOnceForEachTime) {
  // The network goes down before the page opens, since the report is sent on opening.
  network(platform::Reachability::kStatusNotReachable);
  open();
  EXPECT_EQ(hudText(), base::localized("public_netError", "Localizable"));
  // The second opening finishes the same training again. The list does not merge equal
  // identifiers, so two finishes give two entries of 7.
  open();
  EXPECT_EQ(completions(), json::array({7, 7})) << "finished twice offline: kept twice";
  EXPECT_TRUE(reports().empty());

  network(platform::Reachability::kStatusReachableViaWiFi);
  // Clears the offline message, which could otherwise still be showing when the last check expects
  // no text.
  ZRProgressHUD::sharedView()->clearAll();
  // With the network back, the service turns down training 9. Its identifier goes behind the two
  // kept earlier, which stay in the list.
  service->failReportsOf(9, true);
  open({{"id", 9}, {"consumption", 1}, {"time", 0}});
  EXPECT_EQ(completions(), json::array({7, 7, 9}));
  EXPECT_EQ(hudText(), "") << "no message for a refused report";
}

TEST_F(KVTrainingShareControllerTest, TheClipsAreDuckedAndStoppedTwoSecondsAfterTheFirstEnds) {
  open();
  auto& session = audio->session();
  EXPECT_EQ(session.categoryOptions(), platform::audio::kDuckOthers);
  EXPECT_TRUE(session.isActive());
  ASSERT_TRUE(page->queuePlayer);
  EXPECT_EQ(page->queuePlayer->volume(), 1) << "twice the output volume";
  // The length is read from a separate item of the same clip, so the queue being played is left
  // alone.
  const double first = KVTrainingPlayerItemManager::audioItemWithName("恭喜你")->duration();
  // The two steps bracket the stop: 1.9 s after the first clip's end the player is still there,
  // and at 2.1 s it is gone.
  world->advance(first + 1.9);
  EXPECT_TRUE(page->queuePlayer);
  EXPECT_TRUE(session.isActive());
  world->advance(0.2);
  EXPECT_FALSE(page->queuePlayer) << "dropped 2 s after the first clip ended";
  EXPECT_FALSE(session.isActive());
  // All three clips had started by the stop, so the second and third begin within the two seconds
  // after the first.
  EXPECT_EQ(audio->startedItems(), (std::vector<std::string>{clip("恭喜你"), clip("完成训练"), clip("好样的")}));
  EXPECT_EQ(session.calls().back(), "active 0 1");
}

TEST_F(KVTrainingShareControllerTest, ClosingBeforeTheStopEndsTheClipsAndTheSession) {
  open();
  // Closes while the first clip is still playing, so a clip started afterwards would show in the
  // list below.
  world->advance(0.2);
  page->CloseButtonTouch();
  // Runs on after the close, so that a stop or a queued clip still pending would have its chance
  // to act.
  world->advance(5);
  EXPECT_EQ(audio->startedItems(), (std::vector<std::string>{clip("恭喜你")})) << "cut off at the close";
  EXPECT_FALSE(audio->session().isActive());
  const auto calls = audio->session().calls();
  // The close and the delayed stop both end the session, so the count shows that only one of them
  // gave it back.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "active 0 1"), 1) << "given back once";
  // The root is on its own again, with the finish page no longer presented over it.
  EXPECT_FALSE(world->keyWindow()->rootViewController()->presentedViewController());
}

TEST_F(KVTrainingShareControllerTest, ThePictureCarriesTheQRCodeAndLeavesOutTheButtons) {
  open();
  // Frames are taken from the live page and used on both images below. This works because the
  // picture and the page view share the same layout and origin.
  const platform::ui::Rect qr = page->QRCodeImageView.lock()->frame();
  const platform::ui::Rect close = page->cancelButton.lock()->frame();
  auto png = page->kvShareButtonViewContentImageWithImageData();
  ASSERT_TRUE(png);
  // Passing scale 2 lets darkPixels turn the page's points into this picture's pixels. A width of
  // 750 pixels is then 375 points.
  auto picture = platform::graphics::Image::fromPngData(std::string(png->begin(), png->end()), 2);
  ASSERT_TRUE(picture.ok());
  EXPECT_EQ(picture.value().pixelWidth(), 750) << "the screen's size at its scale";
  // Drawn after the picture was made, so it also shows that the page went back to its normal look.
  auto screen = platform::ui::Renderer::imageOfView(*page->pageView.lock());
  ASSERT_TRUE(screen.ok());
  // The same area is measured in both images: many dark pixels in the picture and none on the page
  // mean the code was shown just for the picture.
  EXPECT_GT(darkPixels(picture.value(), qr), 100) << "the QR code is in the picture";
  EXPECT_EQ(darkPixels(screen.value(), qr), 0) << "and not on the page";
  EXPECT_GT(darkPixels(screen.value(), close, true), 0) << "the white cross on the header";
  // Nearly white pixels are counted here, because the cross is light on a darker header.
  EXPECT_EQ(darkPixels(picture.value(), close, true), 0) << "no close button in the picture";
  EXPECT_FALSE(page->shareButtonView.lock()->isHidden()) << "the bar, hidden for the picture, is back";
  EXPECT_FALSE(page->cancelButton.lock()->isHidden()) << "shown again after the picture";
  EXPECT_TRUE(page->QRLabel.lock()->isHidden());
  // The cast picks the protocol part of the page, whose address may differ from that of the whole
  // object under multiple inheritance.
  EXPECT_EQ(page->shareButtonView.lock()->delegate.lock().get(),
            static_cast<KVShareButtonViewContentProtocol*>(page.get()));
  EXPECT_EQ(page->kvShareButtonViewContentImageWithDescription(), "");
}

TEST_F(KVTrainingShareControllerTest, ASharesStateRecordsItsEvent) {
  using platform::analytics::UsageAnalytics;
  // The recorder is started before the states are passed in, so that their events are there to
  // read back.
  UsageAnalytics::shared()->start("test", 0, "test");
  open();
  // Four states go in but two events are expected, so a state can pass without leaving a record.
  // The comparison also fixes the order of the two.
  for (int64_t state : {0, 1, 2, 3}) page->kvShareButtonViewContentSharedStatusWithshareScene(state, 1);
  std::vector<std::string> events;
  for (const auto& record : UsageAnalytics::shared()->events()) events.push_back(record.name);
  EXPECT_EQ(events, (std::vector<std::string>{"TrainingCenterShare", "TrainingCenterShareFalse"}));
}

}  // namespace
}  // namespace trainingscreens

/*
 * Runs the launch campaign logic and the two splash screens against a cloud inside the test
 * process. For the logic, a reachability change or a direct applyFrontPageItems() call feeds in
 * the list, the images are downloaded, and the outcome is read back through modelManager() and the
 * shared image cache. The splash tests skip the list: they insert a campaign straight into the
 * store and step the clock past the two-second mark. Times are taken from the platform clock, so
 * campaign windows and runFor() agree.
 */
#include "shell/KVLaunchLogic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AccountWorld.h"
#include "devcloud/DevCloud.h"
#include "devcloud/FrontPageService.h"
#include "devworld/Development.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/graphics/Image.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/web/WebImageCache.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shell/KVSplashLocalViewController.h"
#include "shell/KVSplashViewController.h"
#include "support/CallRecorder.h"

namespace {

using Ids = std::vector<std::string>;

// Turns each delegate call into one line of text, so a test can compare count, order and id in a
// single vector, for example {"custom"}.
struct Heard : KVLaunchLogicDelegate, tarlin::test::CallRecorder {
  void launchAnalyzingFinishedWithCustomType() override { add("custom"); }
  void launchAnalyzingFinishedWithLocalType(const std::string& id) override { add("local " + id); }
};

class KVLaunchLogicTest : public tarlin::test::AccountWorld {
 protected:
  void SetUp() override {
    AccountWorld::SetUp();
    // Any path under /img/ answers with a small valid PNG, so the addresses made by item()
    // download without a handler per campaign.
    cloud().setPrefixHandler("GET", "/img/", [](const devcloud::Request&) {
      auto image = platform::graphics::Image::blank(2, 2).value();
      image.fill({200, 40, 40, 255});
      return devcloud::Reply{200, {}, image.pngData().value(), "image/png"};
    });
    logic_->delegate = heard_;
  }

  // The image address is derived from the id: item("11", ...) points at <base>/img/11.png, which
  // the handler from SetUp() serves. Start and end are whole seconds.
  base::json item(const std::string& id, int64_t start, int64_t end) const {
    return {{"id", id},
            {"bg_img_url", cloud().baseUrl() + "/img/" + id + ".png"},
            {"start_time", start},
            {"expire_time", end},
            {"extra", true}};
  }
  size_t frontPageRequests() const { return requestsTo(devcloud::FrontPageService::kItemsPath).size(); }

  // Declared before logic_ and therefore destroyed after it, so the fixture's recorder outlives
  // the fixture's hold on the logic that reports to it.
  std::shared_ptr<Heard> heard_ = std::make_shared<Heard>();
  std::shared_ptr<KVLaunchLogic> logic_ = std::make_shared<KVLaunchLogic>();
};

TEST_F(KVLaunchLogicTest, AsksOncePerProcessAndOnlyOnWiFiEvenSignedOut) {
  auto& monitor = platform::Reachability::sharedManager();
  // Mobile data is set before the start; otherwise a status left at Wi-Fi could let the request go
  // out at once and spoil the zero count below.
  monitor.setStatus(platform::Reachability::kStatusReachableViaWWAN);
  logic_->startLaunchAnalyzing();
  EXPECT_EQ(heard_->calls(), std::vector<std::string>{"custom"}) << "told from the store, before any request";
  monitor.setStatus(platform::Reachability::kStatusReachableViaWWAN);
  // A count of zero means something only after pending work has had time to run.
  platform::runFor(1);
  EXPECT_EQ(frontPageRequests(), 0u);
  monitor.setStatus(platform::Reachability::kStatusReachableViaWiFi);
  ASSERT_TRUE(pumpUntil([this] { return frontPageRequests() == 1; }));
  // Leaving Wi-Fi and coming back is the event that would trigger a second request if the logic
  // did not remember the first.
  monitor.setStatus(platform::Reachability::kStatusReachableViaWWAN);
  monitor.setStatus(platform::Reachability::kStatusReachableViaWiFi);
  platform::runFor(2);
  EXPECT_EQ(frontPageRequests(), 1u);
  const auto sent = requestsTo(devcloud::FrontPageService::kItemsPath).front();
  EXPECT_FALSE(sent.header("apptoken")) << "nobody is signed in; no token asked for";
  EXPECT_EQ(sent.param("w"), "750");
  EXPECT_EQ(sent.param("h"), "1334");
}

TEST_F(KVLaunchLogicTest, ACampaignOnTheCloudIsStoredWithItsImage) {
  const int64_t now = static_cast<int64_t>(platform::Clock::current().now().secondsSince1970);
  auto image = platform::graphics::Image::blank(3, 3).value();
  image.fill({10, 160, 90, 255});
  // The window runs from 10 s ago to 600 s ahead, so the campaign is already showable when it
  // arrives.
  development().frontPage().publish("41", now - 10, now + 600, image.pngData().value());
  auto& monitor = platform::Reachability::sharedManager();
  monitor.setStatus(platform::Reachability::kStatusReachableViaWWAN);
  logic_->startLaunchAnalyzing();
  monitor.setStatus(platform::Reachability::kStatusReachableViaWiFi);
  // Waits for the stored id and not for the request, because the image has to arrive between the
  // two.
  ASSERT_TRUE(pumpUntil([this] { return logic_->modelManager().getModelIDsFromPlist() == Ids{"41"}; }));
  auto shown = logic_->modelManager().getLaunchModelToShowFromFile();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->launchID, "41");
  EXPECT_EQ(shown->endTime, now + 600);
  // The cache key is this exact prefix, spelled as it is, followed by the campaign id.
  EXPECT_TRUE(platform::web::WebImageCache::shared().diskImageExistsWithKey("lauchImgKey41"));
}

TEST_F(KVLaunchLogicTest, ScreenSizeIsSentTimesThreeOnlyAt736Points) {
  // Expected values are pixels as text. At 736 points the factor is three: 414 x 736 gives 1242 x
  // 2208. The 4-inch screen of 320 x 568 points is doubled to 640 x 1136.
  const std::pair<platform::ui::DeviceProfile, base::json> cases[] = {
      {platform::ui::DeviceProfile::phone5Point5Inch(), {{"w", "1242"}, {"h", "2208"}}},
      {platform::ui::DeviceProfile::phone4Inch(), {{"w", "640"}, {"h", "1136"}}},
  };
  for (const auto& [profile, expected] : cases) {
    // install() hands back the profile it replaces, and each pass puts it back. The check between
    // is an EXPECT, so a mismatch does not skip the restoring.
    auto previous = platform::ui::DeviceProfile::install(profile);
    EXPECT_EQ(KVLaunchLogic::screenParameters(), expected);
    platform::ui::DeviceProfile::install(previous);
  }
}

TEST_F(KVLaunchLogicTest, NewCampaignsAreStoredWithTheirImagesAndUnnamedOnesDeleted) {
  const int64_t now = static_cast<int64_t>(platform::Clock::current().now().secondsSince1970);
  // Two usable entries are mixed with a bare string and an object whose id is a list. The last two
  // must be passed over without stopping the others, which leaves a store of two.
  logic_->applyFrontPageItems(
      base::json::array({item("11", now, now + 3600), item("12", now - 60, now + 60), "not an item", {{"id", {1}}}}));
  ASSERT_TRUE(pumpUntil([this] { return logic_->modelManager().getModelIDsFromPlist().size() == 2; }));
  EXPECT_TRUE(platform::web::WebImageCache::shared().diskImageExistsWithKey("lauchImgKey11"));
  auto shown = logic_->modelManager().getLaunchModelToShowFromFile();
  ASSERT_TRUE(shown);
  // Both campaigns are running: 11 starts at now, 12 started 60 s earlier.
  EXPECT_EQ(shown->launchID, "11") << "the later start wins";

  // A known campaign keeps what was stored; one the list no longer names goes.
  logic_->applyFrontPageItems(base::json::array({item("11", now + 99, now + 999)}));
  platform::runFor(1);
  EXPECT_EQ(logic_->modelManager().getModelIDsFromPlist(), Ids{"11"});
  // The repeated entry offered now + 99, so a start still equal to now shows that the stored copy
  // was not overwritten.
  EXPECT_EQ(logic_->modelManager().getModelsFromPlist().front().startTime, now);

  // A failed image download stores nothing.
  logic_->applyFrontPageItems(base::json::array({item("11", now, now + 3600), {{"id", 13}, {"bg_img_url", "x"}}}));
  platform::runFor(1);
  EXPECT_EQ(logic_->modelManager().getModelIDsFromPlist(), Ids{"11"});

  // An empty list, null and an empty object each clear the store. A campaign is inserted on every
  // pass, so no pass succeeds merely because the one before had emptied it.
  for (const base::json& empty : {base::json::array(), base::json(), base::json::object()}) {
    logic_->modelManager().insertLaunchModelWithImage({"20", "u", now, now + 10}, "");
    logic_->applyFrontPageItems(empty);
    EXPECT_TRUE(logic_->modelManager().getModelIDsFromPlist().empty()) << empty.dump();
  }
}

TEST_F(KVLaunchLogicTest, TheSplashLaysTheCampaignOverTheWindowForTwoSecondsThenFadesIt) {
  const int64_t now = static_cast<int64_t>(platform::Clock::current().now().secondsSince1970);
  auto image = platform::graphics::Image::blank(4, 4).value();
  image.fill({0, 120, 200, 255});
  // A temporary manager does the insert, so the splash finds the campaign through the common store
  // and not through an object handed to it.
  LaunchModelManager().insertLaunchModelWithImage({"31", "u", now, now + 600}, image.pngData().value());
  auto window = platform::ui::Window::keyWindow();
  ASSERT_NE(window, nullptr);
  const size_t before = window->subviews().size();
  auto splash = std::make_shared<KVSplashViewController>();
  // The controller is kept in a local for the whole test. The view() call that follows loads the
  // splash, and the count taken before it shows that exactly one view was laid over the window.
  auto navigation = platform::ui::NavigationController::withRootViewController(splash);
  (void)splash->view();
  ASSERT_EQ(window->subviews().size(), before + 1);
  auto shown = std::dynamic_pointer_cast<platform::ui::ImageView>(window->subviews().back());
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown->image(), nullptr);
  EXPECT_EQ(shown->image()->pixel(1, 1), (platform::graphics::Rgba{0, 120, 200, 255}));
  platform::runFor(1.9);
  EXPECT_EQ(shown->alpha(), 1) << "still whole before 2 s";
  // At 2.1 s alpha already reads 0 while the view is still in the window: the property takes its
  // end value when the fade begins. Removal comes with the end of the animation, checked at 3.1 s.
  platform::runFor(0.2);
  EXPECT_EQ(shown->alpha(), 0) << "fading from 2 s";
  EXPECT_NE(shown->superview(), nullptr);
  platform::runFor(1);
  EXPECT_EQ(shown->superview(), nullptr) << "removed once the fade finished";
}

TEST_F(KVLaunchLogicTest, TheLocalSplashShowsTheCampaignForTwoSecondsThenLeavesWithItsView) {
  const int64_t now = static_cast<int64_t>(platform::Clock::current().now().secondsSince1970);
  auto image = platform::graphics::Image::blank(4, 4).value();
  image.fill({30, 200, 60, 255});
  LaunchModelManager().insertLaunchModelWithImage({"32", "u", now, now + 600}, image.pngData().value());
  struct Case {
    const char* id;
    bool hasImage;
  };
  // Campaign 32 is in the store and 33 is not. The second case still gets an image view, only
  // without an image, and must leave on the same timetable.
  for (const Case& c : {Case{"32", true}, Case{"33", false}}) {
    auto window = platform::ui::Window::keyWindow();
    ASSERT_NE(window, nullptr);
    auto local = std::make_shared<KVSplashLocalViewController>();
    // The id is set before view() is first called, so it is known by the time the image is looked
    // up.
    local->lauchID = c.id;
    window->addSubview(local->view());
    auto shown = local->bgImgView();
    ASSERT_NE(shown, nullptr) << c.id;
    EXPECT_EQ(shown->superview(), local->view()) << c.id;
    EXPECT_EQ(shown->frame(), local->view()->bounds()) << c.id;
    // Fatal on a mismatch, because the pixel check below dereferences the image.
    ASSERT_EQ(shown->image() != nullptr, c.hasImage) << c.id;
    if (c.hasImage) EXPECT_EQ(shown->image()->pixel(2, 2), (platform::graphics::Rgba{30, 200, 60, 255}));
    platform::runFor(1.9);
    EXPECT_EQ(shown->alpha(), 1) << c.id;
    platform::runFor(0.2);
    EXPECT_EQ(shown->alpha(), 0) << c.id << ": fading from 2 s";
    EXPECT_NE(local->view()->superview(), nullptr) << c.id;
    platform::runFor(1);
    // The local pointer keeps the image view alive, so its superview can still be read after the
    // controller has let go of it.
    EXPECT_EQ(shown->superview(), nullptr) << c.id;
    EXPECT_EQ(local->bgImgView(), nullptr) << c.id << ": released";
    EXPECT_EQ(local->view()->superview(), nullptr) << c.id << ": the screen's view left the window too";
  }
}

}  // namespace

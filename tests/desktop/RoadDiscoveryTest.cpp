// The discovery road: the campaigns and the running campaign's page, the
// points mall's entry page, the training centre, a workout played to its
// finish page in landscape, and one left half-way through the quit
// confirmation. The workout's minutes pass on the application's clock,
// skipped ahead a second at a time, not waited for.
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

#include "Road.h"
#include "devcloud/Illustration.h"
#include "platform/graphics/Image.h"

namespace desktoptest {
namespace {

// The development cloud's catalogue: its campaign, the first training the
// centre lists and the shortest, played here (two movements).
constexpr const char* kCampaignName = "Spring 10 km challenge";
constexpr const char* kCampaignMembers = "已有 1280 人参加";
constexpr const char* kCampaignHeading = "春季10公里挑战";
constexpr const char* kCampaignSection = "参加方法";
struct Training {
  const char* name;
  const char* kilocalories;
  const char* minutes;
  const char* participants;
  int movements;
};
constexpr Training kFirst{kFirstTraining, "120", "7", "8654 人正在参与", 9};
constexpr Training kShortest{"肩背舒展", "35", "2", "6543 人正在参与", 2};
// The mall's first item on the cloud's entry page.
constexpr const char* kMallItem = "运动腕带";

// The cloud's movies carry no frames to decode, only their movement's
// picture as their cover (drawn from the movement's thumbnail, at the
// movie's size): the first movement of the shortest training is action 10.
constexpr const char* kFirstMovementPicture = "thumb10.png";
constexpr int kMovieWidth = 640, kMovieHeight = 360;

// The share of a grid of points of the frame whose colour is the picture's
// there, as the player fills the landscape screen with it (aspect fill,
// centred). Overlays (the name, the ring, the bar) take some points.
double shareShowing(const platform::graphics::Image& frame, const platform::graphics::Image& picture) {
  const double scale =
      std::max(double(frame.pixelWidth()) / picture.pixelWidth(), double(frame.pixelHeight()) / picture.pixelHeight());
  const double left = (frame.pixelWidth() - picture.pixelWidth() * scale) / 2;
  const double top = (frame.pixelHeight() - picture.pixelHeight() * scale) / 2;
  int matching = 0, points = 0;
  for (int row = 1; row < 10; ++row) {
    for (int column = 1; column < 16; ++column) {
      const int x = frame.pixelWidth() * column / 16, y = frame.pixelHeight() * row / 10;
      const int px = std::clamp(int((x - left) / scale), 0, picture.pixelWidth() - 1);
      const int py = std::clamp(int((y - top) / scale), 0, picture.pixelHeight() - 1);
      const auto shown = frame.pixel(x, y), drawn = picture.pixel(px, py);
      const auto near = [](int a, int b) { return std::abs(a - b) <= 16; };
      ++points;
      if (near(shown.r, drawn.r) && near(shown.g, drawn.g) && near(shown.b, drawn.b)) ++matching;
    }
  }
  return double(matching) / points;
}

// The cloud's energy from the control's "cloud energy 35 claimable ...".
long cloudTotal(const std::string& answer) {
  std::istringstream words(answer);
  std::string cloud, energy;
  long total = -1;
  words >> cloud >> energy >> total;
  return cloud == "cloud" && energy == "energy" ? total : -1;
}

TEST_F(Road, Discovery) {
  ASSERT_TRUE(begin());
  ASSERT_TRUE(showsScreen(app(), "KVStatusViewController", "状态"));
  window().click(kPointsWide * 5.0 / 6, kPointsHigh - kTabBarPoints / 2.0);
  ASSERT_TRUE(showsScreen(app(), "KVDiscoveryViewController", "开启我的训练"));
  EXPECT_TRUE(showsText(kCampaignName)) << "the campaigns' row names the running campaign" << textsShown();
  look("the discovery tab");

  // The campaigns: the cloud's campaign running, its page from the cloud.
  ASSERT_TRUE(walk({{"活动", "KVDiscoveryActivityViewController", kCampaignMembers}}));
  EXPECT_FALSE(waitForView("已结束", 0)) << "the campaign runs" << textsShown();
  look("the campaigns");
  ASSERT_TRUE(walk({{"activity.cell.image", "KVDiscoveryServiceWebViewController", kCampaignHeading}}));
  EXPECT_TRUE(waitForView(kCampaignSection, 0)) << "the page's content";
  EXPECT_TRUE(showsText(kCampaignName, 0)) << "the campaign's name as the title" << textsShown();
  look("the campaign's page");
  ASSERT_TRUE(walk({{"service.web.back", "KVDiscoveryActivityViewController", kCampaignMembers},
                    {"activity.back", "KVDiscoveryViewController", "开启我的训练"}}));

  // The points mall's entry page, with the user's energy on the cloud.
  const long total = cloudTotal(ask("cloud energy"));
  ASSERT_GE(total, 0) << ask("cloud energy");
  ASSERT_TRUE(walk({{"福利", "CreditWebViewController", "我的积分"}}));
  EXPECT_TRUE(showsText("积分商城", 0)) << textsShown();
  EXPECT_TRUE(waitForView(kMallItem, 0)) << "the mall's items";
  EXPECT_TRUE(waitForView(std::to_string(total), 0)) << "the user's " << total << " on the page";
  look("the points mall");
  ASSERT_TRUE(walk({{"返回", "KVDiscoveryViewController", "开启我的训练"}}));

  // The training centre: the cloud's trainings with their figures, the
  // shortest further down the list.
  ASSERT_TRUE(walk({{"开启我的训练", "KVTrainingCenterViewController", kFirst.name}}));
  auto showsFigures = [this](const Training& training) {
    for (const std::string figure :
         {std::string(training.minutes) + " 分钟", std::string(training.kilocalories) + " 大卡",
          std::string(training.participants)}) {
      EXPECT_TRUE(showsText(figure, 0)) << training.name << ": " << figure << textsShown();
    }
  };
  showsFigures(kFirst);
  look("the training centre");
  ASSERT_TRUE(bringUp(kShortest.name)) << textsShown();
  showsFigures(kShortest);

  // The workout played to its end in landscape: the finish page, turned
  // back to portrait, with the training's figures.
  ASSERT_TRUE(openWorkout(app(), window(), kShortest.name));
  look("the workout player");
  // Where a movie has no frame to show, the video area shows the movement's
  // picture, not black.
  const Frame playing = checkWindowShowsTheFrame(app(), window());
  ASSERT_TRUE(playing);
  auto picture =
      platform::graphics::Image::fromPngData(devcloud::illustration(kFirstMovementPicture, kMovieWidth, kMovieHeight));
  ASSERT_TRUE(picture.ok());
  EXPECT_GT(shareShowing(*playing, *picture), 0.6) << "the first movement's picture fills the video area";
  keep("workout");
  const std::string last = std::to_string(kShortest.movements) + "/" + std::to_string(kShortest.movements);
  ASSERT_TRUE(skipUntil([&] { return waitForView(last, 0).has_value(); }, 600)) << "the last movement" << textsShown();
  EXPECT_EQ(window().width(), kPointsHigh * 2) << "still landscape";
  ASSERT_TRUE(skipUntil([&] { return shownController(app()) == "KVTrainingShareController"; }, 300))
      << "the finish page" << textsShown();
  ASSERT_TRUE(window().waitForSize(kPointsWide * 2, kPointsHigh * 2, kStepSeconds)) << "the window turned back";
  ASSERT_TRUE(showsScreen(app(), "KVTrainingShareController", "恭喜你完成训练"));
  const auto shown = texts();
  auto figureAbove = [&shown](const std::string& label) {
    for (size_t i = 1; i < shown.size(); ++i) {
      if (shown[i] == label) return shown[i - 1];
    }
    return "(no " + label + ")";
  };
  EXPECT_TRUE(showsText(kShortest.name, 0)) << textsShown();
  EXPECT_EQ(figureAbove("消耗（千卡）"), kShortest.kilocalories);
  EXPECT_EQ(figureAbove("动作（个）"), std::to_string(kShortest.movements));
  EXPECT_EQ(figureAbove("时长（分钟）"), kShortest.minutes);
  look("the finish page");
  ASSERT_TRUE(walk({{"share.cancel", "KVTrainingCenterViewController", "训练中心"}}));

  // Again, left half-way (where the player says so, at the second of two
  // movements) through the quit confirmation: back on the training's page,
  // in portrait.
  ASSERT_TRUE(bringUp(kShortest.name)) << textsShown();
  ASSERT_TRUE(openWorkout(app(), window(), kShortest.name));
  const std::string halfWay = "2/" + std::to_string(kShortest.movements);
  ASSERT_TRUE(skipUntil([&] { return waitForView(halfWay, 0).has_value(); }, 300)) << halfWay << textsShown();
  ASSERT_TRUE(quitWorkout(app(), window()));
  look("the training's page after the quit");

  // The training card tells the finished workout, not the one left.
  ASSERT_TRUE(walk({{"trainingDetail.back", "KVTrainingCenterViewController", "训练中心"},
                    {"trainingCenter.back", "KVDiscoveryViewController", std::string("上一次 ") + kShortest.name}}));
  EXPECT_TRUE(showsText(std::string("你已累计消耗 ") + kShortest.kilocalories + " 千卡", 0)) << textsShown();
  tapHomeTab();
  ASSERT_TRUE(showsScreen(app(), "KVStatusViewController", "状态"));
  end();
}

}  // namespace
}  // namespace desktoptest

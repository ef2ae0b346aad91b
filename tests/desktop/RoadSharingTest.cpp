// The sharing road: the day page's card shared to WeChat Moments, then the
// world's run shared twice, from its detail's share sheet and as a
// watermark photo (the camera's still under the run's figures), each share
// reaching the simulated WeChat app, which posts it and answers; the picture
// it took is read back from it.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Road.h"
#include "platform/graphics/Image.h"

namespace desktoptest {
namespace {

constexpr const char* kPosted = "tarlin app: WeChat posted the share to Moments, the application took the answer";

// Whether the picture at `path` is a picture, not one flat colour; a failure says why.
bool variedPicture(const std::filesystem::path& path) {
  auto picture = platform::graphics::Image::readFile(path.string());
  if (!picture.ok()) {
    ADD_FAILURE() << path << ": " << picture.error().message;
    return false;
  }
  const auto& image = picture.value();
  const auto first = image.pixel(0, 0);
  for (int y = 0; y < image.pixelHeight(); y += 7) {
    for (int x = 0; x < image.pixelWidth(); x += 7) {
      if (!(image.pixel(x, y) == first)) return true;
    }
  }
  ADD_FAILURE() << path << ": a picture of one colour";
  return false;
}

TEST_F(Road, Sharing) {
  // WeChat's answer to the newest share, and the picture it took, kept as
  // `name`.png in the test's folder: its size ("750x1334"), empty when none.
  const auto posted = [&] {
    if (app().waitFor(kPosted, kStepSeconds)) return true;
    ADD_FAILURE() << "WeChat did not post the share" << app().recentLines();
    return false;
  };
  const auto sharedPicture = [&](const std::string& name) -> std::string {
    const std::filesystem::path path = folder / (name + ".png");
    app().send("shared picture " + path.string());
    const std::string answer = app().waitFor("shared picture ", kStepSeconds).value_or("(no answer)");
    char scene[16] = {};
    int width = 0, height = 0;
    if (std::sscanf(answer.c_str(), "shared picture %15s %dx%d", scene, &width, &height) != 3 ||
        std::string(scene) != "Moments") {
      ADD_FAILURE() << name << ": " << answer;
      return {};
    }
    if (!variedPicture(path)) return {};
    return std::to_string(width) + "x" + std::to_string(height);
  };
  ASSERT_TRUE(begin());
  ASSERT_TRUE(showsScreen(app(), "KVStatusViewController", "status.circleButton"));

  // The day page's share card, and its Moments button.
  ASSERT_TRUE(walk({{"status.circleButton", "KVDayDetailVC", "shareButton"},
                    {"shareButton", "KVDayShareViewController", "WXFriendShareButton"}}));
  look("the day's share card");
  ASSERT_TRUE(tapOn(app(), window(), "WXFriendShareButton"));
  ASSERT_TRUE(posted());
  EXPECT_FALSE(waitForView("请先安装微信", 0)) << "WeChat is on the phone";
  EXPECT_FALSE(sharedPicture("shared-day").empty());
  ASSERT_TRUE(walk({{"closeButton", "KVDayDetailVC", "shareButton"},
                    {"backButton", "KVStatusViewController", "status.circleButton"}}));

  // The world's run, from the history.
  window().click(kPointsWide / 2.0, kPointsHigh - kTabBarPoints / 2.0);
  ASSERT_TRUE(walk({{"", "KVRunHomeViewController", "run.home.history"},
                    {"run.home.history", "KVRunHistoryViewController", "跑步历史"},
                    {"跑步", "KVRunDetailBasicViewController", "run.detail.share"}}));

  // Its detail's share sheet, to Moments.
  ASSERT_TRUE(tapOn(app(), window(), "run.detail.share"));
  ASSERT_TRUE(waitForView("朋友圈")) << "the share sheet" << textsShown();
  look("the run's share sheet", true);
  ASSERT_TRUE(tapOn(app(), window(), "朋友圈"));
  ASSERT_TRUE(posted());
  EXPECT_FALSE(sharedPicture("shared-run").empty());
  ASSERT_TRUE(waitForController("KVRunDetailBasicViewController")) << textsShown();

  // The watermark photo: the camera's still, the watermark over it, shared.
  ASSERT_TRUE(tapOn(app(), window(), "run.detail.camera"));
  ASSERT_TRUE(waitForController("KVRunCameraViewController")) << app().recentLines();
  ASSERT_TRUE(showsScreen(app(), "KVRunCameraViewController", "run.camera.takePhoto"));
  look("the camera");
  ASSERT_TRUE(tapOn(app(), window(), "run.camera.takePhoto"));
  ASSERT_TRUE(waitForController("KVMakeWatermarkViewController")) << app().recentLines();
  ASSERT_TRUE(showsScreen(app(), "KVMakeWatermarkViewController", "run.watermark.finish"));
  look("the watermark editor");
  // The watermark carries the world's run: its pace, time and distance.
  int metres = 0, seconds = 0, paceMinutes = 0, paceSeconds = 0;
  const std::string run = storyLine("Run recorded");
  ASSERT_EQ(std::sscanf(run.c_str() + run.find("): ") + 3, "%d m in %d s, %d:%d /km", &metres, &seconds, &paceMinutes,
                        &paceSeconds),
            4)
      << run;
  char pace[16], time[16], distance[16];
  std::snprintf(pace, sizeof pace, "%02d'%02d\"", paceMinutes, paceSeconds);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  std::snprintf(distance, sizeof distance, "%d.%02d", metres / 1000, metres % 1000 / 10);
  for (const char* figure : {pace, time, distance}) EXPECT_TRUE(showsText(figure, 0)) << figure << textsShown();
  ASSERT_TRUE(walk({{"run.watermark.finish", "KVWatermarkShareViewController", "run.watermarkShare.photo"}}));
  look("the watermark share page");
  ASSERT_TRUE(tapOn(app(), window(), "run.watermarkShare.button.9111031"));
  ASSERT_TRUE(posted());
  const std::string watermarked = sharedPicture("shared-watermark");
  EXPECT_FALSE(watermarked.empty());
  ASSERT_TRUE(walk({{"run.watermarkShare.back", "KVRunDetailBasicViewController", "run.detail.camera"}}));
  end();
}

}  // namespace
}  // namespace desktoptest

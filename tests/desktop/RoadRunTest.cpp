// The run road: the run tab, a run started with its countdown, paused,
// resumed and stopped; its detail; the history with its totals, the run the
// development world recorded among them; the new run deleted from the
// history by a swipe, and the totals back to the world's run.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Road.h"

namespace desktoptest {
namespace {

// The world's recorded run as its story tells it: "Run recorded (...): 5006
// m in 1680 s, 5:35 /km, 297 kcal".
struct WorldRun {
  int metres = 0, seconds = 0, paceMinutes = 0, paceSeconds = 0, kilocalories = 0;
};
std::optional<WorldRun> worldRun(const std::string& line) {
  WorldRun run;
  const size_t colon = line.find("): ");
  if (colon == std::string::npos ||
      std::sscanf(line.c_str() + colon + 3, "%d m in %d s, %d:%d /km, %d kcal", &run.metres, &run.seconds,
                  &run.paceMinutes, &run.paceSeconds, &run.kilocalories) != 5) {
    return std::nullopt;
  }
  return run;
}

// Kilometres as the run pages show them: two decimals, cut, not rounded.
std::string kilometres(int metres) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%02d", metres / 1000, metres % 1000 / 10);
  return text;
}

std::string clock(int seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

// The run's time as the running and detail pages show it ("00:00:20"): the
// last such text shown; empty when none is.
std::string runTime(const std::vector<std::string>& texts) {
  std::string time;
  for (const std::string& text : texts) {
    if (text.size() == 8 && text.rfind("00:", 0) == 0 && text[5] == ':') time = text;
  }
  return time;
}

// The text shown just before `label` (a figure above its caption).
std::string figureOf(const std::vector<std::string>& texts, const std::string& label) {
  for (size_t i = 1; i < texts.size(); ++i) {
    if (texts[i] == label) return texts[i - 1];
  }
  return "(no " + label + ")";
}

TEST_F(Road, Run) {
  ASSERT_TRUE(begin());
  const auto recorded = worldRun(storyLine("Run recorded"));
  ASSERT_TRUE(recorded) << "the world's story tells its run: " << storyLine("Run recorded");
  ASSERT_TRUE(showsScreen(app(), "KVStatusViewController", "状态"));

  // The run tab: the history holds the world's run, its totals that run's.
  window().click(kPointsWide / 2.0, kPointsHigh - kTabBarPoints / 2.0);
  ASSERT_TRUE(walk({{"", "KVRunHomeViewController", "run.home.start"}}));
  // The run page blurs the home screen under it: none of its texts is read.
  EXPECT_FALSE(showsText("今日步数", 0)) << "the home screen's, under the run page" << textsShown();
  ASSERT_TRUE(walk({{"run.home.history", "KVRunHistoryViewController", "跑步历史"}}));
  char pace[16];
  std::snprintf(pace, sizeof pace, "%02d'%02d\"", recorded->paceMinutes, recorded->paceSeconds);
  for (const std::string& figure : {clock(recorded->seconds), std::string(pace)}) {
    EXPECT_TRUE(showsText(figure, 0)) << "the world's run: " << figure << textsShown();
  }
  auto shown = texts();
  EXPECT_EQ(figureOf(shown, "总距离(公里)"), kilometres(recorded->metres));
  EXPECT_EQ(figureOf(shown, "跑步次数"), "1");
  EXPECT_EQ(figureOf(shown, "消耗(千卡)"), std::to_string(recorded->kilocalories));
  look("the run history");

  // A run: the countdown, then the running screen counting, the phone
  // carried north at 3 m/s for 25 s (then standing, so that the pages settle).
  ASSERT_EQ(ask("location run 25"), "location run 25 s");
  ASSERT_TRUE(tapOn(app(), window(), "返回"));
  ASSERT_TRUE(showsScreen(app(), "KVRunHomeViewController", "run.home.start"));
  ASSERT_TRUE(tapOn(app(), window(), "run.home.start"));
  EXPECT_TRUE(waitForView("run.countdown.number", 5)) << "the countdown" << app().recentLines();
  ASSERT_TRUE(waitForController("KVRunningViewController"));
  // Past the 10 m a run needs to be kept.
  const auto counting = Clock::now() + std::chrono::duration<double>(kStepSeconds);
  while (std::atof(figureOf(texts(), "公里").c_str()) < 0.02 && Clock::now() < counting) ::usleep(250 * 1000);
  ASSERT_GE(std::atof(figureOf(texts(), "公里").c_str()), 0.02) << "the distance counts" << textsShown();
  ASSERT_GE(runTime(texts()), "00:00:02") << "the time counts" << textsShown();
  ASSERT_TRUE(clickOnce("run.info.pause"));
  ASSERT_TRUE(waitForView("run.ring.continue")) << "paused";
  const std::string pausedAt = runTime(texts());
  ASSERT_FALSE(pausedAt.empty()) << textsShown();
  ::usleep(2500 * 1000);  // the paused time stands still
  EXPECT_TRUE(showsText(pausedAt, 0)) << "still " << pausedAt << textsShown();
  ASSERT_TRUE(clickOnce("run.ring.continue"));
  ASSERT_TRUE(waitForView("run.info.pause")) << "running again";
  ASSERT_TRUE(waitUntilGone(pausedAt, 10)) << "the time counts again";
  ASSERT_TRUE(clickOnce("run.info.pause"));
  ASSERT_TRUE(waitForView("run.ring.continue")) << "paused again";
  // Once the ring has opened.
  ASSERT_TRUE(tapOn(app(), window(), "run.ring.finish"));
  ASSERT_TRUE(waitForView("结束本次跑步？", 10)) << textsShown();
  ASSERT_TRUE(clickOnce("结束"));

  // Its detail: the time it ran, a distance and a pace.
  ASSERT_TRUE(waitForController("KVRunDetailBasicViewController")) << app().recentLines();
  ASSERT_TRUE(showsScreen(app(), "KVRunDetailBasicViewController", "平均配速(/公里)"));
  const std::string ranFor = runTime(texts());
  EXPECT_GT(ranFor, pausedAt) << "the run's time, past the pause" << textsShown();
  double ranKilometres = 0;
  for (const std::string& text : texts()) {
    if (text.size() > 6 && text.compare(text.size() - 6, 6, "公里") == 0) ranKilometres = std::atof(text.c_str());
  }
  EXPECT_GE(ranKilometres, 0.02) << "the distance it ran" << textsShown();
  // The map's location dot pulses for ever: no frame stays.
  look("the run's detail", true);

  // The history: two runs, the new one first, the totals of both.
  ASSERT_TRUE(tapOn(app(), window(), "run.detail.back"));
  ASSERT_TRUE(walk({{"", "KVRunHomeViewController", "run.home.start"}}));
  // The run page blurs the home screen under it: none of its texts is read.
  EXPECT_FALSE(showsText("今日步数", 0)) << "the home screen's, under the run page" << textsShown();
  ASSERT_TRUE(walk({{"run.home.history", "KVRunHistoryViewController", "跑步历史"}}));
  EXPECT_EQ(figureOf(texts(), "跑步次数"), "2") << "two runs";
  EXPECT_NEAR(std::atof(figureOf(texts(), "总距离(公里)").c_str()), recorded->metres / 1000.0 + ranKilometres, 0.011)
      << "the total of both runs";
  auto newRun = waitForView(ranFor, 0);
  auto worldsRun = waitForView(clock(recorded->seconds), 0);
  ASSERT_TRUE(newRun && worldsRun);
  EXPECT_LT(newRun->second, worldsRun->second) << "the newest first";

  // Deleted by a swipe across its row, the button it uncovers and the
  // confirmation: the totals are the world's run again.
  window().drag(300, newRun->second, 100, newRun->second);
  ASSERT_TRUE(clickOnce("run.history.deleteBin"));
  ASSERT_TRUE(waitForView("删除这次跑步？云端记录也会删除。")) << app().recentLines();
  ASSERT_TRUE(clickOnce("删除"));
  ASSERT_TRUE(waitUntilGone(ranFor)) << "the run is gone" << textsShown();
  ASSERT_TRUE(showsScreen(app(), "KVRunHistoryViewController", "跑步历史"));
  shown = texts();
  EXPECT_EQ(figureOf(shown, "跑步次数"), "1");
  EXPECT_EQ(figureOf(shown, "总距离(公里)"), kilometres(recorded->metres));
  EXPECT_EQ(figureOf(shown, "消耗(千卡)"), std::to_string(recorded->kilocalories));
  EXPECT_TRUE(showsText(kilometres(recorded->metres) + "公里", 0)) << "the month's distance" << textsShown();
  ASSERT_TRUE(walk({{"run.history.back", "KVRunHomeViewController", "run.home.close"},
                    {"run.home.close", "KVStatusViewController", "状态"}}));
  end();
}

}  // namespace
}  // namespace desktoptest

// `tarlin app --control` as a person uses it, one screen's behaviour at a
// time; most tests share one signed-in application.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppDriver.h"

#include <X11/keysym.h>

namespace {

using namespace desktoptest;

class AppWindowTest : public AppDriverTest {
 protected:
  // `tarlin app` signed in on the development week world, started once for
  // the tests that use it, on its own X server, its standard error in the
  // suite's folder.
  struct SignedIn {
    XServer x;
    std::optional<Child> app;
    std::optional<AppWindow> window;
    std::filesystem::path folder;
  };
  static SignedIn* signedInApp() {
    if (signedIn_) return signedIn_->window ? signedIn_.get() : nullptr;
    signedIn_ = std::make_unique<SignedIn>();
    SignedIn& s = *signedIn_;
    s.folder =
        std::filesystem::temp_directory_path() / ("tarlin-app-test-" + std::to_string(::getpid()) + "-signed-in");
    std::filesystem::create_directories(s.folder);
    if (!s.x.start()) {
      ADD_FAILURE() << "Xvfb did not start";
      return nullptr;
    }
    s.app.emplace(Child::spawn({TARLIN_EXECUTABLE, "app", "--control"}, appEnvironment(s.x.name()),
                               (s.folder / "errors.log").string()));
    if (s.app->pid <= 0 || !s.app->waitFor("tarlin app: signed in", kStartSeconds)) {
      ADD_FAILURE() << "the application did not sign in" << s.app->recentLines();
      return nullptr;
    }
    s.window.emplace(s.x.display());
    if (!s.window->find()) {
      ADD_FAILURE() << "no window named tarlin";
      s.window.reset();
      return nullptr;
    }
    return &s;
  }
  // Closing the window ends the application.
  static void closeSignedInApp() {
    if (!signedIn_) return;
    if (signedIn_->app && signedIn_->app->pid > 0) {
      Child& app = *signedIn_->app;
      ::kill(app.pid, SIGINT);
      EXPECT_TRUE(app.waitFor("tarlin app: closed", kStepSeconds)) << app.recentLines();
      EXPECT_EQ(app.finish(kStepSeconds), 0);
    }
    const bool keep = ::testing::Test::HasFailure() || ::testing::UnitTest::GetInstance()->failed_test_count() > 0;
    if (keep) std::printf("the signed-in application's standard error is in %s\n", signedIn_->folder.c_str());
    const std::filesystem::path folder = signedIn_->folder;
    signedIn_.reset();
    std::error_code ignored;
    if (!keep) std::filesystem::remove_all(folder, ignored);
  }
  static void TearDownTestSuite() { closeSignedInApp(); }

  // The home tab's strip as the signed-in run showed it, for the first start.
  static inline std::vector<platform::graphics::Rgba> homeTabBar;
  static inline std::unique_ptr<SignedIn> signedIn_;
};

TEST_F(AppWindowTest, WithoutADisplayItSaysSoAndStartsNothing) {
  const std::string saved = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
  Child app = startApp("", {});
  if (!saved.empty()) ::setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_FALSE(app.waitFor("tarlin app: starting", 30)) << "nothing starts";
  EXPECT_EQ(app.finish(30), 1);
  EXPECT_EQ(errors(), "tarlin app: no display: DISPLAY is not set\n");

  XServer x;
  ASSERT_TRUE(x.start());
  Child wrong = startApp(x.name(), {"--profile", "6in"});
  EXPECT_EQ(wrong.finish(30), 2);
  EXPECT_EQ(errors(), "tarlin app: unknown profile \"6in\" (4in, 4.7in, 5.5in)\n");
}

TEST_F(AppWindowTest, ClicksOnTheTabBarShowTheDiscoveryAndHomeTabsPixelForPixel) {
  SignedIn* signedIn = signedInApp();
  ASSERT_TRUE(signedIn);
  Child& app = *signedIn->app;
  AppWindow& window = *signedIn->window;
  ASSERT_EQ(window.width(), kPointsWide * 2);
  ASSERT_EQ(window.height(), kPointsHigh * 2);

  const Frame home = checkWindowShowsTheFrame(app, window);
  // Home, the run button, discovery: the discovery tab is the last third.
  window.click(kPointsWide * 5.0 / 6, kPointsHigh - kTabBarPoints / 2.0);
  const Frame discovery = checkWindowShowsTheFrame(app, window);
  EXPECT_TRUE(tabBar(discovery) != tabBar(home)) << "the discovery tab is selected";
  window.click(kPointsWide / 6.0, kPointsHigh - kTabBarPoints / 2.0);
  const Frame homeAgain = checkWindowShowsTheFrame(app, window);
  EXPECT_TRUE(tabBar(homeAgain) == tabBar(home)) << "the home tab is selected again";
  homeTabBar = tabBar(home);
}

// A signed-in user's walk over the main pages and back, each page checked
// by the controller in front and a text it shows: the day page from the
// home header (today, then the day before by a swipe), the week; the
// energy missions from their timeline row; the run history, a run.
TEST_F(AppWindowTest, ASignedInWalkOverTheDayWeekEnergyAndRunPagesComesBackHome) {
  SignedIn* signedIn = signedInApp();
  ASSERT_TRUE(signedIn);
  Child& app = *signedIn->app;
  AppWindow& window = *signedIn->window;
  // A page as it looks, for a person to see when the walk fails (or in
  // TARLIN_KEEP_RENDERINGS, as the screen tests keep theirs).
  const char* kept = std::getenv("TARLIN_KEEP_RENDERINGS");
  const std::filesystem::path pages = kept != nullptr && *kept != 0 ? std::filesystem::path(kept) : folder;
  auto keep = [&](const std::string& name) {
    app.send("png " + (pages / ("walk-" + name + ".png")).string());
    EXPECT_TRUE(app.waitFor("png ", kStepSeconds));
  };
  // The day page's title: "12月19日" for a day `back` days before today.
  auto dayTitle = [](int back) {
    const std::time_t now = std::time(nullptr) - std::time_t{back} * 24 * 3600;
    std::tm local{};
    ::localtime_r(&now, &local);
    return std::to_string(local.tm_mon + 1) + "月" + std::to_string(local.tm_mday) + "日";
  };
  // A tap on a view by name (or none), then the page it leads to, kept as
  // a picture when named.
  struct Step {
    std::string tap, controller, visible, picture;
  };
  auto walk = [&](const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      if (!step.tap.empty() && !tapOn(app, window, step.tap)) return false;
      ::testing::AssertionResult shows = showsScreen(app, step.controller, step.visible);
      EXPECT_TRUE(shows) << "after a tap on \"" << step.tap << "\"";
      if (!shows) return false;
      if (!step.picture.empty()) keep(step.picture);
    }
    return true;
  };
  ASSERT_TRUE(walk({{"", "KVStatusViewController", "状态", "home"},
                    {"status.circleButton", "KVDayDetailVC", dayTitle(0), "today"}}));
  // A finger across the page from the left shows the day before.
  window.drag(40, 520, 335, 520);
  // The week's back goes to the root of the stack: home. The run's mission,
  // done by the world's 5 km, opens the missions; the timeline is pushed up
  // first, as the row may lie under the tab bar behind the other mission's.
  ASSERT_TRUE(walk({{"", "KVDayDetailVC", dayTitle(1), "yesterday"},
                    {"weekButton", "KVWeekDetailVC", "dayButton", "week"},
                    {"backButton", "KVStatusViewController", "状态", ""}}));
  window.drag(kPointsWide / 2.0, 560, kPointsWide / 2.0, 360);
  ASSERT_TRUE(walk({{"完成 勇往直前 任务，可获得5能量", "KVEnergyMissionViewController", "我的能量", "missions"},
                    {"energy.mission.back", "KVStatusViewController", "状态", ""}}));
  window.drag(kPointsWide / 2.0, 360, kPointsWide / 2.0, 560);  // the header back for the tests after
  // The run button, the history, the run the world recorded.
  window.click(kPointsWide / 2.0, kPointsHigh - kTabBarPoints / 2.0);
  ASSERT_TRUE(walk({{"", "KVRunHomeViewController", "run.home.history", ""},
                    {"run.home.history", "KVRunHistoryViewController", "跑步历史", "history"},
                    {"跑步", "KVRunDetailBasicViewController", "平均配速(/公里)", "run"},
                    {"run.detail.back", "KVRunHistoryViewController", "跑步历史", ""},
                    {"run.history.back", "KVRunHomeViewController", "run.home.close", ""},
                    {"run.home.close", "KVStatusViewController", "状态", ""}}));
  const Frame home = checkWindowShowsTheFrame(app, window);
  if (!homeTabBar.empty()) EXPECT_TRUE(tabBar(home) == homeTabBar) << "the tab bar, home selected";
}

// The day page shared to WeChat Moments, as a person does it: the share
// card's Moments button goes to the WeChat app on the phone, which posts the
// card and opens the application again with its answer; no please-install
// notice, and the card is still in front.
TEST_F(AppWindowTest, TheDayPageSharedToWeChatMomentsComesBackFromWeChatWithItsSuccess) {
  SignedIn* signedIn = signedInApp();
  ASSERT_TRUE(signedIn);
  Child& app = *signedIn->app;
  AppWindow& window = *signedIn->window;
  ASSERT_TRUE(tapOn(app, window, "status.circleButton"));
  ASSERT_TRUE(showsScreen(app, "KVDayDetailVC", "shareButton"));
  ASSERT_TRUE(tapOn(app, window, "shareButton"));
  ASSERT_TRUE(showsScreen(app, "KVDayShareViewController", "WXFriendShareButton"));
  ASSERT_TRUE(tapOn(app, window, "WXFriendShareButton"));
  EXPECT_TRUE(
      app.waitFor("tarlin app: WeChat posted the share to Moments, the application took the answer", kStepSeconds))
      << app.recentLines();
  EXPECT_FALSE(whereIs(app, "请先安装微信", 0)) << "WeChat is on the phone";
  EXPECT_TRUE(showsScreen(app, "KVDayShareViewController", "WXFriendShareButton"));
  ASSERT_TRUE(tapOn(app, window, "closeButton"));
  ASSERT_TRUE(tapOn(app, window, "backButton"));
  EXPECT_TRUE(showsScreen(app, "KVStatusViewController", "状态"));
}

// Without the social platforms' apps, a share button says which app to install.
TEST_F(AppWindowTest, WithoutTheSocialAppsTheDayPageAsksForWeChat) {
  XServer x;
  ASSERT_TRUE(x.start()) << "Xvfb did not start";
  Child app = startApp(x.name(), {"--without-social-apps"});
  ASSERT_TRUE(app.waitFor("tarlin app: signed in", kStartSeconds)) << app.recentLines();
  AppWindow window(x.display());
  ASSERT_TRUE(window.find());
  ASSERT_TRUE(tapOn(app, window, "status.circleButton"));
  ASSERT_TRUE(tapOn(app, window, "shareButton"));
  ASSERT_TRUE(showsScreen(app, "KVDayShareViewController", "WXFriendShareButton"));
  ASSERT_TRUE(tapOn(app, window, "WXFriendShareButton"));
  EXPECT_TRUE(whereIs(app, "请先安装微信", kStepSeconds)) << app.recentLines();
  ::kill(app.pid, SIGINT);
  EXPECT_EQ(app.finish(kStepSeconds), 0);
}

// The workout player is a landscape screen: the window turns with it, shows
// the player's own frame and takes clicks in the landscape layout; the quit
// confirmation lies inside it and leads back to the training's page, and the
// window turns back.
TEST_F(AppWindowTest, AWorkoutTurnsTheWindowToLandscapeAndItsQuitConfirmationLeadsBack) {
  SignedIn* signedIn = signedInApp();
  ASSERT_TRUE(signedIn);
  Child& app = *signedIn->app;
  AppWindow& window = *signedIn->window;
  ASSERT_TRUE(window.waitForSize(kPointsWide * 2, kPointsHigh * 2, 0));
  ASSERT_TRUE(showsScreen(app, "KVStatusViewController", "状态"));
  window.click(kPointsWide * 5.0 / 6, kPointsHigh - kTabBarPoints / 2.0);
  ASSERT_TRUE(showsScreen(app, "KVDiscoveryViewController", "开启我的训练"));
  ASSERT_TRUE(tapOn(app, window, "开启我的训练"));
  ASSERT_TRUE(openWorkout(app, window, kFirstTraining));
  ASSERT_TRUE(whereIs(app, kFirstMovement, kStepSeconds)) << app.recentLines();
  const Frame playing = checkWindowShowsTheFrame(app, window);
  ASSERT_TRUE(playing.has_value()) << "the window shows the player's frame";
  EXPECT_EQ(playing->pixelWidth(), kPointsHigh * 2);

  // The back chevron at the landscape top left asks first; leaving ends it.
  ASSERT_TRUE(quitWorkout(app, window));
  EXPECT_TRUE(checkWindowShowsTheFrame(app, window).has_value());

  ASSERT_TRUE(tapOn(app, window, "trainingDetail.back"));
  ASSERT_TRUE(tapOn(app, window, "trainingCenter.back"));
  ASSERT_TRUE(showsScreen(app, "KVDiscoveryViewController", "开启我的训练"));
  window.click(kPointsWide / 6.0, kPointsHigh - kTabBarPoints / 2.0);
  ASSERT_TRUE(showsScreen(app, "KVStatusViewController", "状态"));
}

// A new alarm at 06:45 set by turning the wheels with the finger, as a
// person does, reaches the simulated band's next free slot switched on. The
// device pages keep the scale's connection going in the background, so they
// are read as they are, not once the application is idle.
TEST_F(AppWindowTest, AnAlarmSetByTurningTheWheelsReachesTheBand) {
  SignedIn* signedIn = signedInApp();
  ASSERT_TRUE(signedIn);
  Child& app = *signedIn->app;
  AppWindow& window = *signedIn->window;
  auto bandAlarms = [&app] {
    app.send("band alarms");
    auto answer = app.waitFor("band alarms", kStepSeconds);
    return answer.value_or("(no answer)");
  };
  // Clicks the named view once it shows, and a moment later (a page sliding in).
  auto clickOn = [&](const std::string& name) {
    auto place = whereIs(app, name, kStepSeconds);
    if (!place) return false;
    ::usleep(500 * 1000);
    place = whereIs(app, name, kStepSeconds);
    if (!place) return false;
    window.click(place->first, place->second);
    return true;
  };
  ASSERT_TRUE(showsScreen(app, "KVStatusViewController", "状态"));
  ASSERT_EQ(bandAlarms().find(":06:45:"), std::string::npos) << "no alarm at 06:45 yet";
  ASSERT_TRUE(clickOn("status.deviceButton"));
  ASSERT_TRUE(clickOn("闹钟")) << app.recentLines();
  ASSERT_TRUE(clickOn("alarmList.add")) << app.recentLines();
  auto picker = whereIs(app, "alarmDetail.picker", kStepSeconds);
  ASSERT_TRUE(picker);
  EXPECT_EQ(shownController(app), "KVAlarmClockDetailViewController");
  // Two wheels on a clock of 24 hours, each half the width; a row is 32
  // points. Each wheel is first pulled down to its first row ("00"), then up
  // by whole rows, the finger held still before it lifts; the wheel settles
  // within a quarter of a second.
  constexpr double kRow = 32;
  const double middle = picker->second;
  auto turnBy = [&](double x, int rows) {
    for (int left = rows; left != 0;) {
      const int step = std::clamp(left, -5, 5);
      const double from = middle + (step > 0 ? 2.5 : -2.5) * kRow;
      window.drag(x, from, x, from - step * kRow);
      ::usleep(600 * 1000);
      left -= step;
    }
  };
  const double hourX = kPointsWide / 4.0, minuteX = kPointsWide * 3 / 4.0;
  turnBy(hourX, -25);
  turnBy(minuteX, -60);
  turnBy(hourX, 6);
  turnBy(minuteX, 45);
  auto hour = whereIs(app, "06", kStepSeconds);
  auto minute = whereIs(app, "45", kStepSeconds);
  ASSERT_TRUE(hour && minute);
  EXPECT_NEAR(hour->first, hourX, 1) << "06 on the hour wheel";
  EXPECT_NEAR(hour->second, middle, 1) << "06 in the hour wheel's band";
  EXPECT_NEAR(minute->second, middle, 1) << "45 in the minute wheel's band";
  ASSERT_TRUE(clickOn("alarmDetail.save"));
  // The first saved alarm is explained once.
  if (whereIs(app, "知道了", 10)) ASSERT_TRUE(clickOn("知道了"));
  ASSERT_TRUE(whereIs(app, "上午 6:45", kStepSeconds)) << "the list shows the new alarm" << app.recentLines();
  const auto deadline = Clock::now() + std::chrono::duration<double>(kStepSeconds);
  while (shownController(app) != "KVAlarmClockViewController" && Clock::now() < deadline) ::usleep(250 * 1000);
  EXPECT_EQ(shownController(app), "KVAlarmClockViewController") << "the explanation closed";
  std::string alarms;
  while ((alarms = bandAlarms()).find(":on:06:45:") == std::string::npos && Clock::now() < deadline) {
    ::usleep(500 * 1000);
  }
  EXPECT_NE(alarms.find(":on:06:45:00"), std::string::npos) << "the band rings at 06:45, once: " << alarms;
  ASSERT_TRUE(clickOn("alarmList.back"));
  ASSERT_TRUE(clickOn("myDevices.back"));
  ASSERT_TRUE(showsScreen(app, "KVStatusViewController", "状态"));
}

// The help centre from the Me page as the development cloud serves it, drawn
// in the window: a heading of the page is where a person sees it, a tap on
// a topic's link shows that topic's page in its place, and back leaves help.
TEST_F(AppWindowTest, TheHelpCentreFromTheMePageShowsItsPageAndFollowsALink) {
  SignedIn* signedIn = signedInApp();
  ASSERT_TRUE(signedIn);
  Child& app = *signedIn->app;
  AppWindow& window = *signedIn->window;
  ASSERT_TRUE(tapOn(app, window, "status.avatarButton"));
  ASSERT_TRUE(showsScreen(app, "KVProfileViewController", "我的目标"));
  window.drag(kPointsWide / 2.0, 500, kPointsWide / 2.0, 300);
  ASSERT_TRUE(tapOn(app, window, "帮助"));
  ASSERT_TRUE(showsScreen(app, "KVWebViewController", "数据同步")) << "a heading of the help centre";
  EXPECT_TRUE(whereIs(app, "常见问题", 0)) << "the page's own title";
  app.send("png " + (folder / "help-centre.png").string());
  EXPECT_TRUE(app.waitFor("png ", kStepSeconds));
  ASSERT_TRUE(tapOn(app, window, "同步失败怎么办"));
  ASSERT_TRUE(showsScreen(app, "KVWebViewController", "同步失败时请这样做")) << "the topic's page";
  EXPECT_FALSE(whereIs(app, "数据同步", 0)) << "in place of the help centre";
  app.send("png " + (folder / "help-topic.png").string());
  EXPECT_TRUE(app.waitFor("png ", kStepSeconds));
  ASSERT_TRUE(tapOn(app, window, "web.back"));
  ASSERT_TRUE(showsScreen(app, "KVProfileViewController", "帮助"));
  ASSERT_TRUE(tapOn(app, window, "me.back"));
  ASSERT_TRUE(showsScreen(app, "KVStatusViewController", "状态"));
}

// The points mall from the missions screen (opened from the Me page): the
// development cloud's entry page with the user's credits and the share
// button its share element brings; an item opened by its link, with a share
// button of its own; the mall's back and its close, then home again.
TEST_F(AppWindowTest, ThePointsMallFromTheMissionsScreenShowsItsPageAndItsShareButton) {
  SignedIn* signedIn = signedInApp();
  ASSERT_TRUE(signedIn);
  Child& app = *signedIn->app;
  AppWindow& window = *signedIn->window;
  // The missions from the Me page's row (the home timeline's mission row
  // changes once the missions were reconciled).
  ASSERT_TRUE(tapOn(app, window, "status.avatarButton"));
  ASSERT_TRUE(showsScreen(app, "KVProfileViewController", "我的任务"));
  ASSERT_TRUE(tapOn(app, window, "我的任务"));
  ASSERT_TRUE(showsScreen(app, "KVEnergyMissionViewController", "我的能量"));
  ASSERT_TRUE(tapOn(app, window, "energy.mission.mall"));
  ASSERT_TRUE(showsScreen(app, "CreditWebViewController", "我的积分")) << "the mall's entry page";
  EXPECT_TRUE(whereIs(app, "分享", kStepSeconds))
      << "the share button of the page's share element" << app.recentLines();
  app.send("png " + (folder / "mall.png").string());
  EXPECT_TRUE(app.waitFor("png ", kStepSeconds));
  ASSERT_TRUE(tapOn(app, window, "运动腕带"));
  ASSERT_TRUE(showsScreen(app, "CreditWebViewController", "立即兑换")) << "the item's page, pushed";
  EXPECT_TRUE(whereIs(app, "分享", kStepSeconds)) << "its own share button";
  EXPECT_FALSE(whereIs(app, "我的积分", 0));
  ASSERT_TRUE(tapOn(app, window, "back")) << "the pushed page's back button, titled \"< 返回\"";
  ASSERT_TRUE(showsScreen(app, "CreditWebViewController", "我的积分")) << "back on the entry page";
  ASSERT_TRUE(tapOn(app, window, "返回"));
  ASSERT_TRUE(showsScreen(app, "KVEnergyMissionViewController", "我的能量")) << "the mall closed";
  ASSERT_TRUE(tapOn(app, window, "energy.mission.back"));
  ASSERT_TRUE(showsScreen(app, "KVProfileViewController", "我的任务"));
  ASSERT_TRUE(tapOn(app, window, "me.back"));
  ASSERT_TRUE(showsScreen(app, "KVStatusViewController", "状态"));
}

// The debug menu a long press on the about page opens, its weight screen,
// and the owner stepping onto the simulated scale (F2): the measuring dial
// follows the readings, the stable weight lies within 3 kg of the owner's
// weighings and is stored for the owner, and the card shows it (138.2 jin).
TEST_F(AppWindowTest, TheDebugMenusWeightScreenStoresTheOwnersWeighingFromTheScale) {
  SignedIn* signedIn = signedInApp();
  ASSERT_TRUE(signedIn);
  Child& app = *signedIn->app;
  AppWindow& window = *signedIn->window;
  ASSERT_TRUE(tapOn(app, window, "status.avatarButton"));
  ASSERT_TRUE(showsScreen(app, "KVProfileViewController", "我的目标"));
  window.drag(kPointsWide / 2.0, 500, kPointsWide / 2.0, 300);
  ASSERT_TRUE(tapOn(app, window, "关于"));
  ASSERT_TRUE(showsScreen(app, "KVAboutViewController", "隐私政策"));
  window.press(kPointsWide / 2.0, 400, 1.2);
  ASSERT_TRUE(tapOn(app, window, "weightScreen"));
  // The weight screen settles like any other: the control answers idle.
  ASSERT_TRUE(showsScreen(app, "KVWeightViewController", "历史")) << app.recentLines();
  ASSERT_FALSE(whereIs(app, "138.2 斤", 0)) << "no weighing of 69.1 kg yet";

  window.pressKey(XK_F2);
  ASSERT_TRUE(app.waitFor("tarlin app: someone steps onto the simulated scale at 69.1 kg", kStepSeconds));
  EXPECT_TRUE(whereIs(app, "正在测量…", kStepSeconds)) << "the dial follows the readings" << app.recentLines();
  auto log = [&] {
    std::ifstream file(signedIn->folder / "errors.log");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  };
  // The owner's member id is the user's, masked on the console.
  const std::string stored = "save member = ******,1";
  const auto deadline = Clock::now() + std::chrono::duration<double>(kStepSeconds);
  while (log().find(stored) == std::string::npos && Clock::now() < deadline) ::usleep(500 * 1000);
  ASSERT_NE(log().find(stored), std::string::npos) << "stored for the owner" << app.recentLines();
  EXPECT_EQ(log().find("select member"), std::string::npos) << "the owner matched without the picker";
  EXPECT_TRUE(whereIs(app, "138.2 斤", kStepSeconds)) << "the card shows the weighing" << app.recentLines();
  EXPECT_EQ(shownController(app), "KVWeightViewController");
  const auto closed = Clock::now() + std::chrono::duration<double>(kStepSeconds);
  while (whereIs(app, "正在测量…", 0) && Clock::now() < closed) ::usleep(500 * 1000);
  EXPECT_FALSE(whereIs(app, "正在测量…", 0)) << "the dial closed";
  app.send("idle");
  EXPECT_TRUE(app.waitFor("idle ", kStepSeconds)) << "settled after the weighing" << app.recentLines();
  app.send("png " + (folder / "weighed.png").string());
  EXPECT_TRUE(app.waitFor("png ", kStepSeconds));
  // The last to use the signed-in application.
  closeSignedInApp();
}

// A first start, as a person does it: the sign-in screen, the partner
// account on the loopback passport (password, a wrong then the right
// captcha, one-time code, authorisation), the welcome page, the profile form with its sheet and
// rulers, the band search and bind, then the firmware update the older band
// is offered, run to its end over the main screen.
TEST_F(AppWindowTest, AFirstStartSignsInCompletesTheProfileBindsAndUpdatesTheBand) {
  XServer x;
  ASSERT_TRUE(x.start()) << "Xvfb did not start";
  Child app = startApp(x.name(), {"--signed-out", "--older-firmware"});
  ASSERT_GT(app.pid, 0);
  ASSERT_TRUE(app.waitFor("tarlin app: signed out", kStartSeconds)) << app.recentLines();
  AppWindow window(x.display());
  ASSERT_TRUE(window.find());
  const Frame login = checkWindowShowsTheFrame(app, window);
  ASSERT_TRUE(login.has_value());

  ASSERT_TRUE(tapOn(app, window, "login.rv"));
  ASSERT_TRUE(tapOn(app, window, "zrrv.login.account"));
  window.type("walker");
  ASSERT_TRUE(tapOn(app, window, "zrrv.login.password"));
  window.type("pass-walker-5");
  ASSERT_TRUE(tapOn(app, window, "zrrv.login.login"));
  // The passport wants the captcha: the screen gains its row. A wrong
  // code is refused with the error line; the right one passes.
  ASSERT_TRUE(tapOn(app, window, "zrrv.login.code"));
  window.type("0000");
  ASSERT_TRUE(tapOn(app, window, "zrrv.login.login"));
  EXPECT_TRUE(whereIs(app, "zrrv.login.error", kStepSeconds)) << "the error line shows" << app.recentLines();
  ASSERT_TRUE(tapOn(app, window, "zrrv.login.code"));
  for (int i = 0; i < 4; ++i) window.pressKey(XK_BackSpace);
  window.type("4721");
  ASSERT_TRUE(tapOn(app, window, "zrrv.login.login"));
  // Then the one-time code, on a device to be trusted.
  ASSERT_TRUE(tapOn(app, window, "zrrv.verify.code"));
  window.type("246810");
  ASSERT_TRUE(tapOn(app, window, "zrrv.verify.trust"));
  ASSERT_TRUE(tapOn(app, window, "zrrv.verify.confirm"));
  // The authorisation page answers by itself; the new user is welcomed.
  ASSERT_TRUE(tapOn(app, window, "welcome.fill"));

  // The profile form: the sex sheet, the birthday ruler dragged a year back,
  // height and weight at their starting values, then the step target.
  ASSERT_TRUE(tapOn(app, window, "性别"));
  ASSERT_TRUE(tapOn(app, window, "男"));
  ASSERT_TRUE(tapOn(app, window, "生日"));
  app.send("idle");
  ASSERT_TRUE(app.waitFor("idle ", kStepSeconds));
  auto birthday = whereIs(app, "生日", kStepSeconds);
  ASSERT_TRUE(birthday);
  // The ruler opens under its row (72 points high); a year is 156 points.
  window.drag(100, birthday->second + 72, 256, birthday->second + 72);
  ASSERT_TRUE(tapOn(app, window, "身高"));
  ASSERT_TRUE(tapOn(app, window, "体重"));
  app.send("idle");
  ASSERT_TRUE(app.waitFor("idle ", kStepSeconds));
  window.drag(kPointsWide / 2.0, 600, kPointsWide / 2.0, 300);
  ASSERT_TRUE(tapOn(app, window, "每日步数目标"));
  const Frame filled = checkWindowShowsTheFrame(app, window);
  EXPECT_TRUE(filled.has_value());
  ASSERT_TRUE(tapOn(app, window, "profile.finish"));

  // The band search runs its animation (no idle while it does), finds the
  // simulated band, which is knocked, and binds it.
  ASSERT_TRUE(whereIs(app, "search.title", kStepSeconds)) << "the band search" << app.recentLines();
  ASSERT_TRUE(whereIs(app, "normalContainer", kStartSeconds)) << "the firmware update is offered" << app.recentLines();
  // The update runs to its end and the screen closes over the main screen.
  const auto deadline = Clock::now() + std::chrono::duration<double>(kStartSeconds);
  while (whereIs(app, "normalContainer", 0) && Clock::now() < deadline) ::usleep(500 * 1000);
  EXPECT_FALSE(whereIs(app, "normalContainer", 0)) << "the update ended" << app.recentLines();
  // The first synchronisation of the bound band follows; on a loaded machine
  // it takes longer than a step.
  app.send("idle");
  if (!app.waitFor("idle ", kStartSeconds)) {
    ADD_FAILURE() << "the first synchronisation never settles: " << busyReason(app) << app.recentLines();
  }
  const Frame main = checkWindowShowsTheFrame(app, window);
  if (!homeTabBar.empty()) EXPECT_TRUE(tabBar(main) == homeTabBar) << "the tab bar, home selected";
  ::kill(app.pid, SIGINT);
  EXPECT_EQ(app.finish(kStepSeconds), 0);
  const std::string log = errors();
  EXPECT_NE(log.find("[Band bind] ZenTrix success!"), std::string::npos) << "the band was bound";
  EXPECT_NE(log.find("firmware upgrade succeeded"), std::string::npos) << "the band took the carried firmware";
}

}  // namespace

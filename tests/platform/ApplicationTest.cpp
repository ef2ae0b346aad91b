/*
 * Checks the simulated application object: what it records of status bar, URL and indicator calls,
 * how it hands events to its delegate and posts notices, and how it times background fetches and
 * tasks. The application is a singleton whose state outlasts a test, so each test makes a UiWorld
 * first and several begin by checking that the old records are gone. Timed behaviour is driven
 * with runFor rather than by real waiting. Faults such as late or doubled answers are collected in
 * lists that the tests compare as text.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/NotificationCenter.h"
#include "platform/Dispatch.h"
#include "platform/Console.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;
using tarlin::test::UiDriver;
using Lines = std::vector<std::string>;

TEST(ApplicationTest, RecordsEveryStatusBarCallWithItsAnimation) {
  tarlin::test::UiWorld world;
  auto& app = Application::sharedApplication();
  EXPECT_TRUE(app.statusBarChanges().empty()) << "forgotten between tests";
  app.setStatusBarStyle(StatusBarStyle::lightContent, true);
  // Sets the style already in force, and is still expected in the records: direct calls are logged
  // one by one, changed or not.
  app.setStatusBarStyle(StatusBarStyle::lightContent, false);
  app.setStatusBarHidden(true, StatusBarAnimation::slide);
  app.setStatusBarHidden(false, StatusBarAnimation::none);
  EXPECT_EQ(UiDriver::statusBarRecords(), (Lines{"style light animated", "style light", "hidden slide", "shown none"}));
  EXPECT_EQ(app.statusBarStyle(), StatusBarStyle::lightContent);
  EXPECT_FALSE(app.isStatusBarHidden());
}

TEST(ApplicationTest, FollowsTheShownControllersPreferencesWhenAskedTo) {
  tarlin::test::UiWorld world;
  // Its preferences differ from the application's starting state, and `hidden` can be switched so
  // that a later update has something to change.
  struct Prefers : ViewController {
    bool hidden = true;
    bool prefersStatusBarHidden() const override { return hidden; }
    StatusBarStyle preferredStatusBarStyle() const override { return StatusBarStyle::lightContent; }
    StatusBarAnimation preferredStatusBarUpdateAnimation() const override { return StatusBarAnimation::slide; }
  };
  auto& app = Application::sharedApplication();
  auto top = std::make_shared<Prefers>();
  auto navigation = NavigationController::withRootViewController(ViewController::create());
  navigation->pushViewController(top, false);
  // The preferring controller sits inside a navigation controller, so its wishes count only if the
  // lookup goes through the container to the top.
  world.keyWindow()->setRootViewController(navigation);

  top->setNeedsStatusBarAppearanceUpdate();
  EXPECT_TRUE(app.statusBarChanges().empty()) << "application-wide settings by default";

  app.setViewControllerBasedStatusBarAppearance(true);
  top->setNeedsStatusBarAppearanceUpdate();
  // Repeated on purpose: the preferences are already in force, so this second request must add
  // nothing to the two records expected below.
  top->setNeedsStatusBarAppearanceUpdate();
  EXPECT_EQ(UiDriver::statusBarRecords(), (Lines{"style light animated", "hidden slide"}))
      << "the navigation controller's top decides; no change, no record";
  top->hidden = false;
  top->setNeedsStatusBarAppearanceUpdate();
  EXPECT_EQ(UiDriver::statusBarRecords().back(), "shown slide");

  auto console = platform::Console::capture();
  // While controllers decide, a direct call is refused with one console line. The bar was last
  // shown, so a call that took effect would turn the next check true.
  app.setStatusBarHidden(true, StatusBarAnimation::fade);
  EXPECT_FALSE(app.isStatusBarHidden());
  EXPECT_EQ(console.lines().size(), 1u);
}

TEST(ApplicationTest, RecordsOpenedUrlsAndAsksTheHandlerWhetherTheyOpen) {
  tarlin::test::UiWorld world;
  auto& app = Application::sharedApplication();
  EXPECT_FALSE(app.canOpenURL("partnerapp://")) << "nothing opens unless the test says so";
  // Matches on the prefix: rfind with position 0 can find the text at the very start alone, so
  // "https:" later in a URL does not count.
  app.setCanOpenURLHandler([](const std::string& url) { return url.rfind("https:", 0) == 0; });
  EXPECT_TRUE(app.openURL("https://example.org/a"));
  EXPECT_FALSE(app.openURL("partnerapp://"));
  // A refused URL is recorded as well, while the earlier canOpenURL question left no trace.
  EXPECT_EQ(app.openedURLs(), (Lines{"https://example.org/a", "partnerapp://"}));

  EXPECT_FALSE(app.isIdleTimerDisabled());
  app.setIdleTimerDisabled(true);
  EXPECT_TRUE(app.isIdleTimerDisabled());
}

TEST(ApplicationTest, RecordsEveryNetworkActivityIndicatorCall) {
  tarlin::test::UiWorld world;
  auto& app = Application::sharedApplication();
  EXPECT_FALSE(app.isNetworkActivityIndicatorVisible());
  EXPECT_TRUE(app.networkActivityIndicatorChanges().empty()) << "forgotten between tests";
  app.setNetworkActivityIndicatorVisible(true);
  app.setNetworkActivityIndicatorVisible(false);
  app.setNetworkActivityIndicatorVisible(false);
  EXPECT_FALSE(app.isNetworkActivityIndicatorVisible());
  EXPECT_EQ(app.networkActivityIndicatorChanges(), (std::vector<bool>{true, false, false}))
      << "a call that changes nothing is recorded too";
}

TEST(ApplicationTest, LifeCycleNoticesMoveTheStateAndArePosted) {
  tarlin::test::UiWorld world;
  auto& app = Application::sharedApplication();
  Lines heard;
  // Its address serves as the observer's identity; the value is unused.
  int owner = 0;
  auto& center = base::NotificationCenter::defaultCenter();
  // The terminate notice is observed but not sent by the steps below, so a stray post would show
  // up as an extra entry in `heard`.
  for (const char* name : {kApplicationDidFinishLaunchingNotification, kApplicationDidBecomeActiveNotification,
                           kApplicationWillResignActiveNotification, kApplicationDidEnterBackgroundNotification,
                           kApplicationWillEnterForegroundNotification, kApplicationWillTerminateNotification}) {
    center.addObserver(&owner, name, [&heard](const base::Notification& n) { heard.push_back(n.name()); });
  }
  // Returning to the foreground gives inactive, not active; becoming active takes its own notice,
  // as at launch.
  const std::vector<std::pair<Application::Notice, ApplicationState>> steps = {
      {Application::Notice::didFinishLaunching, ApplicationState::inactive},
      {Application::Notice::didBecomeActive, ApplicationState::active},
      {Application::Notice::willResignActive, ApplicationState::inactive},
      {Application::Notice::didEnterBackground, ApplicationState::background},
      {Application::Notice::willEnterForeground, ApplicationState::inactive},
      {Application::Notice::didBecomeActive, ApplicationState::active},
  };
  for (const auto& [notice, state] : steps) {
    app.post(notice);
    // Checked after each step, so a wrong state is caught where it arises and not just at the end.
    EXPECT_EQ(app.applicationState(), state);
  }
  // The observers write to a local list through a reference, so they are removed before it goes
  // out of scope; the notification center outlives the test.
  center.removeObserver(&owner);
  EXPECT_EQ(heard, (Lines{kApplicationDidFinishLaunchingNotification, kApplicationDidBecomeActiveNotification,
                          kApplicationWillResignActiveNotification, kApplicationDidEnterBackgroundNotification,
                          kApplicationWillEnterForegroundNotification, kApplicationDidBecomeActiveNotification}));
}

// Records each delegate call with what it was given; URL forms answer
// differently so the test sees which one was used.
struct RecordingDelegate : ApplicationDelegate {
  // One list for all events, which lets the tests compare their order as well as their content.
  Lines calls;
  bool applicationDidFinishLaunchingWithOptions(const LaunchOptions& options) override {
    calls.push_back(options.remoteNotification ? "launch " + options.remoteNotification->dump() : "launch");
    return true;
  }
  void applicationWillResignActive() override { calls.push_back("resign"); }
  void applicationDidEnterBackground() override { calls.push_back("background"); }
  void applicationWillEnterForeground() override { calls.push_back("foreground"); }
  void applicationDidBecomeActive() override { calls.push_back("active"); }
  void applicationWillTerminate() override { calls.push_back("terminate"); }
  void applicationPerformFetchWithCompletionHandler(FetchCompletion completion) override {
    calls.push_back("fetch");
    // Answers at once, inside the call, so the result reaches the caller before performFetch
    // returns.
    completion(BackgroundFetchResult::newData);
  }
  void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const base::Bytes& token) override {
    calls.push_back("token " + std::to_string(token.size()));
  }
  void applicationDidFailToRegisterForRemoteNotificationsWithError(const base::Error& error) override {
    calls.push_back("token error " + std::to_string(error.code));
  }
  void applicationDidReceiveRemoteNotificationFetchCompletionHandler(const base::json& payload,
                                                                     FetchCompletion completion) override {
    calls.push_back("remote " + payload.dump());
    // The completion may be empty, and calling an empty std::function would throw, so it is tested
    // first.
    if (completion) completion(BackgroundFetchResult::noData);
  }
  void applicationDidReceiveLocalNotification(const base::json& userInfo) override {
    calls.push_back("local " + userInfo.dump());
  }
  bool applicationHandleOpenURL(const std::string& url) override {
    calls.push_back("handle " + url);
    return true;
  }
  bool applicationOpenURLSourceApplicationAnnotation(const std::string& url, const std::string& source,
                                                     const base::json&) override {
    // The one URL form that answers false, which shows that its answer is the one passed back.
    calls.push_back("source " + url + " " + source);
    return false;
  }
  bool applicationOpenURLOptions(const std::string& url, const base::json& options) override {
    calls.push_back("options " + url + " " + options.dump());
    return true;
  }
};

TEST(ApplicationTest, HandsEveryEventToItsDelegateBeforeTheNotice) {
  tarlin::test::UiWorld world;
  auto& app = Application::sharedApplication();
  auto delegate = std::make_shared<RecordingDelegate>();
  app.setDelegate(delegate);
  int owner = 0;
  // Writes into the delegate's own list, so the order between delegate call and notice can be read
  // from it: "background" has to come before "notice background".
  base::NotificationCenter::defaultCenter().addObserver(
      &owner, kApplicationDidEnterBackgroundNotification,
      [&](const base::Notification&) { delegate->calls.push_back("notice background"); });

  LaunchOptions options;
  // A braced pair whose first element is a string makes a JSON object, {"k":1}, not a nested
  // array.
  options.remoteNotification = base::json{{"k", 1}};
  EXPECT_TRUE(app.launchWithOptions(options));
  EXPECT_EQ(app.launchOptions().remoteNotification, (base::json{{"k", 1}}));
  app.post(Application::Notice::didBecomeActive);
  app.post(Application::Notice::willResignActive);
  app.post(Application::Notice::didEnterBackground);
  app.post(Application::Notice::willEnterForeground);
  app.post(Application::Notice::willTerminate);
  std::vector<BackgroundFetchResult> results;
  // Both kinds of fetch answer go to one list; newData comes from the plain fetch and noData from
  // the remote notification.
  app.performFetch([&](BackgroundFetchResult r) { results.push_back(r); });
  app.receiveRemoteNotification({{"m", "x"}}, [&](BackgroundFetchResult r) { results.push_back(r); });
  app.receiveLocalNotification({{"type", 6}});
  app.registerDeviceToken(base::Bytes(32, 1));
  app.failToRegisterForRemoteNotifications(base::Error{"push", 3000, "no"});
  // The form chooses which of the three delegate methods receives the URL, and the method's answer
  // is returned. All three URLs are recorded, including the one refused.
  EXPECT_TRUE(app.openIncomingURL("a://1", Application::OpenURLForm::handleOpenURL));
  EXPECT_FALSE(app.openIncomingURL("a://2", Application::OpenURLForm::sourceApplication, "src"));
  EXPECT_TRUE(app.openIncomingURL("a://3", Application::OpenURLForm::options, {}, {{"o", 1}}));
  // The observer captures the local delegate by reference and must not outlast this scope.
  base::NotificationCenter::defaultCenter().removeObserver(&owner);

  // The launch entry carries its payload, the token is logged as its length of 32 bytes, and the
  // error as its code.
  EXPECT_EQ(delegate->calls,
            (Lines{"launch {\"k\":1}", "active", "resign", "background", "notice background", "foreground", "terminate",
                   "fetch", "remote {\"m\":\"x\"}", "local {\"type\":6}", "token 32", "token error 3000",
                   "handle a://1", "source a://2 src", "options a://3 {\"o\":1}"}));
  EXPECT_EQ(results, (std::vector{BackgroundFetchResult::newData, BackgroundFetchResult::noData}));
  EXPECT_EQ(app.incomingURLs(), (Lines{"a://1", "a://2", "a://3"}));
}

TEST(ApplicationTest, WithoutDelegateLaunchesAndRefusesURLs) {
  tarlin::test::UiWorld world;
  auto& app = Application::sharedApplication();
  // With no delegate to object, a launch counts as accepted, whereas an incoming URL has no taker
  // and is refused though still recorded.
  EXPECT_TRUE(app.launchWithOptions({}));
  EXPECT_FALSE(app.openIncomingURL("tarlin://x"));
  app.performFetch();  // nobody to answer: nothing happens
  EXPECT_EQ(app.incomingURLs(), Lines{"tarlin://x"});
}

TEST(ApplicationTest, BadgeFetchIntervalAndRefreshStatusStartFromTheirDefaultsAfterAReset) {
  tarlin::test::UiWorld world;
  auto& app = Application::sharedApplication();
  // The second round checks that reset() at the end of the first brought back every default; a
  // value left behind fails with "round 1".
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0) << "round " << round;
    EXPECT_EQ(app.minimumBackgroundFetchInterval(), kBackgroundFetchIntervalNever);
    EXPECT_EQ(app.backgroundRefreshStatus(), BackgroundRefreshStatus::available);
    EXPECT_EQ(app.delegate(), nullptr);
    app.setApplicationIconBadgeNumber(4);
    app.setMinimumBackgroundFetchInterval(kBackgroundFetchIntervalMinimum);
    app.setBackgroundRefreshStatus(BackgroundRefreshStatus::denied);
    app.setDelegate(std::make_shared<RecordingDelegate>());
    EXPECT_EQ(app.applicationIconBadgeNumber(), 4);
    EXPECT_EQ(app.minimumBackgroundFetchInterval(), kBackgroundFetchIntervalMinimum);
    EXPECT_EQ(app.backgroundRefreshStatus(), BackgroundRefreshStatus::denied);
    // Drops the delegate as well as the numbers, as the null check at the top of the next round
    // confirms.
    app.reset();
  }
}

// Answers each fetch as the case says: results in order, possibly none.
struct AnsweringDelegate : ApplicationDelegate {
  // Runs in parallel with `delays`: entry i of both belongs to the i-th fetch, counted from 0.
  // They need the same length, and one entry for each fetch made, because neither index is
  // checked.
  std::vector<std::vector<BackgroundFetchResult>> plans;
  std::vector<double> delays;
  size_t next = 0;
  void applicationPerformFetchWithCompletionHandler(FetchCompletion completion) override {
    const auto plan = plans[next];
    const double delay = delays[next];
    ++next;
    // The plan and the completion are captured by value, since the answer is given long after this
    // call has returned.
    platform::mainQueue().after(delay, [plan, completion] {
      // Calls the completion once per planned result, so an empty plan never answers and a plan of
      // two answers twice.
      for (BackgroundFetchResult r : plan) completion(r);
    });
  }
};

TEST(ApplicationTest, AFetchWantsExactlyOneAnswerWithinThirtySeconds) {
  tarlin::test::UiWorld world;
  auto& app = Application::sharedApplication();
  auto delegate = std::make_shared<AnsweringDelegate>();
  delegate->plans = {{BackgroundFetchResult::failed},
                     {BackgroundFetchResult::newData, BackgroundFetchResult::noData},
                     {},
                     {BackgroundFetchResult::noData}};
  // 29.9 falls just inside the 30 second limit and 31 just outside it. The 0 belongs to the empty
  // plan, where the delay makes no difference.
  delegate->delays = {29.9, 1, 0, 31};
  app.setDelegate(delegate);
  std::vector<std::pair<size_t, BackgroundFetchResult>> heard;
  // Fetches are numbered from 1 in the order they are made, and the fault texts use the same
  // numbers. All four run at once, so answers arrive by delay: fetch 2 after 1 second, fetch 1
  // after 29.9, fetch 4 after 31.
  for (size_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(app.performFetch([&heard, i](BackgroundFetchResult r) { heard.emplace_back(i, r); }), i);
  }
  // Goes beyond the last answer at 31 seconds, so the late one is received as well as reported.
  platform::runFor(40);
  // The first answer stands for fetch 2. Fetch 3 stays empty, while fetch 4 keeps its result in
  // spite of also being listed as a fault.
  EXPECT_EQ(app.fetchResults(), (std::vector<std::optional<BackgroundFetchResult>>{
                                    BackgroundFetchResult::failed, BackgroundFetchResult::newData, std::nullopt,
                                    BackgroundFetchResult::noData}));
  // The second answer of fetch 2 is not handed on; the late answer of fetch 4 still is.
  EXPECT_EQ(heard, (std::vector<std::pair<size_t, BackgroundFetchResult>>{{2, BackgroundFetchResult::newData},
                                                                          {1, BackgroundFetchResult::failed},
                                                                          {4, BackgroundFetchResult::noData}}));
  EXPECT_EQ(app.fetchFaults(),
            (Lines{"fetch 2 answered twice", "fetch 3 not answered within 30 s", "fetch 4 not answered within 30 s"}));
}

TEST(ApplicationTest, BackgroundTasksExpireOnceTheAllowanceInTheBackgroundIsSpent) {
  tarlin::test::UiWorld world;
  auto& app = Application::sharedApplication();
  Lines expired;
  // Its handler records the expiry but does not end the task, which is the behaviour reported as a
  // fault at the end.
  const uint64_t ending = app.beginBackgroundTaskWithExpirationHandler([&] { expired.push_back("ending"); });
  // Declared before the handler that uses it: the lambda captures the variable by reference and so
  // reads the identifier assigned on the next line, not this starting value.
  uint64_t tidy = kInvalidBackgroundTask;
  tidy = app.beginBackgroundTaskWithExpirationHandler([&] {
    expired.push_back("tidy");
    app.endBackgroundTask(tidy);
  });
  const uint64_t early = app.beginBackgroundTaskWithExpirationHandler([&] { expired.push_back("early"); });
  // In the foreground no limit applies, which is expressed as infinity rather than as a large
  // number.
  EXPECT_EQ(app.backgroundTimeRemaining(), std::numeric_limits<double>::infinity());
  platform::runFor(500);
  EXPECT_TRUE(expired.empty()) << "no count in the foreground";

  // A stay in the background that ends early stops the count.
  app.post(Application::Notice::didEnterBackground);
  platform::runFor(100);
  EXPECT_DOUBLE_EQ(app.backgroundTimeRemaining(), kBackgroundTaskAllowanceSeconds - 100);
  app.post(Application::Notice::willEnterForeground);
  platform::runFor(200);
  EXPECT_TRUE(expired.empty());

  // Ended in time, so its handler must not run when the allowance is spent.
  app.endBackgroundTask(early);
  // The second stay gets a full allowance; the 100 seconds of the first are not deducted, or the
  // tasks would have expired before the first check that follows.
  app.post(Application::Notice::didEnterBackground);
  platform::runFor(kBackgroundTaskAllowanceSeconds - 1);
  EXPECT_TRUE(expired.empty());
  // Completes the allowance to the second. Both remaining handlers run, in the order their tasks
  // were begun.
  platform::runFor(1);
  EXPECT_EQ(expired, (Lines{"ending", "tidy"}));
  EXPECT_EQ(app.backgroundTimeRemaining(), 0);
  // The task that was not ended is closed too, so after expiry nothing is open; the fault is what
  // remains of it.
  EXPECT_TRUE(app.openBackgroundTasks().empty());
  EXPECT_EQ(app.backgroundTaskFaults(), Lines{"background task " + std::to_string(ending) + " not ended at expiry"});
}

}  // namespace

/*
 * Drives the application delegate through launches, sign-ins, push messages, life-cycle notices,
 * incoming URLs and patch checks, and reads the outcome mainly from the list of calls it records.
 * The usual path is a sign-in with the delegate made in SetUp, then a second delegate launched
 * over the same user, as at the next start. The application object, the current user and the
 * loopback cloud are shared by these delegates, so the order of profile, sign-in, sign-out and
 * relaunch decides what a launch finds. Work that ends later is awaited by pumping the virtual
 * clock before a check.
 */
#include "shell/KVAppDelegate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AccountWorld.h"
#include "app/ServiceWebPage.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Calendar.h"
#include "base/NotificationCenter.h"
#include "cloud/network/KVNetworkCommon.h"
#include "devcloud/DevCloud.h"
#include "devcloud/PatchService.h"
#include "devcloud/ProfileService.h"
#include "devcloud/PushService.h"
#include "devworld/Development.h"
#include "foundation/KVAPPLanguage.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/net/CurlHttpTransport.h"
#include "platform/notifications/LocalNotifications.h"
#include "platform/patch/ScriptPatchClient.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "scale/ScaleDataModel.h"
#include "scalecontrol/KVScaleInfo.h"
#include "shell/KVAppDelegateServices.h"
#include "shell/KVLoginManger.h"
#include "shell/KVSplashViewController.h"
#include "screens/profile/KVLoginViewController.h"

namespace {

using platform::ui::Application;
using Lines = std::vector<std::string>;

constexpr const char* kAda = "ada@mail.example.com";
// The id the tests expect for the first account that signs in. It has to be known beforehand,
// because the profile is put on the cloud under it before the sign-in.
constexpr const char* kFirstUserId = "2000000001";

// The launch steps and what ran inside them, up to the last step.
Lines launchLog(const Lines& calls) {
  // Push results and the device token are dropped because they are no launch steps and would
  // disturb an exact comparison. A step such as "14 push registered, no connection" stays, as the
  // filter looks at the start of the line. The copy ends with the line starting "17 ", whatever
  // its outcome, so calls made after the launch do not show up.
  Lines out;
  for (const auto& call : calls) {
    if (call.rfind("push ", 0) == 0 || call == "device token") continue;
    out.push_back(call);
    if (call.rfind("17 ", 0) == 0) break;
  }
  return out;
}

// A jump message for the discovery page, expiring `hours` from now.
base::json jumpMessage(double hours, const std::string& id = "m1") {
  // A negative `hours` gives a message that has already expired; -1 puts the expiry 3600 seconds
  // before now.
  const base::Date expiry = platform::Clock::current().now().dateByAddingTimeInterval(hours * 3600);
  const auto c = base::Calendar::components(expiry);
  char text[32];
  // The fields are padded with zeros, as in "2030-01-05 09:07:00"; these 19 characters and the
  // terminator fit into the buffer.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(c.year), static_cast<int>(c.month),
                static_cast<int>(c.day), static_cast<int>(c.hour), static_cast<int>(c.minute),
                static_cast<int>(c.second));
  // The key "expriation" has to keep this spelling: the message type test erases it under that
  // name, and the message then no longer opens.
  return {{"msgType", "jumpdirect"},
          {"msgId", id},
          {"title", "Offer"},
          {"msgURL", "https://pages.example/offer"},
          {"expriation", text}};
}

class KVAppDelegateTest : public tarlin::test::AccountWorld {
 protected:
  // A new delegate launched through the application object, as at the next start.
  std::shared_ptr<KVAppDelegate> relaunch(platform::ui::LaunchOptions options = {}) {
    auto delegate = std::make_shared<KVAppDelegate>(KVAppDelegateConfig{.logFile = ""}, KVAppDelegateHooks{});
    // The services and the application object both get the new delegate before the launch, so the
    // launch reaches it and not the one SetUp made.
    KVAppDelegateServices::install(delegate);
    auto& application = Application::sharedApplication();
    application.setDelegate(delegate);
    // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(application.launchWithOptions(options));
    // Gives work that the launch put on the queue a second to finish before the caller reads the
    // calls.
    platform::runFor(1);
    return delegate;
  }

  // Matches by prefix, so "open message" also counts "open message m1".
  static int count(const Lines& calls, const std::string& prefix) {
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
  }
};

// The development build's settings give an id for every platform: the
// launch registers the partner account, WeChat, Weibo, QQ and Facebook, in
// that order.
TEST_F(KVAppDelegateTest, SignedOutTheLaunchRunsItsStepsInOrderAndShowsTheSignInScreen) {
  // A line without a number is a call made inside the numbered step above it: the root screen is
  // set during step 11 and the login tag is uploaded during step 15. The whole list is compared,
  // so adding, dropping or moving a step has to be followed here.
  EXPECT_EQ(
      launchLog(appDelegate().calls()),
      (Lines{"1 enableDebug YES", "2 configShouldShowRegisterShowForgotPassword NO NO", "3 registerClass KVURLProtocol",
             "4 image downloader Accept", "5 crash reporting", "6 no launch message", "7 logger off", "8 task system",
             "9 blur images", "10 network", "11 window", "setWindowRootViewController KVNavigationController",
             "12 BLEHospital", "13 social platforms 4 1 3 2 6", "14 push registered, no connection", "15 usage events",
             "uploadLoginTagForStatistic", "16 no run store", "17 no patch service"}));
  auto navigation =
      std::dynamic_pointer_cast<platform::ui::NavigationController>(appDelegate().window()->rootViewController());
  ASSERT_NE(navigation, nullptr);
  auto signIn = std::dynamic_pointer_cast<KVLoginViewController>(navigation->viewControllers().front());
  ASSERT_NE(signIn, nullptr);
  EXPECT_EQ(signIn->animationType, 2u);
  EXPECT_EQ(platform::ui::Window::keyWindow(), appDelegate().window());
}

TEST_F(KVAppDelegateTest, SignedInTheMainScreensComeInsideTheWindowStepAndTheRunStoreOpens) {
  completeProfileOnCloud(kFirstUserId);
  signIn(kAda);
  int notices = 0;
  // Observed from after the sign-in, so that only the relaunch is counted, and removed right after
  // it because the block refers to a local variable.
  base::NotificationCenter::defaultCenter().addObserver(this, KVLaunchViewChoose::kMainWithoutLoginNotification,
                                                        [&](const base::Notification&) { ++notices; });
  auto delegate = relaunch();
  base::NotificationCenter::defaultCenter().removeObserver(this);
  const Lines log = launchLog(delegate->calls());
  const auto window = std::find(log.begin(), log.end(), "11 window");
  // Ends the test if the step is missing, since the range below starts at this iterator.
  ASSERT_NE(window, log.end());
  // Five lines from the window step on: the main screens and the push parameters have to come
  // before step 12 starts.
  EXPECT_EQ(Lines(window, window + 5),
            (Lines{"11 window", "gotoMainVC", "setWindowRootViewController KVNavigationController",
                   "registerRvPushParametersToServer", "12 BLEHospital"}));
  EXPECT_EQ(log.back(), "17 no patch service");
  // With a user the step names whose store it opened; signed out, the same step logs "16 no run
  // store".
  EXPECT_NE(std::find(log.begin(), log.end(), std::string("16 run store ") + kFirstUserId), log.end());
  EXPECT_EQ(notices, 1);
}

TEST_F(KVAppDelegateTest, ASignInGivesThePushItsAliasAndTopicsAndTheProfileItsRegid) {
  // The registration reaches the cloud some time after the launch. Waiting for it before the
  // sign-in is what lets the next check show that it came without an alias.
  ASSERT_TRUE(pumpUntil([this] { return !development().pushService().registrations().empty(); }));
  EXPECT_TRUE(development().pushService().registrations().front().aliases.empty()) << "nobody signed in at launch";
  completeProfileOnCloud(kFirstUserId);
  signIn(kAda);
  auto& push = development().pushService();
  ASSERT_TRUE(pumpUntil([&] { return !push.registrations().front().aliases.empty(); }));
  // The wait above ends as soon as an alias is there; two more seconds let the topics follow
  // before the registration is copied.
  platform::runFor(2);
  // A copy, so the comparisons below look at one state even though the clock is pumped again in
  // between.
  const auto registration = push.registrations().front();
  EXPECT_EQ(registration.aliases, Lines{kFirstUserId});
  // Language and zone are asked from the same helpers as in the application, so the expected
  // topics do not depend on the machine running the test.
  const std::string language = KVAPPLanguageCommon::defaultAppLanguageCommon().getNetworkLanguageString();
  const std::string zone = KVNetworkCommon::curTimeZone();
  // Language and zone from the launch on, then the gender ("1"); a country not set yet adds no topic.
  ASSERT_EQ(KVUserInfo::defaultUserInfo()->getUserCountry(), "");
  EXPECT_EQ(registration.topics, (Lines{language, zone, "1"}));
  // The profile gets the regid through a request of its own, so it is awaited separately from the
  // push registration.
  ASSERT_TRUE(pumpUntil([&] { return development().profileService().regid(kFirstUserId).has_value(); }));
  EXPECT_EQ(development().profileService().regid(kFirstUserId), registration.regid);
}

TEST_F(KVAppDelegateTest, AColdStartFromAPushOpensItOnceAfterTheMainScreens) {
  completeProfileOnCloud(kFirstUserId);
  signIn(kAda);
  // Signing in and out first leaves a known account with a complete profile, to which the second
  // sign-in below returns.
  signOut(true);
  // Signed out: the launch message waits; the push client's copy is ignored.
  platform::ui::LaunchOptions options;
  options.remoteNotification = jumpMessage(2);
  auto delegate = relaunch(options);
  // The same message now arrives a second time by the other way. If both were kept, the count
  // after the sign-in would be 2 instead of 1.
  delegate->rvPushReceiveNotification(jumpMessage(2));
  // The flag stays up while the launch message waits and falls once the message has been opened.
  EXPECT_TRUE(delegate->notificationMessageBool());
  EXPECT_EQ(count(delegate->calls(), "open message"), 0);

  signIn(kAda);
  EXPECT_EQ(count(delegate->calls(), "open message"), 1);
  EXPECT_FALSE(delegate->notificationMessageBool());
  auto page = std::dynamic_pointer_cast<app::ServiceWebPage>(
      delegate->window()->rootViewController()->presentedViewController());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->serviceTitle(), "Offer");
  EXPECT_EQ(page->serviceUrl(), "https://pages.example/offer");
  EXPECT_TRUE(page->notificationMessage());
  const auto& calls = delegate->calls();
  // A missing "gotoMainVC" would be found at the end and fail this comparison. A missing message
  // would pass it, but the count of 1 above has already ruled that out.
  EXPECT_LT(std::find(calls.begin(), calls.end(), "gotoMainVC"),
            std::find(calls.begin(), calls.end(), "open message m1"));
}

TEST_F(KVAppDelegateTest, ARemoteMessageOpensOnlyWhenCurrentOfItsTypeAndForASignedInUser) {
  completeProfileOnCloud(kFirstUserId);
  signIn(kAda);
  auto delegate = relaunch();
  base::json noExpiry = jumpMessage(1, "none");
  noExpiry.erase("expriation");
  base::json badExpiry = jumpMessage(1, "bad");
  badExpiry["expriation"] = "tomorrow";
  base::json otherType = jumpMessage(1, "type");
  // Differs from the accepted type only in its capitals, which shows that the type is compared
  // exactly.
  otherType["msgType"] = "JumpDirect";
  // Each payload is paired with whether it opens. A missing or unreadable expiry is treated like a
  // past one, so a message opens only with a date that can be read and is still ahead.
  const std::pair<base::json, bool> cases[] = {
      {jumpMessage(1, "current"), true},
      {jumpMessage(-1, "expired"), false},
      {noExpiry, false},
      {badExpiry, false},
      {otherType, false},
      {base::json::array(), false},
  };
  for (const auto& [payload, opens] : cases) {
    // The calls pile up over the loop, so each payload is judged by the difference: 1 if it
    // opened, 0 if not.
    const int before = count(delegate->calls(), "open message");
    delegate->doReceiveRemoteNotification(payload);
    EXPECT_EQ(count(delegate->calls(), "open message") - before, opens ? 1 : 0) << payload.dump();
    // Takes the opened page away again, so the next payload meets a root screen that presents
    // nothing.
    if (auto root = delegate->window()->rootViewController(); root->presentedViewController()) {
      root->dismissViewControllerAnimated(false, {});
      platform::runFor(1);
    }
  }
  // The platform's callback: the push client hears it; the fetch is answered "no data", once.
  std::vector<platform::ui::BackgroundFetchResult> answers;
  Application::sharedApplication().receiveRemoteNotification(
      jumpMessage(1, "via platform"), [&](platform::ui::BackgroundFetchResult r) { answers.push_back(r); });
  platform::runFor(1);
  // Comparing the whole list checks both the value and that the completion ran exactly once.
  EXPECT_EQ(answers, std::vector{platform::ui::BackgroundFetchResult::noData});

  signOut(true);
  const int before = count(delegate->calls(), "open message");
  // The message is current and of the right type, so the missing user is what keeps it closed.
  delegate->doReceiveRemoteNotification(jumpMessage(1, "signed out"));
  EXPECT_EQ(count(delegate->calls(), "open message"), before);
}

TEST_F(KVAppDelegateTest, TheLifeCycleTable) {
  completeProfileOnCloud(kFirstUserId);
  signIn(kAda);
  auto& application = Application::sharedApplication();
  // A simulated centre keeps what is scheduled in a list the test can read. It is installed before
  // the delegate under test is made.
  auto center = platform::notifications::SimulatedLocalNotificationCenter::create();
  platform::notifications::LocalNotificationCenter::install(center);
  // The kinds scheduled, in order.
  auto notices = [&] {
    std::vector<int64_t> kinds;
    for (const auto& n : center->scheduled()) kinds.push_back(n.userInfo["localNotificationTypeKey"].get<int64_t>());
    return kinds;
  };
  auto delegate = std::make_shared<KVAppDelegate>(KVAppDelegateConfig{.logFile = ""}, KVAppDelegateHooks{});
  // This delegate is set without being launched; the notices posted below are what it reacts to.
  application.setDelegate(delegate);

  application.setApplicationIconBadgeNumber(3);
  application.post(Application::Notice::willResignActive);
  EXPECT_EQ(application.applicationIconBadgeNumber(), 0);

  // Signed in without a band: never; with a band: the minimum.
  application.post(Application::Notice::didEnterBackground);
  EXPECT_EQ(application.minimumBackgroundFetchInterval(), platform::ui::kBackgroundFetchIntervalNever);
  KVBandInfo::defaultBandInfo()->updateDeviceIDCurrentMACIDCurrentUUID("band-1", "AA:BB:CC:DD:EE:FF", "uuid");
  application.post(Application::Notice::didEnterBackground);
  EXPECT_EQ(application.minimumBackgroundFetchInterval(), platform::ui::kBackgroundFetchIntervalMinimum);
  // Three seconds are longer than the two after which the notice would come, so an empty list here
  // means that it was not scheduled and not merely late.
  platform::runFor(3);
  EXPECT_TRUE(notices().empty()) << "background refresh available";

  // Refresh off: notice 6, asked 2 s later.
  application.setBackgroundRefreshStatus(platform::ui::BackgroundRefreshStatus::denied);
  application.post(Application::Notice::didEnterBackground);
  // 1.9 seconds stay just below the two-second delay, and the 0.2 that follow reach 2.1, just past
  // it.
  platform::runFor(1.9);
  EXPECT_TRUE(notices().empty());
  platform::runFor(0.2);
  EXPECT_EQ(notices(), std::vector<int64_t>{6});

  // The home screen the sign-in showed checks the version too, on each appearance and on return.
  const size_t checked = requestsTo("/v1/upgrade/upgrade.json").size();
  application.post(Application::Notice::willEnterForeground);
  application.post(Application::Notice::didBecomeActive);
  // Asks for more requests than before rather than for an exact number, as the home screen may add
  // its own.
  EXPECT_TRUE(pumpUntil([&] { return requestsTo("/v1/upgrade/upgrade.json").size() > checked; }))
      << "the version check";
  application.post(Application::Notice::willTerminate);
  // Kind 9 is there without any pumping, so it is scheduled while the notice is being handled; the
  // 6 from the background test is still in the list.
  EXPECT_EQ(notices(), (std::vector<int64_t>{6, 9}));

  signOut(true);
  application.post(Application::Notice::didEnterBackground);
  EXPECT_EQ(application.minimumBackgroundFetchInterval(), platform::ui::kBackgroundFetchIntervalNever);

  // The fetch goes to the band's refresh, which answers it once: signed out, nothing is synchronised.
  std::vector<platform::ui::BackgroundFetchResult> answers;
  application.performFetch([&](platform::ui::BackgroundFetchResult r) { answers.push_back(r); });
  // Pumps for the whole time a fetch has to answer, so a late answer and a second one would both
  // be seen.
  platform::runFor(platform::ui::kBackgroundFetchAnswerSeconds);
  EXPECT_EQ(answers.size(), 1u);
  EXPECT_TRUE(application.fetchFaults().empty());
  EXPECT_EQ(count(delegate->calls(), "fetch"), 1);
}

// The live-weight hook, armed by hand as no step arms it: a reading with a
// weight pushes one weight screen when allowed, later ones pop back to it;
// no bound scale, no subscription; entering the background disarms it.
TEST_F(KVAppDelegateTest, TheLiveWeightHookPushesOneWeightScreenAndPopsBackToIt) {
  completeProfileOnCloud(kFirstUserId);
  signIn(kAda);
  auto delegate = relaunch();
  auto navigation =
      std::dynamic_pointer_cast<platform::ui::NavigationController>(delegate->window()->rootViewController());
  ASSERT_NE(navigation, nullptr);
  // Counts afresh on every call, since the stack changes between the checks.
  auto weightScreens = [&] {
    return std::count_if(navigation->viewControllers().begin(), navigation->viewControllers().end(),
                         [](const auto& c) { return c->className() == std::string("KVWeightViewController"); });
  };
  delegate->subscribeRealtimeSignal();
  EXPECT_FALSE(delegate->realtimeSignalSubscribed()) << "no scale is bound";
  KVScaleInfo::defaultScaleInfo()->updateScaleHasBind(true);
  delegate->subscribeRealtimeSignal();
  EXPECT_TRUE(delegate->realtimeSignalSubscribed());

  ScaleDataModel reading;
  reading.weight = 0;
  delegate->setCanPushWeightVC(true);
  delegate->showLiveWeight(reading);
  platform::runFor(1);
  EXPECT_EQ(weightScreens(), 0) << "a reading without a weight";

  reading.weight = 68.4f;
  delegate->setCanPushWeightVC(false);
  delegate->showLiveWeight(reading);
  platform::runFor(1);
  EXPECT_EQ(weightScreens(), 0) << "not allowed";

  delegate->setCanPushWeightVC(true);
  delegate->showLiveWeight(reading);
  platform::runFor(1);
  ASSERT_EQ(weightScreens(), 1);
  // Pushing the screen uses up the permission, so it has to be given again before another reading
  // can bring the screen forward.
  EXPECT_FALSE(delegate->canPushWeightVC());
  auto weight = navigation->topViewController();

  // Covers the weight screen with another one; without it the next reading would have nothing to
  // pop.
  navigation->pushViewController(std::make_shared<platform::ui::ViewController>(), false);
  delegate->setCanPushWeightVC(true);
  delegate->showLiveWeight(reading);
  platform::runFor(1);
  EXPECT_EQ(weightScreens(), 1);
  // Compares the object itself, so a new weight screen in place of the old one would not pass.
  EXPECT_EQ(navigation->topViewController(), weight) << "back to the stacked weight screen";

  Application::sharedApplication().post(Application::Notice::didEnterBackground);
  EXPECT_FALSE(delegate->realtimeSignalSubscribed());
}

TEST_F(KVAppDelegateTest, EveryURLReachesTheRouterAndTheHubAnswers) {
  auto& application = Application::sharedApplication();
  auto navigation =
      std::dynamic_pointer_cast<platform::ui::NavigationController>(appDelegate().window()->rootViewController());
  ASSERT_NE(navigation, nullptr);
  // The same URL goes in through each of the three entry points. The result is false because no
  // social platform claims it, yet the router acts on it.
  for (auto form : {Application::OpenURLForm::handleOpenURL, Application::OpenURLForm::sourceApplication,
                    Application::OpenURLForm::options}) {
    EXPECT_FALSE(application.openIncomingURL("tarlin://za.zev.iv.adivor?target=history&name=run", form))
        << "no platform took it";
  }
  platform::runFor(1);
  // The first routed URL pushed the run history; the others popped back to it.
  EXPECT_EQ(std::string(navigation->topViewController()->className()), "KVRunHistoryViewController");
  // The sign-in screen plus one run history: the first URL takes the stack from 1 to 2 and the
  // other two leave it there.
  EXPECT_EQ(navigation->viewControllers().size(), 2u);
}

TEST_F(KVAppDelegateTest, TheLaunchTakesAPatchThatVerifiesAndRefusesAWeakKey) {
  // The patch service has to be on the cloud, with a package published, before the launch asks for
  // one.
  auto patches = devcloud::PatchService::install(cloud());
  devcloud::PatchSigner signer;
  // Published for "1.4.1", the same version the configuration gives as the application's own
  // below.
  patches->publish("1.4.1", "p1", signer.package("p1", {{"main.js", "a = 1"}}));
  KVAppDelegateConfig config{.logFile = ""};
  config.patchServiceBaseURL = cloud().baseUrl();
  config.patchAppKey = "7d946c660be2cad8";
  // The public half of the key that signed the package; the client needs it to verify what it
  // downloads.
  config.patchPublicKeyPem = signer.publicKeyPem();
  config.appVersion = "1.4.1";
  config.patchTransport =
      std::make_shared<platform::net::CurlHttpTransport>(platform::net::CurlHttpTransport::Settings{});
  auto delegate = std::make_shared<KVAppDelegate>(config, KVAppDelegateHooks{});
  Application::sharedApplication().setDelegate(delegate);
  Application::sharedApplication().launchWithOptions({});
  // The launch only starts the synchronisation, so the accepted package is awaited on the virtual
  // clock.
  ASSERT_TRUE(pumpUntil([&] { return delegate->patchClient()->acceptedPackage().has_value(); }, 30));
  EXPECT_EQ(delegate->patchClient()->acceptedPackage()->id, "p1");
  EXPECT_EQ(launchLog(delegate->calls()).back(), "17 patch sync");

  devcloud::PatchSigner weak(1024);
  // Everything else in the configuration stays as it was when the package was accepted, so the
  // refusal comes from the key alone. It is in the log directly after the launch, with no pumping.
  config.patchPublicKeyPem = weak.publicKeyPem();
  auto refusing = std::make_shared<KVAppDelegate>(config, KVAppDelegateHooks{});
  Application::sharedApplication().setDelegate(refusing);
  Application::sharedApplication().launchWithOptions({});
  EXPECT_EQ(launchLog(refusing->calls()).back(), "17 patch client refused its key");
}

TEST(KVAppDelegateNamesTest, PushRequestsHaveTheirLogNames) {
  // The selector has to match to the last colon: "unregisterRvPush" has a name,
  // "unregisterRvPush:" has none and gives an empty text, like an unknown selector.
  const std::pair<const char*, const char*> cases[] = {
      {"registerRvPush:", "客户端注册设备"},
      {"unregisterRvPush", "客户端设备注销"},
      {"bindDeviceToken:", "绑定 PushDeviceToken"},
      {"setAlias:", "客户端设置别名"},
      {"unsetAlias:", "客户端取消别名"},
      {"subscribe:", "客户端设置主题"},
      {"unsubscribe:", "客户端取消主题"},
      {"openAppNotify:", "统计客户端"},
      {"unregisterRvPush:", ""},
      {"other", ""},
  };
  for (const auto& [selector, name] : cases) EXPECT_EQ(KVAppDelegate::getOperateType(selector), name) << selector;
}

}  // namespace

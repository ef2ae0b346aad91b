/*
 * Drives the network error handler with hand-made notices and checks what the user would see and
 * what the handler asks its services to do. Recorder supplies those services as closures over its
 * own fields, so a test can change an answer between two notices and read the counters afterwards.
 * Work queued on the main queue runs when a test pumps the loop, which is why checks made before a
 * pump differ from those made after it. The last test leaves the recorder out and goes through the
 * notification center and the login manager instead.
 */
#include "shell/KVNetworkErrorHandle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "AccountWorld.h"
#include "ShownAlerts.h"
#include "shell/KVAppDelegate.h"
#include "base/Calendar.h"
#include "base/NotificationCenter.h"
#include "cloud/account/KVAccountSDK.h"
#include "cloud/network/KVBaseNetworkTask.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "ui/hud/ZRProgressHUD.h"

namespace {

using tarlin::test::alertTagged;
using tarlin::test::shownAlerts;

// 2026-03-01 21:47:00 in the tests' time zone (UTC+8).
constexpr double kOtherLogin = 1772372820000;

// Stand-in services that record what the handler asks for.
struct Recorder {
  bool signedIn = true;
  bool reachable = true;
  std::optional<double> verifiedLogin;  // the verification reply's "mutime_long"; none: no item
  int logouts = 0;
  int verifications = 0;
  int pushParameters = 0;
  // Held rather than called, so a test can play the stages of a new sign-in one at a time; it
  // stays empty when the handler never asks for one.
  KVLoginManger::LoginBlock reLoginBlock;

  // The closures capture this, so the recorder must stay at its address for as long as a handler
  // made from them can call back.
  KVNetworkErrorHandleServices services() {
    KVNetworkErrorHandleServices s;
    s.isLogin = [this] { return signedIn; };
    s.reLogin = [this](KVLoginManger::LoginBlock block) {
      reLoginBlock = std::move(block);
      return true;
    };
    s.logout = [this](KVLoginManger::LogoutBlock block) {
      ++logouts;
      // Both states are reported before logout returns, so the handler must cope with a callback
      // that arrives inside its own call.
      block(KVLogoutStateStarted, std::nullopt);
      block(KVLogoutStateSignedOut, std::nullopt);
    };
    s.verifyAppToken = [this](KVIDHandler::ErrorHandler handler) {
      ++verifications;
      KVIDErrorItemPtr item;
      if (verifiedLogin) {
        // The text "x" under "mutime" is no time, so a title that shows the right hour must have
        // taken it from "mutime_long".
        item = KVIDErrorItem::initWithDict(
            {{"error_code", "0108"}, {"message", "elsewhere"}, {"mutime", "x"}, {"mutime_long", *verifiedLogin}});
      }
      // The reply goes through the main queue and so arrives after the call has returned; a null
      // item stands for a reply without an error item.
      platform::mainQueue().async([handler, item] { handler(item); });
      return true;
    };
    s.isNetworkReachable = [this] { return reachable; };
    s.registerRvPushParametersToServer = [this] { ++pushParameters; };
    return s;
  }
};

// Without a mutime the key is left out altogether, which is how the tests tell a missing time from
// a bad one such as -5.
base::Notification notice(uint64_t status, std::optional<double> mutime = std::nullopt) {
  base::json item = {{"responseStatus", status}, {"code", 108}};
  if (mutime) item["mutime_long"] = *mutime;
  return base::Notification(kNetworkInvalidateAuthNotification, {{"KVIDError", item}});
}

// Gives "" both when there is no label and when the label is empty, so an empty result can't tell
// the two apart.
std::string hudText() {
  auto label = ZRProgressHUD::sharedView()->existingStatusLabel();
  return label ? label->text() : "";
}

class KVNetworkErrorHandleTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    window_ = platform::ui::Window::create(platform::ui::Screen::main().bounds());
    window_->setRootViewController(platform::ui::ViewController::create());
    window_->makeKeyAndVisible();
    handle = KVNetworkErrorHandle::create(recorder.services());
  }
  void TearDown() override {
    // Alerts still showing would be found by the next test's lookups, so they are closed without
    // animation, and the loop then runs for a second before the window goes away.
    for (const auto& alert : shownAlerts()) alert->dismissWithClickedButtonIndexAnimated(0, false);
    ZRProgressHUD::dismiss();
    platform::runFor(1);
    window_.reset();
    TempHome::TearDown();
  }
  Recorder recorder;
  // Declared after recorder and therefore destroyed before it, which keeps the closures valid to
  // the handler's end.
  std::shared_ptr<KVNetworkErrorHandle> handle;

 private:
  std::shared_ptr<platform::ui::Window> window_;
};

TEST_F(KVNetworkErrorHandleTest, ARefusalSignsOutAtOnceAndNothingHappensWhileSignedOut) {
  handle->networkErrorHanle(notice(KVIDResponseStatusLoginInvalid));
  platform::runFor(0.5);
  EXPECT_EQ(recorder.logouts, 1);
  EXPECT_TRUE(shownAlerts().empty());
  // A notice without its error item, or with one of the wrong kind, counts as a refusal.
  for (const base::json& userInfo : {base::json(), base::json{{"KVIDError", "2002"}}, base::json{{"other", 1}}}) {
    // Null user info, a string in place of the item, and an unrelated key each add one sign-out,
    // taking the count from 1 to 4.
    handle->networkErrorHanle(base::Notification(kNetworkInvalidateAuthNotification, userInfo));
  }
  platform::runFor(0.5);
  EXPECT_EQ(recorder.logouts, 4);
  EXPECT_TRUE(shownAlerts().empty());

  // The service reads this field at call time, so the same handler now sees a signed-out user; the
  // count has to stay at 4 even for notices that carry a login time.
  recorder.signedIn = false;
  for (uint64_t status : {2001, 2002}) handle->networkErrorHanle(notice(status, kOtherLogin));
  platform::runFor(0.5);
  EXPECT_EQ(recorder.logouts, 4);
  EXPECT_TRUE(shownAlerts().empty());
  EXPECT_FALSE(handle->isShowAlert());
}

TEST_F(KVNetworkErrorHandleTest, TwoConflictsShowOneAlertAndARefusalUnderItIsIgnored) {
  handle->networkErrorHanle(notice(KVIDResponseStatusMutexLogin, kOtherLogin));
  // Sent before the loop has run, so the second conflict has to be stopped by the flag the first
  // one set, not by an alert already on screen.
  handle->networkErrorHanle(notice(KVIDResponseStatusMutexLogin, kOtherLogin));
  EXPECT_TRUE(handle->isShowAlert());
  platform::runFor(0.5);
  handle->networkErrorHanle(notice(KVIDResponseStatusLoginInvalid));
  platform::runFor(0.5);
  ASSERT_EQ(shownAlerts().size(), 1u);
  EXPECT_EQ(shownAlerts()[0]->tag(), KVNetworkErrorHandle::kConflictAlertTag);
  EXPECT_EQ(shownAlerts()[0]->buttonTitleAtIndex(0), "Sign out");
  EXPECT_EQ(shownAlerts()[0]->buttonTitleAtIndex(1), "Sign in again");
  EXPECT_EQ(recorder.logouts, 0);
}

// The time of the other login: the notice's, else the verification reply's,
// else the start of 1970; a value that is no time counts as none.
TEST_F(KVNetworkErrorHandleTest, TheConflictTitleTellsWhenTheOtherLoginHappened) {
  struct Case {
    const char* name;
    std::optional<double> inNotice;
    std::optional<double> verified;
    const char* shown;
    int verifications;
  };
  // In the third row -5 is rejected, one verification is made and its time gives 21:47. With no
  // usable time the title falls back to 0 milliseconds, which is 08:00 on January 1 at UTC+8;
  // 1e300 ends there too.
  const Case cases[] = {
      {"in the notice", kOtherLogin, std::nullopt, "Mar 1, 21:47", 0},
      {"from the verification", std::nullopt, kOtherLogin + 60000, "Mar 1, 21:48", 1},
      {"negative, then verified", -5, kOtherLogin, "Mar 1, 21:47", 1},
      {"nowhere", std::nullopt, std::nullopt, "Jan 1, 08:00", 1},
      {"past the year 9999", 1e300, std::nullopt, "Jan 1, 08:00", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each row, unlike logouts, which adds up over the loop and is checked once at the
    // end.
    recorder.verifications = 0;
    recorder.verifiedLogin = c.verified;
    handle->networkErrorHanle(notice(KVIDResponseStatusMutexLogin, c.inNotice));
    platform::runFor(0.5);
    auto alert = alertTagged(KVNetworkErrorHandle::kConflictAlertTag);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(),
              std::string("Your account signed in on another device at ") + c.shown + ". Sign in again on this phone?");
    EXPECT_EQ(recorder.verifications, c.verifications);
    // Closes the alert so that the next row's conflict can show its own; while one is up, further
    // conflicts add none.
    alert->buttonCancelTapped();
    platform::runFor(0.5);
  }
  EXPECT_EQ(recorder.logouts, 5) << "each cancel signs out";
}

TEST_F(KVNetworkErrorHandleTest, SigningInAgainShowsEachStageAndAFailureEndsInSignOut) {
  struct Case {
    const char* name;
    bool reachable;
    std::vector<std::pair<uint64_t, std::optional<base::Error>>> stages;
    // Runs parallel to stages and is read with the same index, so both need the same length; ""
    // means the text is not checked at that stage.
    std::vector<std::string> hud;  // the indicator's text after each stage
    bool failedAlert;
    int logouts;
    int pushParameters;
  };
  const base::Error refused{"KVIDErrorDomain", 2, "refused"};
  // Both errors arrive at stage 3, but this code ends quietly: no alert and no sign-out, where the
  // refused row gets both.
  const base::Error cancelled{"KVIDErrorDomain", KVNetworkErrorHandle::kSilentReLoginErrorCode, "cancelled"};
  const Case cases[] = {
      {"signed in again",
       true,
       {{0, {}}, {1, {}}, {2, {}}},
       {"Signing in…", "Fetching your data…", "Signed in"},
       false,
       0,
       1},
      {"refused", true, {{0, {}}, {3, refused}}, {"Signing in…", ""}, true, 1, 0},
      {"cancelled", true, {{0, {}}, {3, cancelled}}, {"Signing in…", ""}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigned in place, so the closures of the previous handler still point at a live object
    // while the new one is being made.
    recorder = Recorder();
    handle = KVNetworkErrorHandle::create(recorder.services());
    handle->networkErrorHanle(notice(KVIDResponseStatusMutexLogin, kOtherLogin));
    platform::runFor(0.5);
    auto conflict = alertTagged(KVNetworkErrorHandle::kConflictAlertTag);
    ASSERT_NE(conflict, nullptr);
    // The first other button is "Sign in again", at index 1. The flag must drop at once, before
    // the loop runs.
    conflict->buttonFirstOtherTapped();
    EXPECT_FALSE(handle->isShowAlert());
    // Calling an empty block would throw, so the test stops here if no new sign-in was asked for.
    ASSERT_TRUE(recorder.reLoginBlock);
    for (size_t i = 0; i < c.stages.size(); ++i) {
      recorder.reLoginBlock(c.stages[i].first, c.stages[i].second);
      platform::runUntilIdle();
      if (!c.hud[i].empty()) EXPECT_EQ(hudText(), c.hud[i]) << "stage " << c.stages[i].first;
    }
    platform::runFor(0.5);
    EXPECT_EQ(recorder.pushParameters, c.pushParameters);
    auto failed = alertTagged(KVNetworkErrorHandle::kReLoginFailedAlertTag);
    EXPECT_EQ(failed != nullptr, c.failedAlert);
    if (failed) {
      EXPECT_EQ(failed->title(), "Sign-in failed. Please sign in again.");
      EXPECT_EQ(failed->numberOfButtons(), 1);
      // The sign-out belongs to this tap, so the logouts are compared after it: 1 for the refused
      // row, 0 for the other two.
      failed->buttonCancelTapped();
      platform::runFor(0.5);
    }
    EXPECT_EQ(recorder.logouts, c.logouts);
  }
}

TEST_F(KVNetworkErrorHandleTest, SigningInAgainWithoutNetworkSignsOut) {
  recorder.reachable = false;
  handle->networkErrorHanle(notice(KVIDResponseStatusMutexLogin, kOtherLogin));
  platform::runFor(0.5);
  auto conflict = alertTagged(KVNetworkErrorHandle::kConflictAlertTag);
  ASSERT_NE(conflict, nullptr);
  conflict->buttonFirstOtherTapped();
  platform::runUntilIdle();
  // With no network the handler must not even ask for a new sign-in; it goes straight to the
  // sign-out counted below.
  EXPECT_FALSE(recorder.reLoginBlock);
  EXPECT_EQ(recorder.logouts, 1);
  EXPECT_FALSE(handle->isShowAlert());
}

// The shared handler hears the notice the request layers post, from any
// thread, on the main thread, and signs out through the login manager.
class KVNetworkErrorHandleWorldTest : public tarlin::test::AccountWorld {};

TEST_F(KVNetworkErrorHandleWorldTest, TheSharedHandlerTakesANoticeFromAnyThreadOnTheMainThread) {
  signIn("ada@mail.example.com");
  ASSERT_TRUE(KVLoginManger::isLogin());
  // Taken before the post, so the shared handler exists by the time the notice goes out.
  auto handler = KVNetworkErrorHandle::defaultErrorHandle();
  std::thread poster([] {
    base::NotificationCenter::defaultCenter().postNotificationName(
        kNetworkInvalidateAuthNotification,
        {{"KVIDError", {{"responseStatus", 2002}, {"code", 108}, {"mutime_long", kOtherLogin}}}});
  });
  // After the join the post is complete, yet the main loop has not run; a flag already set here
  // would mean the work was done on the other thread.
  poster.join();
  EXPECT_FALSE(handler->isShowAlert()) << "handled on the poster's thread";
  platform::runFor(0.5);
  EXPECT_TRUE(handler->isShowAlert());
  auto conflict = alertTagged(KVNetworkErrorHandle::kConflictAlertTag);
  ASSERT_NE(conflict, nullptr);
  conflict->buttonCancelTapped();
  // The real sign-out may need several turns of the loop, so the test pumps until the login
  // manager reports it instead of waiting a fixed time.
  EXPECT_TRUE(pumpUntil([] { return !KVLoginManger::isLogin(); }));
  const auto& calls = appDelegate().calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "setWindowRootViewController KVNavigationController"), calls.end())
      << "a sign-in screen is the root";
}

}  // namespace

/*
 * Drives a log-out from the last row of the Me page and checks the numbers published on the login
 * manager's signal, along with the HUD, alerts, recorded events and sign-in state. The fixture
 * subscribes before it shows the page, so the stream is captured from the start. An attempt opens
 * with 1; a following 2 ends it with the user still signed in, and a 3 ends it signed out. Tests
 * set their conditions before the tap, then advance the test world's clock to reach the next
 * stage.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Subscription.h"
#include "devcloud/Envelope.h"
#include "foundation/KVUserInfo.h"
#include "MeWorld.h"
#include "platform/Dispatch.h"
#include "screens/profile/KVProfileViewController.h"
#include "shell/KVLoginManger.h"
#include "ui/lists/KVLimitTableView.h"

namespace {

using platform::ui::IndexPath;
using Stream = std::vector<int64_t>;
using tarlin::test::hudText;

// The log-out row of the Me page, its stream and events.
class KVProfileLogoutTest : public tarlin::test::MeCloudTest {
 protected:
  void SetUp() override {
    MeCloudTest::SetUp();
    subscription = KVLoginManger::sharedInstance()->logoutProcessSignal().subscribeNext([this](const int64_t& value) {
      published.push_back(value);
      onMain.push_back(platform::isMainThread());
    });
    page = me().show(std::make_shared<KVProfileViewController>());
  }
  // The callback captures this fixture and writes to its vectors, so the subscription ends before
  // the base class takes its world down.
  void TearDown() override {
    subscription.unsubscribe();
    MeCloudTest::TearDown();
  }
  // The row is found by counting from the end: with four sections the index is 3. The assertion
  // returns from this helper alone, so after a failed selection the calling test still runs on.
  void tapLogout(double wait = 1) {
    const size_t last = page->tableView()->numberOfSections() - 1;
    page->tableView()->setContentOffset(platform::ui::Point{0, 200}, false);
    ASSERT_TRUE(world().driver().selectRow(page->tableView(), IndexPath{last, 0}));
    world().advance(wait);
  }
  // Something for the pre-logout upload to send.
  static void changeProfile() { KVUserInfo::defaultUserInfo()->setStepGoal(9000); }
  static void bindBand() {
    KVBandInfo::defaultBandInfo()->updateDeviceIDCurrentMACIDCurrentUUID("C80F10AABBCC0001", "C80F10AABBCC", "uuid-1");
  }
  // An empty list also gives true, so pair this with a check on what was published.
  bool everyPublicationOnMain() const {
    for (bool main : onMain) {
      if (!main) return false;
    }
    return true;
  }

  std::shared_ptr<KVProfileViewController> page;
  base::Subscription subscription;
  Stream published;
  // One entry for each value in published, at the same index.
  std::vector<bool> onMain;
};

TEST_F(KVProfileLogoutTest, WithoutANetworkTheProcedureEndsAtOnce) {
  me().offline();
  // The short wait is part of the check: the whole attempt has to be over within 0.2 seconds.
  tapLogout(0.2);
  EXPECT_EQ(published, (Stream{1, 2}));
  EXPECT_EQ(me().attributesOf("LogoutNetStatus"), (std::map<std::string, std::string>{{"NetStatus", "0"}}));
  EXPECT_EQ(hudText(), "No network connection");
  EXPECT_FALSE(me().shownAlert()) << "no confirmation";
  EXPECT_FALSE(page->currentDate());
  EXPECT_TRUE(KVLoginManger::isLogin());
}

TEST_F(KVProfileLogoutTest, WithNothingToUploadTheConfirmationShowsAtOnceAndCancelEnds) {
  tapLogout(0.2);
  EXPECT_FALSE(me().hudShown()) << "no spinner";
  EXPECT_EQ(me().shownAlertTitle(), "Sign out of this account?");
  EXPECT_EQ(me().attributesOf("LogoutNetStatus"), (std::map<std::string, std::string>{{"NetStatus", "1"}}));
  EXPECT_TRUE(page->currentDate());
  // Button 0 cancels and button 1 confirms the log-out.
  ASSERT_TRUE(me().answerAlert(0));
  EXPECT_EQ(published, (Stream{1, 2}));
  EXPECT_EQ(me().countOf("LogoutStart"), 0u);
  EXPECT_TRUE(page->currentDate()) << "kept until the next attempt";
  EXPECT_TRUE(KVLoginManger::isLogin());
}

TEST_F(KVProfileLogoutTest, AFailingUploadEndsWithItsAlertAndKeepsTheUserSignedIn) {
  changeProfile();
  cloud.setHandler("POST", "/v1/user/users.json", [](const devcloud::Request&) {
    return devcloud::Reply::json(500, {{"message", "down"}});
  });
  // After 0.2 seconds the upload is still running, so its spinner text and the blocked swipe can
  // be seen; the ten seconds further down let the failure arrive.
  tapLogout(0.2);
  EXPECT_EQ(hudText(), "Uploading your data…");
  EXPECT_FALSE(page->isAllowLeftSwipe()) << "no swipe-back during the upload";
  world().advance(10);
  EXPECT_EQ(published, (Stream{1, 2}));
  EXPECT_EQ(me().attributesOf("LogoutFail"), (std::map<std::string, std::string>{{"Reason", "2"}}));
  EXPECT_EQ(me().shownAlertTitle(), "Your data could not be uploaded. Please try again before signing out.");
  EXPECT_TRUE(page->isAllowLeftSwipe());
  EXPECT_FALSE(me().hudShown());
  ASSERT_TRUE(me().answerAlert(0));
  EXPECT_EQ(published, (Stream{1, 2})) << "the alert's button does nothing more";
  EXPECT_TRUE(KVLoginManger::isLogin());
  EXPECT_FALSE(KVUserInfo::defaultUserInfo()->getSysServiceUsersDict().empty()) << "the change is kept";
}

TEST_F(KVProfileLogoutTest, AConfirmedLogOutUploadsFirstAndReportsTheBandAndTheTimeItTook) {
  changeProfile();
  bindBand();
  tapLogout(0.2);
  world().advance(10);
  EXPECT_EQ(requestsTo("/v1/user/users.json"), 1u);
  ASSERT_EQ(me().shownAlertTitle(), "Sign out of this account?");
  // Time spent with the alert open. The lower bound of 5 on the reported time holds because these
  // seconds are included.
  world().advance(5);
  ASSERT_TRUE(me().answerAlert(1));
  world().advance(5);
  EXPECT_EQ(published, (Stream{1, 3}));
  EXPECT_TRUE(everyPublicationOnMain());
  const auto names = me().eventNames();
  const auto start = std::find(names.begin(), names.end(), "LogoutStart");
  ASSERT_NE(start, names.end());
  // The search starts at LogoutStart, so a distance of 1 means that MeLogOff is the very next
  // event.
  EXPECT_EQ(std::find(start, names.end(), "MeLogOff") - start, 1) << "the log-off follows the confirmation";
  const auto success = me().attributesOf("LogoutSuccess");
  EXPECT_EQ(success.at("LinkBand"), "1") << "read before the stores were cleared";
  EXPECT_GE(std::atof(success.at("Time").c_str()), 5) << "the confirmation's seconds count";
  // With six decimals the text ends seven characters after the point's index: in "12.345678" the
  // point is at 2 and the size is 9.
  EXPECT_EQ(success.at("Time").find('.') + 7, success.at("Time").size()) << "six decimals";
  EXPECT_FALSE(page->currentDate());
  EXPECT_TRUE(page->isAllowLeftSwipe());
  EXPECT_FALSE(KVLoginManger::isLogin());
}

TEST_F(KVProfileLogoutTest, AUserWithoutABandLogsOutWithLinkBandZero) {
  tapLogout(0.2);
  ASSERT_TRUE(me().answerAlert(1));
  world().advance(5);
  EXPECT_EQ(published, (Stream{1, 3}));
  EXPECT_EQ(me().attributesOf("LogoutSuccess").at("LinkBand"), "0");
}

}  // namespace

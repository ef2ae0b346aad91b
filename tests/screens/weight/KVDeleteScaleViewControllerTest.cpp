/*
 * Drives the screen that removes a bound scale, against a simulated scale and the development
 * cloud. A test opens the screen, brings the connection into the state it needs, confirms the
 * deletion and lets time run, then checks the texts the progress indicator showed, the unbind
 * requests the cloud got, the refresh notifications and the screen left on top. Two tests skip the
 * dialog and feed states straight into `unbindWithSignal`.
 */
#include "screens/weight/KVDeleteScaleViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ScaleScreensWorld.h"
#include "base/NotificationCenter.h"
#include "blesim/SimulatedScale.h"
#include "devcloud/DevCloud.h"
#include "devworld/DataWorld.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "scalecontrol/KVScaleInfo.h"
#include "scalecontrol/KVScaleWeightLogic.h"
#include "scalecontrol/ScaleLogicDelegate.h"
#include "support/ui/RecordingController.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/hud/ZRProgressHUD.h"

namespace weighttest {
namespace {

using Removal = KVDeleteScaleViewController;

class KVDeleteScaleViewControllerTest : public ScaleScreensWorld {
 protected:
  void SetUp() override {
    ScaleScreensWorld::SetUp();
    // Registered under the fixture's address with a callback that captures it, so TearDown has to
    // remove it before the fixture is destroyed.
    base::NotificationCenter::defaultCenter().addObserver(this, Removal::kRefreshDevicesNotification,
                                                          [this](const base::Notification&) { ++refreshes; });
  }
  void TearDown() override {
    base::NotificationCenter::defaultCenter().removeObserver(this);
    ScaleScreensWorld::TearDown();
  }

  // The removal over the device page, over the my-devices page when asked.
  void open(bool myDevicesBelow) {
    removal = std::make_shared<Removal>();
    auto log = std::make_shared<tarlin::test::CallbackLog>();
    myDevices = tarlin::test::RecordingController::make(Removal::kMyDevicesClassName, log);
    show(removal, myDevicesBelow ? std::static_pointer_cast<platform::ui::ViewController>(myDevices) : nullptr);
    if (myDevicesBelow) {
      auto stack = navigation->viewControllers();
      // Inserted just before the top, which turns my-devices, removal into my-devices, device
      // page, removal. Success then has to go back past the device page, and a single pop would
      // not reach the expected screen.
      stack.insert(stack.end() - 1, tarlin::test::RecordingController::make("KVScaleViewController", log));
      navigation->setViewControllers(stack, false);
      world.settle();
    }
  }
  // Answers the delete question with button 1, which goes ahead; in the warnings further down, 0
  // cancels and 1 continues.
  void confirm() {
    ASSERT_TRUE(world.driver().tap(world.one<platform::ui::Button>(Removal::kDeleteId)));
    world.advance(0.5);
    auto asked = shownAlert();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->title(), "scale_delete_alert_title");
    ASSERT_TRUE(answerShownAlert(1));
  }
  // Moves time in short steps, keeping each text the progress indicator shows.
  void run(double seconds) {
    // Steps of a tenth of a second, because a text that came and went within one long advance
    // would be missed.
    for (double t = 0; t < seconds; t += 0.1) {
      world.advance(0.1);
      auto label = ZRProgressHUD::sharedView()->existingStatusLabel();
      const std::string text = label ? label->text() : "";
      // Only a change is recorded: A, A, B, A is kept as A, B, A. The list is not cleared between
      // runs, so `hudShowed` answers for the whole test so far.
      if (!text.empty() && (hud.empty() || hud.back() != text)) hud.push_back(text);
    }
  }
  bool hudShowed(const std::string& text) const { return std::find(hud.begin(), hud.end(), text) != hud.end(); }
  size_t unbindRequests() const {
    size_t n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& request : cloud().requests()) n += request.path == "/v1/device/unbind.json";
    return n;
  }
  // Switching Bluetooth on is enough, as the open screen itself asks for the connection. False
  // means that 30 seconds passed without one, so `open` has to come first.
  bool connect() {
    setBluetooth(true);
    return runUntil([] { return KVScaleWeightLogic::shareLogic()->isConnectedScale(); }, 30);
  }

  std::shared_ptr<Removal> removal;
  std::shared_ptr<tarlin::test::RecordingController> myDevices;
  std::vector<std::string> hud;
  int refreshes = 0;
};

TEST_F(KVDeleteScaleViewControllerTest, RemovingAConnectedScaleReturnsToTheMyDevicesPageAndRefreshesIt) {
  open(true);
  ASSERT_TRUE(connect()) << "the screen asks for a connection as it appears";
  confirm();
  // Long enough for the whole exchange with the scale, the unbind request and the way back to the
  // page below.
  run(12);
  EXPECT_TRUE(hudShowed(Removal::kDeletingText));
  EXPECT_TRUE(hudShowed(Removal::kDeletedText));
  EXPECT_EQ(unbindRequests(), 1u);
  EXPECT_FALSE(KVScaleInfo::defaultScaleInfo()->hasBindedScaleBool());
  EXPECT_EQ(navigation->topViewController(), myDevices);
  EXPECT_EQ(refreshes, 1);
}

TEST_F(KVDeleteScaleViewControllerTest, WithoutAMyDevicesPageBelowSuccessPopsOneScreenAndPostsNothing) {
  open(false);
  const size_t depth = navigation->viewControllers().size();
  // Feeds the final state in directly, so neither a connection nor a confirmation is needed. The
  // depth is taken beforehand to show that exactly one screen goes.
  removal->unbindWithSignal(ScaleStateUnbound);
  world.advance(1);
  EXPECT_EQ(navigation->viewControllers().size(), depth - 1);
  EXPECT_EQ(refreshes, 0);
  EXPECT_FALSE(removal->navigationControllersContainsMyDevicesVC());
}

TEST_F(KVDeleteScaleViewControllerTest, ANotConnectedScaleWarnsAndCancelLeavesItBound) {
  setBluetooth(true);
  // Set before the screen opens, so that its very first attempt to connect is refused.
  world.data().scale()->setConnectBehaviour(platform::ble::ConnectBehaviour::refuse);
  open(true);
  // Waits for the attempt to end, so the confirmation meets a scale that is not connected rather
  // than one still connecting.
  ASSERT_TRUE(runUntil([] { return !KVScaleWeightLogic::shareLogic()->isConnecting(); }, 30));
  confirm();
  run(0.5);
  EXPECT_TRUE(hudShowed(Removal::kDeletingText));
  auto warning = shownAlert();
  // It stands above the progress indicator: a person can answer it.
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->message(), Removal::kNotConnectedWarning);
  ASSERT_TRUE(answerShownAlert(0));
  // Cancelling the warning comes before any request to the cloud, so the scale stays bound and the
  // screen stays up for the second try.
  EXPECT_EQ(unbindRequests(), 0u);
  EXPECT_TRUE(KVScaleInfo::defaultScaleInfo()->hasBindedScaleBool());
  EXPECT_EQ(navigation->topViewController(), removal);

  // Continuing unbinds all the same.
  confirm();
  // `confirm` has already answered the delete question; this answer goes to the warning that
  // follows it.
  ASSERT_TRUE(answerShownAlert(1));
  run(6);
  // Counted over the whole test: the cancelled try added nothing, so the one request is from this
  // try.
  EXPECT_EQ(unbindRequests(), 1u);
  EXPECT_TRUE(hudShowed(Removal::kDeletedText));
  EXPECT_EQ(navigation->topViewController(), myDevices);
}

TEST_F(KVDeleteScaleViewControllerTest, StatesDuringTheRemovalWarnFailOrSucceed) {
  open(true);
  struct Case {
    int64_t state;
    const char* warning;  // null: none
  };
  // The two states without a connection share one warning, a failed sync has its own, and a
  // connected scale raises none.
  for (const Case& c : {Case{ScaleStateNotConnected, Removal::kNotConnectedWarning},
                        Case{ScaleStateDisconnected, Removal::kNotConnectedWarning},
                        Case{ScaleStateSyncFailed, Removal::kSyncFailedWarning}, Case{ScaleStateConnected, nullptr}}) {
    removal->unbindWithSignal(c.state);
    world.advance(0.5);
    auto warning = shownAlert();
    if (!c.warning) {
      EXPECT_FALSE(warning) << c.state;
      continue;
    }
    ASSERT_TRUE(warning) << c.state;
    EXPECT_EQ(warning->message(), c.warning);
    // Each warning is answered before the next state, so the next `shownAlert` cannot find the old
    // one.
    ASSERT_TRUE(answerShownAlert(0));
  }
  removal->unbindWithSignal(ScaleStateUnbindFailed);
  // `run` rather than a plain advance, since only `run` records the indicator's texts.
  run(0.5);
  EXPECT_TRUE(hudShowed(Removal::kDeleteFailedText));
  EXPECT_EQ(navigation->topViewController(), removal) << "the scale stays bound; try again";
}

TEST_F(KVDeleteScaleViewControllerTest, WithBluetoothOffAConfirmationOnlyAsksToSwitchItOn) {
  setBluetooth(false);
  open(true);
  // The delete question still appears with Bluetooth off, as `confirm` requires it; the removal
  // goes no further than that answer.
  confirm();
  run(1);
  EXPECT_FALSE(hudShowed(Removal::kDeletingText));
  // No warning about the connection either: that one belongs to a removal that has begun.
  EXPECT_FALSE(shownAlert());
  EXPECT_EQ(unbindRequests(), 0u);
  EXPECT_TRUE(KVScaleInfo::defaultScaleInfo()->hasBindedScaleBool());
}

}  // namespace
}  // namespace weighttest

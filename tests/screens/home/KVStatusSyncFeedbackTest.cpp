/*
 * Drives the status screen through band synchronisations and checks what the user sees and what is
 * reported: the spinning ring with its percentage, the failure, battery and no-band toasts, the
 * firmware prompt, the rebuilt timeline and the diagnostics report. Pulls and taps go through the
 * UI driver, while band states and battery records are sent straight into the shared BandLogic,
 * whose signals the screen hears. The ring answers band states only while BandLogic's current
 * operation is a synchronisation, so tests that send states by hand run synchroniseOnce first.
 * Waiting is done with settle, advance and runUntil.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "StatusWorld.h"
#include "band/sync/BandLogic.h"
#include "band/sync/BandOperations.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/JsonParse.h"
#include "ble/profile/BandBatteryInfo.h"
#include "cloud/user/KVUserInteractionHistory.h"
#include "devcloud/MobileActivityService.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "devworld/Steps.h"
#include "foundation/KVAppCommonInfo.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/MobileDeviceIdentifier.h"
#include "platform/motion/SimulatedMotion.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "screens/home/KVRotationView.h"
#include "screens/home/KVStatusGoalView.h"
#include "support/TestSupport.h"
#include "ui/lists/KVLimitTableView.h"

namespace home::test {
namespace {

using Lines = std::vector<std::string>;

// A battery record as the band sends it, charged on 2026-02-27.
BandBatteryInfo battery(uint8_t level, uint8_t status = 1) {
  // The level is the first byte and the status the last; the bytes between are the same for every
  // record, so tests vary only these two.
  return BandBatteryInfo::initWithBandBatteryData({level, 26, 1, 27, 9, 0, 0, 0, 0, status});
}

// A label may carry its text as an attributed string, and then that one is read; text() is used
// only when there is none.
std::string textOf(const platform::ui::Label& label) {
  return label.attributedText() ? label.attributedText()->string() : label.text();
}

// Looks for a part of a line, so a prefix or suffix on the console line does not matter.
bool holds(const Lines& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// An upgrade that starts and never moves on.
struct HeldUpgrade : BandFwUpgradeOperation {
  // Because it always reports work in progress, BandLogic keeps the upgrade as its current
  // operation for as long as the test needs.
  bool isWorkingOn() const override { return true; }
  void startFwUprade() override { ++starts; }
  int starts = 0;
};

class KVStatusSyncFeedbackTest : public StatusScreenTest {
 protected:
  // Returns a copy, so a count or an entry taken from it does not change when later reports
  // arrive.
  std::vector<devcloud::MobileActivityService::Activity> activities() const {
    return world().data().development().mobileActivities().activities();
  }
  // Pulls the timeline down by `distance` points and lets go.
  void pull(KVStatusViewController& screen, double distance) {
    // The finger has to travel twice the distance that the table is to move. For a syncOffsetY of
    // 47, a pull of 47 + 5 = 52 points is a drag of 104.
    ASSERT_TRUE(world().driver().drag(screen.tableView, {0, 2 * distance}));
  }
  bool ringIdle(KVStatusViewController& screen) {
    return screen.rotationView->rotationStatus() == KVRotationView::kIdle;
  }
  // A synchronisation run to its end, so that the band controller's operation is synchronise.
  void synchroniseOnce(KVStatusViewController& screen) {
    BandLogic::shareInstance()->startSyncData();
    // Waits for the start before waiting for the end. The flag is also false before the run
    // begins, so the second wait alone could succeed at once without any synchronisation.
    ASSERT_TRUE(runUntil([&] { return screen.isSyncZenTrixData(); }, 30));
    ASSERT_TRUE(runUntil([&] { return !screen.isSyncZenTrixData() && ringIdle(screen); }, 120));
  }
  void state(int64_t value) {
    // Puts the state into the signal as if the band had sent it, then settles so that the screen
    // has reacted before the caller looks.
    BandLogic::shareInstance()->sendBandStateSingal(value);
    world().settle();
  }
};

TEST_F(KVStatusSyncFeedbackTest,
       APullSynchronisesTheBandWithItsPercentageThenReportsTheDiagnosticsAndRebuildsTheTimeline) {
  open();
  auto screen = show();
  ASSERT_NE(screen, nullptr);
  // A marker word that real data does not produce here. If it is still in the timeline afterwards,
  // the timeline was not rebuilt.
  screen->reloadTimeLineData({word("seeded")});
  devworld::storeWalkEndingNow(*world().data().band(), 40);
  const BandBatteryInfo charged = battery(80);
  KVBandInfo::defaultBandInfo()->updateBatteryInfo(charged);
  // Reports and events may already exist from the start-up, so the checks below compare with these
  // two counts instead of with zero.
  const size_t reported = activities().size();
  const size_t from = eventCount();
  std::vector<double> progress;
  auto heard = BandLogic::shareInstance()->syncSignal().subscribeNext([&](const double& p) { progress.push_back(p); });

  Lines console = consoleOf([&] {
    // Five points on either side of the threshold separate a pull that is ignored from one that
    // starts a synchronisation.
    pull(*screen, screen->headerLayout().syncOffsetY - 5);
    EXPECT_FALSE(screen->isSyncZenTrixData()) << "a pull short of the threshold starts nothing";
    pull(*screen, screen->headerLayout().syncOffsetY + 5);
    EXPECT_TRUE(screen->isSyncZenTrixData());
    pull(*screen, screen->headerLayout().syncOffsetY + 5);  // while synchronising: nothing more
    ASSERT_TRUE(runUntil([&] { return !screen->isSyncZenTrixData() && ringIdle(*screen); }, 120));
    // The ring may close before the diagnostics report has been sent, so the remaining work is run
    // before the reports are counted.
    world().settle();
  });
  // One event for three pulls: neither the short pull nor the one made during the synchronisation
  // is recorded.
  EXPECT_EQ(events(from), Lines{"HomePullDownPage"});
  // The percentage showed beside the ring, and went with the ring's close.
  ASSERT_FALSE(progress.empty());
  // The signal already carries percent, and the label rounds instead of cutting: 99.6 would show
  // as 100%.
  EXPECT_EQ(screen->progressLabel->text(), std::to_string(static_cast<int>(std::lround(progress.back()))) + "%");
  EXPECT_TRUE(screen->progressLabel->isHidden());
  EXPECT_FALSE(screen->dataSource().empty());
  EXPECT_NE(screen->dataSource().back().front()->word, "seeded") << "the timeline was rebuilt from the day's data";
  // The hand-synchronisation flag of today's sleep end.
  auto today = KVBandDataModel::modelOfDate(platform::Clock::current().now());
  ASSERT_TRUE(today.ok() && today.value() && today.value()->summaryOfBand);
  // The flag's key is the sleep end of today's summary written as text, so the summary has to
  // exist before the flag can be looked up.
  EXPECT_TRUE(
      KVUserInteractionHistory::shareInstance().boolForKey(std::to_string(today.value()->summaryOfBand->sleepStop)));

  // One report, its details a JSON text inside the body.
  ASSERT_EQ(activities().size(), reported + 1);
  const devcloud::MobileActivityService::Activity activity = activities().back();
  EXPECT_EQ(activity.activityType, "DIAGNOSTICS");
  EXPECT_EQ(activity.userId, KVUserInfo::defaultUserInfo()->getUserId());
  // The body is parsed twice: first as an object with exactly two members, then its details
  // member, which is a text that itself holds JSON.
  const base::json body = base::parseJson(activity.body);
  ASSERT_TRUE(body.is_object());
  EXPECT_EQ(body.size(), 2u);
  EXPECT_EQ(body.value("mobileDeviceId", ""), platform::MobileDeviceIdentifier::identifier());
  ASSERT_TRUE(body["details"].is_string());
  const base::json details = base::parseJson(body["details"].get<std::string>());
  auto info = KVBandInfo::defaultBandInfo();
  EXPECT_EQ(details.value("deviceId", ""), info->currentPeripheralDeviceID());
  EXPECT_EQ(details.value("firmwareVersion", ""), info->prettyBandFirmwareVersion());
  // The band info keeps the reboot count as text while the report carries a number. The default of
  // -1 makes a missing key fail instead of passing for a zero.
  EXPECT_EQ(details.value("rebootCount", -1), std::stoll(info->getyRebootCount()));
  // An unknown date counts as 0 seconds. A missing key reads as -1 in the checks below, so the two
  // cases cannot be confused.
  auto seconds = [](const std::optional<base::Date>& date) { return date ? date->timeIntervalSince1970() : 0.0; };
  EXPECT_EQ(details.value("oldTimeBeforeSync", -1.0), seconds(info->peripheralSyncOldTime()));
  EXPECT_EQ(details.value("newTimeAfterSync", -1.0), seconds(info->peripheralSyncNewTime()));
  // Makes sure that the record really has a charge date; otherwise the next check could pass by
  // comparing 0 with 0.
  ASSERT_TRUE(charged.lastChargeDate());
  EXPECT_EQ(details.value("lastCharge", -1.0), seconds(charged.lastChargeDate()));
  // The two texts say that uploading the device diagnostics succeeded and that it failed. Exactly
  // the first may appear.
  EXPECT_TRUE(holds(console, "上传设备诊断信息成功"));
  EXPECT_FALSE(holds(console, "上传设备诊断信息失败"));
  // Lines that mention the device diagnostics must name neither the user id nor the identifier of
  // the phone, although the report itself carries both.
  for (const std::string& line : console) {
    if (line.find("设备诊断") == std::string::npos) continue;
    EXPECT_EQ(line.find(KVUserInfo::defaultUserInfo()->getUserId()), std::string::npos) << line;
    EXPECT_EQ(line.find(platform::MobileDeviceIdentifier::identifier()), std::string::npos) << line;
  }
}

// A band never read (no clock, no battery record, no reboot count) reports
// zeros and empty texts.
class KVStatusDiagnosticsTest : public tarlin::test::TempHome {};

TEST_F(KVStatusDiagnosticsTest, UnknownDiagnosticsGoOutAsZeroOrEmptyText) {
  auto info = KVBandInfo::defaultBandInfo();
  // The band info is a shared instance, so values left in it would otherwise be reported in place
  // of the unknown ones.
  info->clear();
  const base::json details = KVStatusViewController::deviceDiagnosticsDetails();
  // details is const, and operator[] on a const JSON object requires the key to exist. The keys
  // are thus part of the check: unknown values are sent, not left out.
  EXPECT_EQ(details["oldTimeBeforeSync"], 0);
  EXPECT_EQ(details["newTimeAfterSync"], 0);
  EXPECT_EQ(details["lastCharge"], 0);
  EXPECT_EQ(details["deviceId"], "");
  EXPECT_EQ(details["rebootCount"], 0);
  EXPECT_TRUE(details["firmwareVersion"].is_string());
}

TEST_F(KVStatusSyncFeedbackTest, AnUnreachableDiagnosticsServiceLeavesTheErrorLineAloneAndANewSyncSendsAFreshReport) {
  open();
  auto screen = show();
  auto& service = world().data().development().mobileActivities();
  // From here the service answers each report with 503, until setReply(std::nullopt) below brings
  // its normal answer back.
  service.setReply(devcloud::Reply::json(503, {{"message", "down for the test"}}));
  // synchroniseOnce also asserts that the run ends, so a failed report must not keep the ring
  // spinning or the screen synchronising.
  Lines failed = consoleOf([&] { synchroniseOnce(*screen); });
  EXPECT_TRUE(holds(failed, "上传设备诊断信息失败"));
  EXPECT_FALSE(holds(failed, "上传设备诊断信息成功"));
  service.setReply(std::nullopt);
  const size_t before = activities().size();
  Lines succeeded = consoleOf([&] { synchroniseOnce(*screen); });
  EXPECT_TRUE(holds(succeeded, "上传设备诊断信息成功"));
  // Exactly one more: the report that failed before is not sent again along with the new one.
  EXPECT_EQ(activities().size(), before + 1);
}

TEST_F(KVStatusSyncFeedbackTest, BandStatesDriveTheRingOnlyWhileTheControllerSynchronises) {
  open();
  // After the start-up, which registers the real upgrade.
  auto upgrade = std::make_shared<HeldUpgrade>();
  // The maker hands out the same object each time, so the test can watch its starts counter while
  // BandLogic uses it.
  BandLogic::setFwUpgradeLogicMaker([upgrade](std::weak_ptr<BandFwUpgradeDelegate>) { return upgrade; });
  auto screen = show();
  // Leaves synchronise as the current operation, which the next line checks. Without it the states
  // below would be ignored and the test would prove nothing.
  synchroniseOnce(*screen);
  ASSERT_EQ(BandLogic::shareInstance()->curOperType(), kBandOperSync);
  auto title = std::as_const(*screen).stepGoalView()->labelTitle();
  for (int64_t start : {kBandStateConnecting, kBandStateSyncStarted}) {
    SCOPED_TRACE(start);
    // The failure toast is put up by hand first, so that the alpha of 0 checked below shows that
    // the start took it away.
    screen->setFailureToastAlpha(KVStatusViewController::kToastShownAlpha, false);
    state(start);
    EXPECT_EQ(screen->rotationView->rotationStatus(), KVRotationView::kSpinning);
    EXPECT_TRUE(screen->isSyncZenTrixData());
    EXPECT_EQ(screen->toastViewContainer()->alpha(), 0);
    // The ring takes the title's place while it spins, and the title has to be back once the run
    // is over.
    EXPECT_EQ(title->alpha(), 0);
    state(kBandStateSyncSucceeded);
    // The ring closes with an animation, so its idle state is waited for and not expected right
    // after the success.
    ASSERT_TRUE(runUntil([&] { return !screen->isSyncZenTrixData() && ringIdle(*screen); }));
    EXPECT_FALSE(title->isHidden());
  }
  // None of these states may start the ring or mark the screen as synchronising, even though the
  // current operation is still synchronise.
  for (int64_t other : {6, 7, 8, 9, 10, 11}) {
    state(other);
    EXPECT_TRUE(ringIdle(*screen)) << other;
    EXPECT_FALSE(screen->isSyncZenTrixData()) << other;
  }
  // Another operation (an upgrade that never moves): only the console hears the states.
  BandLogic::shareInstance()->startUpgradeFW();
  // The upgrade has to have begun before the state is sent; until then the current operation could
  // still be the synchronisation.
  ASSERT_TRUE(runUntil([&] { return upgrade->starts == 1; }));
  ASSERT_EQ(BandLogic::shareInstance()->curOperType(), kBandOperFwUpgrade);
  // The very state that started the ring above now leaves only a console line.
  Lines console = consoleOf([&] { state(kBandStateSyncStarted); });
  EXPECT_TRUE(ringIdle(*screen));
  EXPECT_FALSE(screen->isSyncZenTrixData());
  EXPECT_TRUE(holds(console, "首页同步--->not sync operate type???"));
}

TEST_F(KVStatusSyncFeedbackTest, TheFailureTextTellsAFailureWithinThirtySecondsOfThePreviousApart) {
  open();
  auto screen = show();
  synchroniseOnce(*screen);
  struct Case {
    double after;  // seconds after the previous failure
    int64_t failure;
    const char* text;
  };
  // Each gap is at least one second longer than after says, because the loop advances the clock by
  // 1 after every failure. The second failure thus comes about 11 seconds after the first and gets
  // the Bluetooth text. The third comes more than 30 seconds after the second and gets the power
  // text again. The first has no failure before it.
  const Case cases[] = {{0, kBandStateSyncFailed, "home_connectError_power"},
                        {10, kBandStateConnectFailed, "home_connectError_bluetooth"},
                        {30, kBandStateSyncFailed, "home_connectError_power"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    world().advance(c.after);
    // A failure is sent only after a start, so the wait below proves that a failing run also stops
    // the ring and clears the synchronising flag.
    state(kBandStateSyncStarted);
    state(c.failure);
    ASSERT_TRUE(runUntil([&] { return !screen->isSyncZenTrixData() && ringIdle(*screen); }));
    world().advance(1);
    EXPECT_EQ(textOf(*screen->labelFailReasonContent), c.text);
    EXPECT_EQ(screen->toastViewContainer()->alpha(), KVStatusViewController::kToastShownAlpha);
    // Any drag of the timeline puts the toast away.
    ASSERT_TRUE(world().driver().drag(screen->tableView, {0, -20}));
    EXPECT_EQ(screen->toastViewContainer()->alpha(), 0);
  }
}

TEST_F(KVStatusSyncFeedbackTest, TheLowBatteryToastFromFifteenPercentDownUnlessChargingAndAfterTheFailureToast) {
  open();
  auto screen = show();
  synchroniseOnce(*screen);
  // Has to come before the first record: a battery record sent without this subscription would not
  // reach the toast.
  state(kBandStateConnected);  // the battery subscription of this connection
  world().advance(1);
  auto toast = screen->toastViewContainerForBattery();
  auto send = [&](std::optional<BandBatteryInfo> record) {
    BandLogic::shareInstance()->batteryInfoSignal().sendNext(record);
    world().advance(1);
  };
  struct Case {
    const char* name;
    std::optional<BandBatteryInfo> record;
    double alpha;
    bool due;
  };
  // The cases build on each other. 15 % shows the toast, and a missing record leaves it as it was.
  // 10 % while charging takes it down and clears the due flag, 150 changes nothing, and 12 % shows
  // it again. Reordering them changes the expected values.
  const Case cases[] = {
      {"16 %: nothing", battery(16), 0, false},
      {"15 %: shown", battery(15), KVStatusViewController::kToastShownAlpha, true},
      {"no record: nothing", std::nullopt, KVStatusViewController::kToastShownAlpha, true},
      {"10 % while charging: hidden", battery(10, BandBatteryInfo::kStatusCharging), 0, false},
      {"a level above 100: nothing", battery(150), 0, false},
      {"12 %: shown", battery(12), KVStatusViewController::kToastShownAlpha, true},
  };
  for (const Case& c : cases) {
    send(c.record);
    EXPECT_EQ(toast->alpha(), c.alpha) << c.name;
    EXPECT_EQ(screen->aBettaryToastNeedShow(), c.due) << c.name;
  }
  // The table's text is the format, checked: these tables answer the key, which has no
  // place for the level, and the formatter marks the extra argument instead of failing.
  EXPECT_EQ(textOf(*screen->labelFailForBattery), "home_lowPower_quickly_charge%!(EXTRA int=12)");

  // The failure toast goes first; the battery toast comes back when it is put away.
  screen->setFailureToastAlpha(KVStatusViewController::kToastShownAlpha, false);
  EXPECT_EQ(toast->alpha(), 0);
  // A new low record while the failure toast is up must not put the battery toast on top of it.
  send(battery(12));
  EXPECT_EQ(toast->alpha(), 0);
  // Finds the first button directly inside the toast. The empty pointer at the end is spelled out
  // because both returns of a lambda without a declared type must have the same type.
  auto close = [](const std::shared_ptr<platform::ui::View>& container) {
    for (const auto& sub : container->subviews()) {
      if (auto button = std::dynamic_pointer_cast<platform::ui::Button>(sub)) return button;
    }
    return std::shared_ptr<platform::ui::Button>();
  };
  ASSERT_TRUE(world().driver().tap(close(screen->toastViewContainer())));
  world().advance(1);
  EXPECT_EQ(toast->alpha(), KVStatusViewController::kToastShownAlpha);
  // Closing the battery toast itself clears the due flag, unlike hiding it behind the failure
  // toast, after which it came back.
  ASSERT_TRUE(world().driver().tap(close(toast)));
  world().advance(1);
  EXPECT_EQ(toast->alpha(), 0);
  EXPECT_FALSE(screen->aBettaryToastNeedShow());
}

TEST_F(KVStatusSyncFeedbackTest,
       TheFirmwarePromptAtFourPercentOrLessComesOncePerProcessAndTheTimelineIsRebuiltEachTime) {
  open({.olderFirmware = true});
  // At 3 % the prompt shows the low-power page, which starts no upgrade.
  KVBandInfo::defaultBandInfo()->updateBatteryInfo(battery(3));
  auto common = KVAppCommonInfo::defaultAppCommonInfo();
  // Holds the prompt back during the first synchronisation. As it comes only once per process, a
  // prompt shown here would use up the one that the first case below waits for.
  common->setAppSignForWithoutUpgradeFW(true);
  auto screen = show();
  synchroniseOnce(*screen);
  EXPECT_EQ(navigation()->presentedViewController(), nullptr) << "not while a run holds the band";
  ASSERT_TRUE(KVBandInfo::defaultBandInfo()->currentBatteryInfo());
  // The run talks to the band and could have replaced the record. The prompt depends on the level,
  // so the 3 % has to be still there.
  ASSERT_EQ(KVBandInfo::defaultBandInfo()->currentBatteryInfo()->batteryLevel(), 3);
  common->setAppSignForWithoutUpgradeFW(false);
  struct Case {
    const char* name;
    const char* presented;
  };
  const Case cases[] = {{"the first time", "KVFirmwareUpdateViewController"}, {"once per process", "none"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeded anew in each case, so that the second success also has to rebuild the timeline
    // although it shows no prompt.
    screen->reloadTimeLineData({word("seeded")});
    state(kBandStateSyncSucceeded);
    world().advance(1);
    auto shown = navigation()->presentedViewController();
    EXPECT_EQ(shown ? shown->className() : "none", std::string(c.presented));
    EXPECT_NE(screen->dataSource().back().front()->word, "seeded") << "the timeline is rebuilt in every case";
    // Without the dismissal the second case would still find the first prompt presented and could
    // not tell that no new one came.
    if (shown) navigation()->dismissViewControllerAnimated(false);
    world().advance(1);
  }
}

TEST_F(KVStatusSyncFeedbackTest, WithoutABandAPullFetchesThePhonesStepsOrFlashesTheNoBandToast) {
  open({.bandBound = false});
  auto screen = show();
  world().advance(5);
  const size_t from = eventCount();
  pull(*screen, screen->headerLayout().syncOffsetY + 5);
  // Without a band the pull must still come to an end: the ring closes and the flag drops once the
  // phone's steps are in.
  EXPECT_TRUE(runUntil([&] { return !screen->isSyncZenTrixData() && ringIdle(*screen); }));
  EXPECT_EQ(screen->notBindViewContainer->alpha(), 0) << "the phone counts the steps";

  auto motion =
      std::dynamic_pointer_cast<platform::motion::SimulatedMotionServices>(platform::motion::MotionServices::device());
  ASSERT_NE(motion, nullptr);
  // Takes away the phone's own counter, so a pull has no source of steps left and the toast is the
  // only answer.
  motion->setStepCountingAvailable(false);
  pull(*screen, screen->headerLayout().syncOffsetY + 5);
  world().advance(0.5);
  EXPECT_EQ(screen->notBindViewContainer->alpha(), KVStatusViewController::kToastShownAlpha);
  // Half a second after the pull the toast is up, and one and a half seconds after it the toast
  // has gone without a tap.
  world().advance(1);
  EXPECT_EQ(screen->notBindViewContainer->alpha(), 0) << "for about a second";
  EXPECT_EQ(events(from), Lines{}) << "no band, no pull-down event";
  // The motion services are reached through a static accessor, so the change could outlast this
  // test; counting is switched on again for whatever runs next.
  motion->setStepCountingAvailable(true);
}

}  // namespace
}  // namespace home::test

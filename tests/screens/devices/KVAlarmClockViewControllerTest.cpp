#include "screens/devices/KVAlarmClockViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "base/JsonParse.h"
#include "base/Localization.h"
#include "ble/profile/AlarmClockItem.h"
#include "energy/TLEnergyEventManager.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "screens/devices/KVALarmClockTipsViewController.h"
#include "screens/devices/KVAlarmClockDetailViewController.h"
#include "shell/KVLoginManger.h"
#include "support/BandLogicWorld.h"
#include "support/TestSupport.h"
#include "support/ui/ScreenWorld.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "devcloud/DevCloud.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/style/KVAppColor.h"
#include "DevicesTestSupport.h"

namespace {

using List = KVAlarmClockViewController;
using Cell = KVAlarmClockCell;
using Factory = KVAlarmClockCellModelFactory;
using Detail = KVAlarmClockDetailViewController;
using tarlin::test::ScreenWorld;
using tarlin::test::virtualClock;

// 2026-03-02 is a Monday, in the tests' Shanghai zone; the tests start at 08:00.
base::Date at(int day, int hour, int minute) {
  return base::Calendar::dateFromComponents({2026, 3, day, hour, minute, 0}).value();
}

AlarmClockItem slot(uint8_t index, bool visible, bool enabled, int hour, int minute, uint8_t dow, int day = 2) {
  AlarmClockItem item;
  item.setIndex(index);
  item.setVisible(visible);
  item.setEnable(enabled ? 1 : 0);
  item.setYear(2026);
  item.setMonth(2);
  item.setDay(static_cast<uint8_t>(day));
  item.setHour(static_cast<uint8_t>(hour));
  item.setMin(static_cast<uint8_t>(minute));
  item.setDow(dow);
  return item;
}

// `visible` alarms at 06:00, 06:01, ... every day, then hidden slots up to ten.
std::vector<AlarmClockItem> alarms(size_t visible) {
  std::vector<AlarmClockItem> slots;
  for (size_t k = 0; k < std::max<size_t>(visible, 10); ++k) {
    slots.push_back(slot(static_cast<uint8_t>(k), k < visible, false, 6, static_cast<int>(k), 127));
  }
  return slots;
}

bool energyRecorded(const std::string& id) {
  for (const TLEnergyEvent& e : TLEnergyEventManager::localEventsToday()) {
    if (e.eventId == id) return true;
  }
  return false;
}

// The alarm list over the band stack; the screen's own appearance connects.
class KVAlarmClockViewControllerTest : public devices::test::BandScreensTest {
 protected:
  std::shared_ptr<List> open() {
    screen = std::make_shared<List>();
    show(screen);
    return screen;
  }
  // Opens the list and waits for the band and the bar's slide.
  std::shared_ptr<List> openConnected() {
    open();
    EXPECT_TRUE(runUntil([&] { return screen->isConnected(); }, 60));
    world.advance(0.5);
    return screen;
  }
  std::shared_ptr<Cell> cell(size_t row) const {
    return std::dynamic_pointer_cast<Cell>(screen->tableView->cellForRowAtIndexPath({0, row}));
  }
  const Factory::Section& rows() const { return Factory::sharedInstance()->alarmClockCellModels().front(); }
  std::vector<int> rowSlots() const {
    std::vector<int> out;
    for (const auto& row : rows()) out.push_back(row->bandIndex);
    return out;
  }
  // The slot as the band holds it: index, enable, year - 2000, month 0-based, day, hour, minute, second, window, days.
  std::vector<int> onBand(uint8_t index) const {
    const auto held = band_->alarms();
    auto found = held.find(index);
    if (found == held.end()) return {};
    return std::vector<int>(found->second.begin() + 1, found->second.end());
  }

  std::shared_ptr<List> screen;
};

// Not connected the bar shows, the rows are grey and locked and add and
// edit are off; once the band connects the bar slides up in 0.382 s and
// everything opens.
TEST_F(KVAlarmClockViewControllerTest, TheBandConnectingSlidesTheBarAwayAndOpensTheRows) {
  open();
  EXPECT_EQ(screen->errorView->errorType(), KVFunctionReminderErrorTypeConnecting);
  EXPECT_EQ(screen->navigationTitle->text(), base::localized("alarmClock_clock"));
  EXPECT_EQ(screen->buttonAdd->currentTitle(), base::localized("alarmClock_add"));
  EXPECT_FALSE(screen->isConnected());
  EXPECT_EQ(screen->connectingContainer->alpha(), 1);
  EXPECT_EQ(screen->connectingContainerTopConstraint, 0);
  EXPECT_EQ(screen->connectingContainer->backgroundColor(), KVAppColor::kvConnectingColor());
  EXPECT_FALSE(screen->buttonAdd->isEnabled());
  EXPECT_FALSE(screen->buttonEdit->isEnabled());
  ASSERT_NE(cell(0), nullptr);
  EXPECT_FALSE(cell(0)->isUserInteractionEnabled());
  EXPECT_EQ(cell(0)->switchContainer->alpha(), Cell::kDisconnectedAlpha);
  EXPECT_EQ(cell(0)->labelItemDetailName->textColor(), KVAppColor::kvDisabledLightGrayTextColor());

  ASSERT_TRUE(runUntil([&] { return screen->isConnected(); }, 60));
  const double sliding = screen->connectingContainer->layer()->presentationLayer()->opacity();
  EXPECT_GT(sliding, 0);
  EXPECT_LT(sliding, 1);
  world.advance(0.4);
  EXPECT_EQ(screen->connectingContainerTopConstraint, -List::kContainerHeight);
  EXPECT_EQ(screen->connectingContainer->alpha(), 0);
  EXPECT_EQ(screen->tableViewContainer->frame().minY(), 64) << "the list moved up under the bar's place";
  EXPECT_TRUE(screen->buttonAdd->isEnabled());
  EXPECT_TRUE(screen->buttonEdit->isEnabled());
  EXPECT_TRUE(cell(0)->isUserInteractionEnabled());
  EXPECT_EQ(cell(0)->switchContainer->alpha(), 1);
  EXPECT_EQ(cell(0)->labelItemDetailName->textColor(), KVAppColor::kvLightGrayTextColor());
  EXPECT_EQ(cell(0)->labelItemDetailName->text(), base::localized("clock_workDay"));

  // A connection failure locks everything again.
  logic_->sendBandStateSingal(kBandStateConnectFailed);
  world.advance(0.5);
  EXPECT_FALSE(screen->isConnected());
  EXPECT_EQ(screen->errorView->errorType(), KVFunctionReminderErrorTypeNearby);
  EXPECT_EQ(screen->connectingContainer->alpha(), 1);
  EXPECT_FALSE(screen->buttonAdd->isEnabled());
  EXPECT_FALSE(cell(1)->isUserInteractionEnabled());
}

// Switching on records the event with text and number, the energy event
// and, once per installation, the volume event; the band gets the slot.
TEST_F(KVAlarmClockViewControllerTest, SwitchingWritesTheSlotAndRecordsTheEvents) {
  openConnected();
  const size_t before = devices::test::events().size();
  tap(cell(0)->switchAlarmClock);
  EXPECT_TRUE(hudShows());
  EXPECT_EQ(screen->indexPathDidSwitch(), (platform::ui::IndexPath{0, 0}));
  ASSERT_TRUE(outcome());
  // At 08:00:00 an 08:00 alarm rings tomorrow.
  EXPECT_EQ(onBand(0), (std::vector<int>{0, 1, 26, 2, 3, 8, 0, 0, 0, 31}));
  EXPECT_TRUE(rows()[0]->enabled);
  EXPECT_TRUE(energyRecorded(List::kEnergyEvent));
  tap(cell(0)->switchAlarmClock);
  ASSERT_TRUE(outcome());
  EXPECT_EQ(onBand(0).at(1), 0);
  tap(cell(0)->switchAlarmClock);
  ASSERT_TRUE(outcome());
  std::vector<std::string> heard;
  for (const std::string& e : devices::test::events(before)) {
    if (e.rfind("ReminderAlarm", 0) == 0) heard.push_back(e);
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"ReminderAlarmOn_Off ClickStatus=1", "ReminderAlarmOn_Off ClickStatus=1",
                                             "ReminderAlarmOnVolume", "ReminderAlarmSave Result=1",
                                             "ReminderAlarmOn_Off ClickStatus=0", "ReminderAlarmSave Result=1",
                                             "ReminderAlarmOn_Off ClickStatus=1", "ReminderAlarmOn_Off ClickStatus=1",
                                             "ReminderAlarmSave Result=1"}));
  EXPECT_EQ(cell(0)->switchAlarmClock->isOn(), true);
}

// A refused write: the switched row returns to its former state without an
// alert; an add, a save and both deletes show the alert and leave the list
// as it was.
TEST_F(KVAlarmClockViewControllerTest, ARefusedWriteLeavesTheListAsItWas) {
  openConnected();
  silenceBand();
  tap(cell(1)->switchAlarmClock);
  EXPECT_TRUE(rows()[1]->enabled) << "the cell sets the row as switched";
  ASSERT_TRUE(outcome());
  EXPECT_FALSE(rows()[1]->enabled);
  EXPECT_FALSE(cell(1)->switchAlarmClock->isOn());
  EXPECT_EQ(screen->tableView->lastRowAnimation(), platform::ui::TableViewRowAnimation::fade);
  EXPECT_EQ(alertMessage(), "");

  const auto rowOf = [&](size_t k) { return std::make_shared<KVAlarmClockCellModel>(*rows()[k]); };
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  Detail detail;
  const Case cases[] = {
      {"add",
       [&] {
         screen->alarmClockDetailViewControllerDidAddAlarmClockCellModel(
             detail,
             std::make_shared<KVAlarmClockCellModel>(KVAlarmClockCellModel::initWithTimeCycleArray(at(2, 21, 0), {})));
       }},
      {"save", [&] { screen->alarmClockDetailViewControllerDidEditAlarmClockCellModel(detail, rowOf(0)); }},
      {"delete from the edit screen",
       [&] { screen->alarmClockDetailViewControllerDidDeleteAlarmClockCellModel(detail, rowOf(0)); }},
      {"delete from the list",
       [&] {
         tap(screen->buttonEdit);
         world.advance(0.5);
         tap(cell(0)->buttonDelete);
         ASSERT_TRUE(devices::test::answerAlert(List::kDeleteConfirmIndex));
       }},
  };
  const auto stored = KVBandInfo::defaultBandInfo()->allBandAlarmClock();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    world.settle();
    EXPECT_TRUE(hudShows());
    ASSERT_TRUE(outcome());
    EXPECT_EQ(alertMessage(), base::localized("clock_saveError"));
    ASSERT_TRUE(devices::test::answerAlert(0));
    EXPECT_EQ(rowSlots(), (std::vector<int>{0, 1}));
    EXPECT_EQ(screen->tableView->numberOfRowsInSection(0), 2u);
    EXPECT_EQ(KVBandInfo::defaultBandInfo()->allBandAlarmClock(), stored);
  }
  EXPECT_TRUE(band_->alarms().empty());
}

// Ten alarms refuse an eleventh with the limit in the alert (a store of
// eleven lists them all and refuses too); nine open the add screen on a new
// alarm, switched on, now, no days.
TEST_F(KVAlarmClockViewControllerTest, TenAlarmsRefuseAnAddAndNineOpenIt) {
  for (size_t count : {11u, 10u, 9u}) {
    SCOPED_TRACE(count);
    KVBandInfo::defaultBandInfo()->setAlarms(alarms(count));
    Factory::sharedInstance()->clear();
    openConnected();
    EXPECT_EQ(screen->tableView->numberOfRowsInSection(0), count);
    tap(screen->buttonAdd);
    world.advance(1);
    if (count >= 10) {
      EXPECT_EQ(alertMessage(), base::stringWithFormat(base::localized("clock_add"), 10L));
      EXPECT_EQ(navigation->topViewController(), screen);
      ASSERT_TRUE(devices::test::answerAlert(0));
      continue;
    }
    EXPECT_EQ(alertMessage(), "");
    auto detail = std::dynamic_pointer_cast<Detail>(navigation->topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->viewType, Detail::kViewTypeAdd);
    EXPECT_TRUE(detail->model->enabled);
    EXPECT_TRUE(detail->model->cycleArray.empty());
    EXPECT_LE(virtualClock().now().timeIntervalSinceDate(detail->model->time), 1.5) << "made when add was tapped";
  }
}

// Rows act only in editing mode: then the delete button slides in (0.35 s),
// the switch gives way to the arrow, and a tap opens the edit screen on a
// copy, so leaving it by back (days changed or not) changes nothing.
TEST_F(KVAlarmClockViewControllerTest, RowsOpenOnlyInEditingModeAndOnACopy) {
  openConnected();
  ASSERT_TRUE(world.driver().selectRow(screen->tableView, {0, 1}));
  world.advance(1);
  EXPECT_EQ(navigation->topViewController(), screen);

  tap(screen->buttonEdit);
  EXPECT_EQ(screen->buttonEdit->imageForState(platform::ui::ControlState::normal)->name(),
            "remind_appbar_finish_icon_n");
  world.advance(0.15);
  const double sliding = cell(1)->buttonContainerView->layer()->presentationLayer()->opacity();
  EXPECT_GT(sliding, 0);
  EXPECT_LT(sliding, 1);
  world.advance(0.3);
  EXPECT_EQ(cell(1)->buttonContainerViewLeftConstraint, Cell::kButtonLeftEditing);
  EXPECT_EQ(cell(1)->labelsContainerViewRightConstraint, Cell::kLabelsRightEditing);
  EXPECT_EQ(cell(1)->buttonContainerView->frame().minX(), Cell::kButtonLeftEditing);
  EXPECT_EQ(cell(1)->switchContainer->alpha(), 0);
  EXPECT_EQ(cell(1)->imageViewArrow->alpha(), 1);

  const auto listed = rows()[1];
  ASSERT_TRUE(world.driver().selectRow(screen->tableView, {0, 1}));
  world.advance(1);
  auto detail = std::dynamic_pointer_cast<Detail>(navigation->topViewController());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->viewType, Detail::kViewTypeEdit);
  EXPECT_NE(detail->model, listed);
  EXPECT_EQ(detail->model->bandIndex, listed->bandIndex);
  EXPECT_EQ(detail->model->cycleArray, listed->cycleArray);
  // Other days and another time, then back twice.
  ASSERT_TRUE(world.driver().selectRow(detail->tableView, {0, 0}));
  world.advance(1);
  auto picker = std::dynamic_pointer_cast<KVAlarmClockSelectViewController>(navigation->topViewController());
  ASSERT_NE(picker, nullptr);
  ASSERT_TRUE(world.driver().selectRow(picker->tableView, {0, 3}));
  tap(world.one<platform::ui::Button>(KVAlarmClockSelectViewController::kBackId));
  world.advance(1);
  world.driver().pick(*detail->datePicker, at(2, 5, 5).timeIntervalSince1970());
  tap(world.one<platform::ui::Button>(Detail::kBackId));
  world.advance(1);
  EXPECT_EQ(navigation->topViewController(), screen);
  EXPECT_EQ(rows()[1], listed);
  EXPECT_EQ(listed->cycleArray, (std::vector<int64_t>{1, 7}));
  EXPECT_EQ(base::Calendar::components(listed->time).hour, 9);
  EXPECT_TRUE(band_->alarms().empty());
  EXPECT_FALSE(screen->tableView->isEditing()) << "appearing leaves editing mode";
}

// A delete is confirmed first; the only row slides out to the left and the
// empty view fades in. A row gone before the confirmation writes nothing.
TEST_F(KVAlarmClockViewControllerTest, DeletingTheOnlyAlarmShowsTheEmptyView) {
  KVBandInfo::defaultBandInfo()->setAlarms(alarms(1));
  openConnected();
  EXPECT_EQ(screen->emptyContainer->alpha(), 0);
  tap(screen->buttonEdit);
  world.advance(0.5);
  tap(cell(0)->buttonDelete);
  EXPECT_EQ(screen->indexPathWillBeDelete(), (platform::ui::IndexPath{0, 0}));
  EXPECT_EQ(alertMessage(), base::localized("clock_deleteConfirm"));
  ASSERT_TRUE(devices::test::answerAlert(List::kDeleteCancelIndex));
  EXPECT_FALSE(hudShows());
  EXPECT_EQ(rows().size(), 1u);

  tap(cell(0)->buttonDelete);
  ASSERT_TRUE(devices::test::answerAlert(List::kDeleteConfirmIndex));
  ASSERT_TRUE(outcome());
  EXPECT_EQ(onBand(0).at(0), 0) << "written off";
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(screen->tableView->lastRowAnimation(), platform::ui::TableViewRowAnimation::left);
  world.advance(0.3);
  EXPECT_EQ(screen->emptyContainer->alpha(), 1);
  EXPECT_EQ(screen->tableView->alpha(), 0);
  EXPECT_FALSE(screen->buttonEdit->isEnabled()) << "nothing left to edit";
}

// The outcome of a switch whose row went meanwhile puts nothing back and
// says so on the console.
TEST_F(KVAlarmClockViewControllerTest, ARefusedSwitchOfARowThatWentIsIgnored) {
  openConnected();
  silenceBand();
  tap(cell(1)->switchAlarmClock);
  const auto kept = rows()[0];
  Factory::sharedInstance()->setAlarmClockCellModels({{kept}});
  auto console = platform::Console::capture();
  ASSERT_TRUE(outcome());
  EXPECT_NE(console.text().find("alarm list: no switched row to put back"), std::string::npos);
  EXPECT_FALSE(kept->enabled);
  EXPECT_EQ(alertMessage(), "");
}

// A delete confirmed once its row has gone (the list changed under the
// alert) writes nothing: the progress indicator goes and the list reloads.
TEST_F(KVAlarmClockViewControllerTest, ADeleteConfirmedAfterItsRowWentWritesNothing) {
  openConnected();
  tap(screen->buttonEdit);
  world.advance(0.5);
  tap(cell(1)->buttonDelete);
  Factory::sharedInstance()->setAlarmClockCellModels({{rows()[0]}});
  ASSERT_TRUE(devices::test::answerAlert(List::kDeleteConfirmIndex));
  world.advance(1);
  EXPECT_FALSE(hudShows());
  EXPECT_EQ(screen->tableView->numberOfRowsInSection(0), 1u);
  EXPECT_TRUE(band_->alarms().empty());
  EXPECT_EQ(devices::test::shownAlert(), nullptr);
}

// Saving 07:00 at 10:15 from the add screen puts tomorrow 07:00 on the band
// in the free slot; the row joins the list in time order.
TEST_F(KVAlarmClockViewControllerTest, AnAlarmAddedForAnHourPassedTodayRingsTomorrow) {
  virtualClock().setNow(at(2, 10, 15));
  openConnected();
  tap(screen->buttonAdd);
  world.advance(1);
  auto detail = std::dynamic_pointer_cast<Detail>(navigation->topViewController());
  ASSERT_NE(detail, nullptr);
  world.driver().pick(*detail->datePicker, at(2, 7, 0).timeIntervalSince1970());
  tap(detail->buttonSave);
  world.advance(1);
  ASSERT_TRUE(outcome());
  EXPECT_EQ(onBand(2), (std::vector<int>{2, 1, 26, 2, 3, 7, 0, 0, 0, 0}));
  EXPECT_EQ(rowSlots(), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(screen->tableView->numberOfRowsInSection(0), 3u);
  EXPECT_TRUE(rows()[0]->conneted);
}

// A one-off alarm shows its stored state until 60 s past its time, then
// its switch shows off while the row stays on.
TEST_F(KVAlarmClockViewControllerTest, AOneOffAlarmLongPastShowsItsSwitchOff) {
  // Stored on for 09:00 and 09:30 today, built into rows at 08:00.
  std::vector<AlarmClockItem> stored = alarms(0);
  stored[0] = slot(0, true, true, 9, 0, 0);
  stored[1] = slot(1, true, true, 9, 30, 0);
  KVBandInfo::defaultBandInfo()->setAlarms(stored);
  (void)rows();
  virtualClock().setNow(at(2, 9, 0).dateByAddingTimeInterval(50));
  openConnected();
  EXPECT_TRUE(rows()[0]->enabled);
  EXPECT_TRUE(cell(0)->switchAlarmClock->isOn()) << "under a minute past: shown as stored";
  EXPECT_TRUE(cell(1)->switchAlarmClock->isOn()) << "in the future";
  virtualClock().setNow(at(2, 9, 1).dateByAddingTimeInterval(1));
  screen->tableView->reloadData();
  world.advance(1);
  EXPECT_FALSE(cell(0)->switchAlarmClock->isOn());
  EXPECT_TRUE(rows()[0]->enabled) << "only what is shown";
}

// The alarm list on the development world, signed in without a band; the
// tests that connect bind a band no radio answers, so every attempt fails.
class KVAlarmClockViewControllerWorldTest : public ::testing::Test {
 protected:
  KVAlarmClockViewControllerWorldTest() : world(ScreenWorld::Options{.signedInWeek = true, .bandBound = false}) {}
  void SetUp() override { devices::test::startAnalytics(); }

  std::shared_ptr<List> open() {
    screen = std::make_shared<List>();
    navigation = world.showInNavigation(screen);
    return screen;
  }
  bool failed() {
    return devices::test::runUntil(
        [] { return BandLogic::shareInstance()->curStateSignal() == kBandStateConnectFailed; }, 300);
  }
  devcloud::DevCloud& cloud() const { return world.data().development().cloud(); }
  // The band settings of each upload so far.
  std::vector<base::json> uploads() const {
    std::vector<base::json> out;
    for (const auto& request : cloud().requests()) {
      if (request.method == "POST" && request.path == "/v1/user/devices.json") {
        out.push_back(base::parseJson(request.paramOr("params")));
      }
    }
    return out;
  }

  ScreenWorld world;
  std::shared_ptr<List> screen;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

// Failures alternate the banner's two texts; Bluetooth coming back
// reconnects only after a failure or with Bluetooth off, a disconnection
// always does.
TEST_F(KVAlarmClockViewControllerWorldTest, FailuresAlternateTheBannerAndOnlySomeStatesReconnect) {
  KVBandInfo::defaultBandInfo()->updateDeviceIDCurrentMACIDCurrentUUID("away", "C80F10000001", "");
  int attempts = 0;
  auto connecting = BandLogic::shareInstance()->bandStateSignal().subscribeNext([&](const int64_t& state) {
    if (state == kBandStateConnecting) ++attempts;
  });
  open();
  EXPECT_EQ(screen->errorView->errorType(), KVFunctionReminderErrorTypeConnecting);
  ASSERT_TRUE(failed());
  world.settle();
  EXPECT_EQ(screen->errorView->errorType(), KVFunctionReminderErrorTypeNearby);
  ASSERT_TRUE(world.driver().tap(screen->errorView->buttonRetry));
  EXPECT_EQ(screen->errorView->errorType(), KVFunctionReminderErrorTypeConnecting);
  ASSERT_TRUE(devices::test::runUntil([&] { return screen->errorView->errorType() != 1001; }, 300));
  EXPECT_EQ(screen->errorView->errorType(), KVFunctionReminderErrorTypeBluetoothRestart);
  EXPECT_EQ(attempts, 2);

  struct Step {
    int64_t state;
    int64_t bannerBefore;  // 0: as it is
    int64_t bannerAfter;
    int attemptsAfter;
  };
  const Step steps[] = {
      {kBandStateBluetoothOff, 0, KVFunctionReminderErrorTypeBluetoothOff, 2},
      {kBandStateBluetoothOn, 0, KVFunctionReminderErrorTypeConnecting, 3},
      {kBandStateBluetoothOn, KVFunctionReminderErrorTypeConnecting, KVFunctionReminderErrorTypeConnecting, 3},
      {kBandStateDisconnected, KVFunctionReminderErrorTypeConnecting, KVFunctionReminderErrorTypeConnecting, 4},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.state);
    // Each step starts from an attempt that has ended.
    ASSERT_TRUE(devices::test::runUntil(
        [] { return BandLogic::shareInstance()->curStateSignal() != kBandStateConnecting; }, 300));
    world.settle();
    if (step.bannerBefore) screen->errorView->setErrorType(step.bannerBefore);
    BandLogic::shareInstance()->sendBandStateSingal(step.state);
    world.settle();
    EXPECT_EQ(screen->errorView->errorType(), step.bannerAfter);
    EXPECT_EQ(attempts, step.attemptsAfter);
    EXPECT_FALSE(screen->isConnected());
    EXPECT_EQ(screen->connectingContainer->alpha(), 1);
  }
  ASSERT_TRUE(failed());
  connecting.unsubscribe();
}

// Each disappearance uploads what changed: popped, and covered by a pushed screen.
TEST_F(KVAlarmClockViewControllerWorldTest, EachDisappearanceUploadsTheChangedSettings) {
  open();
  KVBandInfo::defaultBandInfo()->updatePhoneCallNotify(std::string("15"));
  navigation->pushViewController(platform::ui::ViewController::create(), false);
  ASSERT_TRUE(devices::test::runUntil([&] { return uploads().size() == 1; }, 30));
  EXPECT_EQ(uploads()[0].value("inComingCallNotifyTime", ""), "15");
  navigation->popViewControllerAnimated(false);
  world.settle();
  KVBandInfo::defaultBandInfo()->updatebandAlarmClock();
  navigation->popViewControllerAnimated(false);
  ASSERT_TRUE(devices::test::runUntil([&] { return uploads().size() == 2; }, 30));
  EXPECT_TRUE(uploads()[1].contains("alarm_clock"));
}

// The tips page comes once per installation: not again after it was
// closed, nor after a sign-out.
TEST_F(KVAlarmClockViewControllerWorldTest, TheTipsShowOnceAlsoAcrossASignOut) {
  open();
  screen->showShutDownClockTips();
  world.advance(1);
  auto tips = std::dynamic_pointer_cast<KVALarmClockTipsViewController>(navigation->presentedViewController());
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(tips->tipsLabel->text(), "clock_alarmClock_tips");
  EXPECT_EQ(tips->tipsLabel->textAlignment(), platform::ui::TextAlignment::center);
  EXPECT_EQ(tips->confimButton->currentTitle(), "public_Iknow");
  ASSERT_TRUE(world.driver().tap(tips->confimButton));
  world.advance(1);
  EXPECT_EQ(navigation->presentedViewController(), nullptr);
  screen->showShutDownClockTips();
  world.advance(1);
  EXPECT_EQ(navigation->presentedViewController(), nullptr);

  KVLoginManger::sharedInstance()->logout();
  world.advance(2);
  open();
  screen->showShutDownClockTips();
  world.advance(1);
  EXPECT_EQ(navigation->presentedViewController(), nullptr);
  EXPECT_TRUE(platform::Preferences::standard().boolForKey(List::kTipsSavedKey));
}

// The tips read from the left on the two narrow phones.
struct TipsPhone {
  const char* name;
  platform::ui::DeviceProfile profile;
  platform::ui::TextAlignment alignment;
};

class KVALarmClockTipsViewControllerTest : public ::testing::TestWithParam<TipsPhone> {};

TEST_P(KVALarmClockTipsViewControllerTest, NarrowPhonesAlignTheTipsLeft) {
  ScreenWorld world(ScreenWorld::Options{.profile = GetParam().profile});
  devices::test::registerDevicesScreensAlone();
  auto tips = std::make_shared<KVALarmClockTipsViewController>();
  world.setRoot(tips);
  EXPECT_EQ(tips->tipsLabel->textAlignment(), GetParam().alignment);
}

INSTANTIATE_TEST_SUITE_P(Phones, KVALarmClockTipsViewControllerTest,
                         ::testing::Values(TipsPhone{"three5", platform::ui::DeviceProfile::phone3Point5Inch(),
                                                     platform::ui::TextAlignment::left},
                                           TipsPhone{"four", platform::ui::DeviceProfile::phone4Inch(),
                                                     platform::ui::TextAlignment::left},
                                           TipsPhone{"four7", platform::ui::DeviceProfile::phone4Point7Inch(),
                                                     platform::ui::TextAlignment::center}),
                         [](const ::testing::TestParamInfo<TipsPhone>& info) { return std::string(info.param.name); });

}  // namespace

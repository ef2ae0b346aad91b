/*
 * Runs the band settings screen against a simulated band and checks what it shows, stores and
 * sends. Most tests open the screen on a bound band, then feed in band states or battery records
 * at the band logic and read back labels, containers, rows and the bytes the band received. The
 * last test starts with no band and follows the bind from the search screen to the wear position
 * and the call reminder prompt. Time moves only when a test advances the simulated world, so the
 * order of settle, advance and check decides what each assertion sees. The row models are shared
 * by the band screens, and stored band values sit in shared objects, so what one step changes
 * there is still in place for the next.
 */
#include "screens/devices/KVBandViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "foundation/KVAppCommonInfo.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "ble/core/BLEHospital.h"
#include "devworld/DataWorld.h"
#include "platform/ble/SimulatedCentral.h"
#include "screens/devices/KVBandCell.h"
#include "screens/devices/KVBandPairingModeViewController.h"
#include "screens/devices/KVBandSearchViewController.h"
#include "screens/devices/KVReminderRecoverViewController.h"
#include "screens/devices/KVDevicesUnbindViewController.h"
#include "screens/devices/KVFirmwareUpdateViewController.h"
#include "ui/dialogs/KVActionSheet.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/lists/KVLimitTableView.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/views/KVProgressLabel.h"
#include "DevicesTestSupport.h"

namespace {

using Band = KVBandViewController;
using tarlin::test::UiQuery;

// A battery record as the band sends it, charged `hoursAgo` before now.
BandBatteryInfo record(int64_t level, int64_t status, double hoursAgo) {
  // A negative hoursAgo gives a charge date in the future; one case below uses -30 for that.
  BandBatteryInfo made;
  made.setBatteryLevel(level);
  made.setBatteryStatus(status);
  made.setLastChargeDate(platform::Clock::current().now().dateByAddingTimeInterval(-hoursAgo * 3600));
  // The record is encoded and decoded again, so the tests work with what the decoder reads back
  // from the bytes and not with the values set above.
  return BandBatteryInfo::initWithBandBatteryData(made.data().value());
}

// Expected texts are built from localization keys, so the checks hold in whatever language the
// tests run; hoursText(5) is the hour format filled in with 5.
std::string hoursText(long hours) { return base::stringWithFormat(base::localized("band_power_fullTime"), hours); }
std::string daysText(long days) { return base::stringWithFormat(base::localized("band_lastChargeDay"), days); }

// The band settings over the band stack with the simulated band bound and
// in range; opening connects it.
class KVBandViewControllerTest : public devices::test::BandScreensTest {
 protected:
  // Stores the screen in the fixture before showing it. The helpers cell() and stateLine() read
  // that member, so a test has to open the screen before it uses them.
  std::shared_ptr<Band> open() {
    screen = std::make_shared<Band>();
    show(screen);
    return screen;
  }
  // A connection that doesn't come within the limit is recorded as a failure but doesn't end the
  // test, because a fatal gtest assertion can't be used in a function that returns a value. The
  // extra second after connecting lets work started by the connection finish before the caller
  // looks.
  std::shared_ptr<Band> openConnected() {
    open();
    EXPECT_TRUE(runUntil([&] { return screen->isConnected(); }, 120));
    world.settle();
    world.advance(1);
    return screen;
  }
  // Gives null when the table has no cell for the row or the cell is of another class. Tests that
  // read the lower rows scroll the table first.
  std::shared_ptr<KVBandCell> cell(size_t row) const {
    return std::dynamic_pointer_cast<KVBandCell>(screen->tableView->cellForRowAtIndexPath({0, row}));
  }
  // A record as the band notifies it.
  void deliver(const BandBatteryInfo& battery) {
    // Enters at the band logic's own callback, so the record reaches the screen by the usual path
    // without the simulated band having to send it. The band's own battery value stays as it was.
    logic_->BandSetupLogicReadOrNotifyBatteryInfo(*logic_->setupLogic(), battery);
    world.settle();
    world.advance(1);
  }
  std::string stateLine() const { return screen->labelNavigationBandState->text(); }
  // Reads the shared model of the first row, not a cell, so the answer doesn't depend on what the
  // table has drawn. Cell colours are checked separately.
  bool findRowEnabled() const { return KVBandCellModelFactory::sharedInstance()->bandCellModels()[0][0]->enabled; }
  std::vector<std::string> writesOn(const char* characteristic) const {
    return tarlin::test::receivedWrites(*band_, characteristic);
  }
  // Find-band commands: on the control point, or as an alert level on
  // firmware that has it.
  size_t findCommands() const {
    // Adds up both ways of sending, so a test can count commands without knowing which one the
    // band's firmware takes. Other values on the same characteristics, such as the wear position
    // on FF05, are left out.
    const auto control = writesOn("FF05");
    const auto alert = writesOn("2A06");
    return static_cast<size_t>(std::count(control.begin(), control.end(), "0800") +
                               std::count(alert.begin(), alert.end(), "03"));
  }

  // Null until open() has run; tests that build further screens keep those in locals.
  std::shared_ptr<Band> screen;
};

TEST_F(KVBandViewControllerTest, ConnectedTheRowsShowTheStoreAndEveryScreenSharesThem) {
  // Set before the screen opens, so that the connection itself brings the 80 % and the five hours
  // checked below.
  band_->setBattery(record(80, 1, 5));
  openConnected();
  EXPECT_EQ(stateLine(), base::localized("band_connect_state"));
  EXPECT_TRUE(UiQuery::isShown(*screen->connectedContainer));
  EXPECT_FALSE(UiQuery::isShown(*screen->notConnectedContainer));
  EXPECT_EQ(screen->labelConnectedPowerNumber->progress(), 80);
  EXPECT_EQ(screen->labelConnectedChargeDay->text(), hoursText(5));
  EXPECT_FALSE(UiQuery::isShown(*screen->connectedLowPowerContainer));
  EXPECT_EQ(screen->unconnectButton->currentTitle(), base::localized("zentrix_remove_zentrix"));

  auto info = KVBandInfo::defaultBandInfo();
  struct Row {
    const char* title;
    std::string detail;
    double detailSize;
  };
  // The array index is also the row number, so the entries must stay in table order. Details come
  // from the band store where it holds them; only the address row uses the smaller size 15.
  const Row rows[] = {
      {"band_searchBand", "", 16},
      {"band_setWearPosition", base::localized("band_wrist"), 16},
      {"band_bandVersion", info->prettyBandFirmwareVersion(), 16},
      {"band_ID", info->currentPeripheralDeviceID(), 16},
      {"band_macAddress", "C8:0F:10:AA:BB:CC", 15},
  };
  // 150 lies within the scroll range the screen accepts, which ends at about 206 (see the header
  // test below).
  screen->tableView->setContentOffset({0, 150}, false);
  world.settle();
  for (size_t k = 0; k < std::size(rows); ++k) {
    SCOPED_TRACE(rows[k].title);
    auto row = cell(k);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->labelItemName->text(), base::localized(rows[k].title));
    EXPECT_EQ(row->labelItemDetailName->text(), rows[k].detail);
    EXPECT_EQ(row->labelItemDetailName->font().pointSize, rows[k].detailSize);
    EXPECT_EQ(row->labelItemName->textColor(), KVAppColor::kvDarkTextColor());
  }
  // The version row was compared with this same string, so an empty version on both sides would
  // have matched unnoticed.
  EXPECT_FALSE(info->prettyBandFirmwareVersion().empty());

  auto other = std::make_shared<Band>();
  navigation->pushViewController(other, false);
  world.settle();
  // Compares addresses, not contents: both screens hold the very same model object, so a row
  // switched off by one is off in the other.
  EXPECT_EQ(other->dataSource()[0][0].get(), screen->dataSource()[0][0].get()) << "one list for every screen";
}

// Each band state's line and view; connecting starts the reading view and
// the others stop it.
TEST_F(KVBandViewControllerTest, BandStatesSetTheLineTheViewAndTheRows) {
  openConnected();
  struct Case {
    int64_t state;
    const char* line;
    bool connected;
    bool reading;
  };
  // The order matters, because connecting leaves the connected flag as it found it. The first
  // entry follows a connected screen and expects true; the second connecting entry follows a
  // failed connection and expects false. The sync state likewise keeps what the failed state
  // before it left behind.
  const Case cases[] = {
      {kBandStateConnecting, "band_connecting_state", true, true},
      {kBandStateConnectFailed, "band_disConnect_state", false, false},
      {kBandStateConnected, "band_connect_state", true, false},
      {kBandStateBluetoothOff, "band_disConnect_state", false, false},
      {kBandStateSyncStarted, "band_disConnect_state", false, false},  // changes nothing
      {kBandStateConnecting, "band_connecting_state", false, true},
      {kBandStateDisconnected, "band_disConnect_state", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    logic_->sendBandStateSingal(c.state);
    world.settle();
    EXPECT_EQ(stateLine(), base::localized(c.line));
    EXPECT_EQ(screen->isConnected(), c.connected);
    EXPECT_EQ(screen->hasTipsTimer(), c.reading);
    // The reading view shows the not-connected view whatever the flag says.
    EXPECT_EQ(UiQuery::isShown(*screen->notConnectedContainer), !c.connected || c.reading);
    // Selection and row colours follow the connected flag alone, so in the first case the rows
    // stay usable although the not-connected view is showing.
    EXPECT_EQ(screen->tableView->allowsSelection, c.connected);
    EXPECT_EQ(cell(1)->isUserInteractionEnabled(), c.connected);
    EXPECT_EQ(cell(1)->labelItemName->textColor(),
              c.connected ? KVAppColor::kvDarkTextColor() : KVAppColor::kvDisabledLightGrayTextColor());
    EXPECT_EQ(cell(0)->imageViewArrow->alpha(), c.connected ? 1 : KVBandCell::kDisabledArrowAlpha);
  }
  EXPECT_EQ(screen->labelNotConnectedBottomTip->text(), base::localized("battery_level_unknown"));
}

TEST_F(KVBandViewControllerTest, BatteryRecordsChooseTheViewTheNumberAndTheCharge) {
  openConnected();
  struct Case {
    const char* name;
    BandBatteryInfo battery;
    bool statusView;
    std::string statusText;
    int64_t number;  // shown on the battery view
    bool lowNotice;
    std::string charge;
    bool findEnabled;
  };
  // The records arrive one after another on the same screen, so each case also has to undo the
  // view left by the one before. The notice shows at 15 % and is gone at 16 %. A level of 200 is
  // shown as 100, 26 hours count as one day, and 3 * 366 days is more than three years even with
  // leap days, which leaves the charge text empty.
  const Case cases[] = {
      {"80 %", record(80, 1, 5), false, "", 80, false, hoursText(5), true},
      {"15 %", record(15, 1, 50), false, "", 15, true, daysText(2), true},
      {"16 %", record(16, 1, 0.5), false, "", 16, false, base::localized("band_power_fullYet"), true},
      {"charging", record(16, BandBatteryInfo::kStatusCharging, 1), true, base::localized("band_charging"), 16, false,
       "", false},
      {"full", record(100, BandBatteryInfo::kStatusFull, 1), true, base::localized("band_power_full"), 16, false, "",
       false},
      {"past the scale", record(200, 1, 26), false, "", 100, false, daysText(1), true},
      {"charged three years ago", record(40, 1, 3 * 366 * 24), false, "", 40, false, "", true},
      {"charged in the future", record(40, 1, -30), false, "", 40, false, base::localized("band_power_fullYet"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    deliver(c.battery);
    EXPECT_EQ(UiQuery::isShown(*screen->connectedFindingContainer), c.statusView);
    EXPECT_EQ(UiQuery::isShown(*screen->connectedBatteryContainer), !c.statusView);
    EXPECT_EQ(findRowEnabled(), c.findEnabled);
    EXPECT_EQ(cell(0)->labelItemName->textColor(),
              c.findEnabled ? KVAppColor::kvDarkTextColor() : KVAppColor::kvDisabledLightGrayTextColor());
    // In the charging and full cases the battery view is hidden, so the number, notice and charge
    // fields of those entries are not checked.
    if (c.statusView) {
      EXPECT_EQ(screen->labelConnectedFinding->text(), c.statusText);
      continue;
    }
    EXPECT_EQ(screen->labelConnectedPowerNumber->progress(), c.number);
    EXPECT_EQ(screen->labelConnectedPowerNumber->text(), std::to_string(c.number));
    EXPECT_EQ(UiQuery::isShown(*screen->connectedLowPowerContainer), c.lowNotice);
    // The notice takes the place of the charge label but doesn't stop its text from being set: the
    // 15 % case, charged 50 hours ago, hides the label and still expects two days in it.
    EXPECT_EQ(screen->labelConnectedChargeDay->isHidden(), c.lowNotice);
    EXPECT_EQ(screen->labelConnectedChargeDay->text(), c.charge);
  }
}

TEST_F(KVBandViewControllerTest, ARecordOfTheSameLevelLeavesTheLowBatteryNoticeAlone) {
  openConnected();
  deliver(record(15, 1, 2));
  ASSERT_TRUE(UiQuery::isShown(*screen->connectedLowPowerContainer));
  // Seen once, the notice may have been put away; the same level keeps it so.
  screen->connectedLowPowerContainer->setHidden(true);
  // Level and status are unchanged and only the charge date moves, from two hours ago to three.
  // That separates the notice, which depends on the level changing, from the charge text, which
  // doesn't.
  deliver(record(15, 1, 3));
  EXPECT_TRUE(screen->connectedLowPowerContainer->isHidden());
  EXPECT_EQ(screen->labelConnectedChargeDay->text(), hoursText(3)) << "the charge text still follows";
}

TEST_F(KVBandViewControllerTest, ChargeTextsByTheTimeSinceTheLastCharge) {
  // One fixed moment serves as both the reference and the base of each charge date, so the
  // differences are exact and the limits at 1 and 24 hours can be tested without drift.
  const base::Date now = platform::Clock::current().now();
  struct Case {
    double hoursAgo;
    std::string text;
  };
  // Parts of a unit are dropped, not rounded: 59 minutes is not yet an hour, 23.99 hours reads 23
  // hours, and 50 hours, a little over two days, reads 2 days.
  const Case cases[] = {
      {0, base::localized("band_power_fullYet")},
      {0.5, base::localized("band_power_fullYet")},
      {59.0 / 60, base::localized("band_power_fullYet")},
      {1, hoursText(1)},
      {5, hoursText(5)},
      {23.99, hoursText(23)},
      {24, daysText(1)},
      {50, daysText(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hoursAgo);
    EXPECT_EQ(Band::chargeTextFrom(now.dateByAddingTimeInterval(-c.hoursAgo * 3600), now), c.text);
  }
}

// The reading view counts 120 half-second ticks; with no state meanwhile
// the cannot-connect view shows, and its button tries again.
TEST_F(KVBandViewControllerTest, TheReadingViewGivesUpAfterSixtySecondsAndTheButtonTriesAgain) {
  openConnected();
  // Both states are sent by hand while the simulated link stays up. Disconnected comes first so
  // that the connected flag is false when connecting starts the reading view.
  logic_->sendBandStateSingal(kBandStateDisconnected);
  logic_->sendBandStateSingal(kBandStateConnecting);
  world.settle();
  EXPECT_EQ(screen->labelNotConnectedBottomTip->text(), base::localized("battery_level_reading"));
  std::vector<std::string> dots;
  for (int tick = 0; tick < 5; ++tick) {
    world.advance(Band::kTipsInterval);
    dots.push_back(screen->labelNotConnectedBottomPointTip->text());
  }
  // The dots repeat every four ticks, starting with none: ticks 1 to 5 show 0, 1, 2, 3 and again 0
  // dots.
  EXPECT_EQ(dots, (std::vector<std::string>{"", "\u00B7", "\u00B7\u00B7", "\u00B7\u00B7\u00B7", ""}));
  // Five ticks have used 2.5 seconds, so this advances 57.25 and stops at 59.75, just before tick
  // 120. The quarter second after it reaches that tick.
  world.advance(60 - 5 * Band::kTipsInterval - 0.25);
  EXPECT_FALSE(UiQuery::isShown(*screen->canNotConnectedContainer));
  world.advance(0.25);
  EXPECT_TRUE(UiQuery::isShown(*screen->canNotConnectedContainer));
  EXPECT_EQ(stateLine(), base::localized("band_disConnect_state_cannot"));
  EXPECT_FALSE(UiQuery::isShown(*screen->labelNotConnectedBottomTip));
  EXPECT_TRUE(screen->hasTipsTimer()) << "the timer runs on until stopped";

  // The band is still connected: asking again answers at once.
  tap(screen->buttonReConnected);
  EXPECT_FALSE(UiQuery::isShown(*screen->canNotConnectedContainer));
  EXPECT_TRUE(screen->isConnected());
  EXPECT_FALSE(screen->hasTipsTimer());
  EXPECT_EQ(stateLine(), base::localized("band_connect_state"));
}

TEST_F(KVBandViewControllerTest, TwoTapsOnFindBandWithinASecondVibrateOnce) {
  openConnected();
  // Remembers how many events were already logged, so that the count at the end covers only this
  // test's taps.
  const size_t before = devices::test::events().size();
  ASSERT_TRUE(world.driver().selectRow(screen->tableView, {0, 0}));
  world.settle();
  EXPECT_TRUE(screen->isZentrixVibrating());
  EXPECT_TRUE(UiQuery::isShown(*screen->connectedFindingContainer));
  world.advance(0.5);
  ASSERT_TRUE(world.driver().selectRow(screen->tableView, {0, 0}));
  world.settle();
  EXPECT_TRUE(runUntil([&] { return findCommands() == 1; }, 5));
  // By now at least 1.1 seconds have passed since the first tap but only about 0.6 since the
  // second. The vibration being over shows that the second tap didn't start the second anew.
  world.advance(0.6);
  EXPECT_FALSE(screen->isZentrixVibrating());
  EXPECT_TRUE(UiQuery::isShown(*screen->connectedBatteryContainer)) << "the battery view is back";
  EXPECT_EQ(findCommands(), 1u);
  ASSERT_TRUE(world.driver().selectRow(screen->tableView, {0, 0}));
  EXPECT_TRUE(runUntil([&] { return findCommands() == 2; }, 5));
  // Three taps so far but two commands: the event is logged for the ignored tap as well.
  const auto heard = devices::test::events(before);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "DeviceFindBand"), 3);

  // Charging, the row is off and a tap finds nothing.
  world.advance(1.5);
  deliver(record(30, BandBatteryInfo::kStatusCharging, 1));
  // Selecting the row still succeeds on the driver's side, so the unchanged command count shows
  // that the screen itself turned the tap down.
  ASSERT_TRUE(world.driver().selectRow(screen->tableView, {0, 0}));
  world.advance(1.5);
  EXPECT_EQ(findCommands(), 2u);
}

// The choice is stored with its write flag and written on the band queue;
// a refused write keeps the flag, and the set-up after the next
// synchronisation writes it.
TEST_F(KVBandViewControllerTest, AWearPositionGoesToTheBandAndARefusedOneWaitsForTheNextSynchronisation) {
  openConnected();
  // Picks a wear position through the sheet, as a user would; the choice is the sheet's row, 0 for
  // wrist and 1 for necklace. A fatal assertion in here leaves only the lambda, and the test goes
  // on after the call.
  auto choose = [&](long choice) {
    ASSERT_TRUE(world.driver().selectRow(screen->tableView, {0, 1}));
    world.advance(0.5);
    auto sheet = world.query().kindOf("KVActionSheet").one<KVActionSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->tag(), Band::kWearSheetTag);
    EXPECT_EQ(sheet->otherButtonTitles(),
              (std::vector<std::string>{base::localized("band_wrist"), base::localized("band_necklace")}));
    ASSERT_TRUE(world.driver().selectRow(sheet->tableView(), {0, static_cast<size_t>(choice)}));
    world.advance(0.5);
  };
  auto info = KVBandInfo::defaultBandInfo();
  choose(1);
  // Waits for the write flag to clear, which happens once the band has answered. Only then is the
  // last write on FF05 certain to exist and be the wear position.
  ASSERT_TRUE(runUntil([&] { return !info->isNendWriteBandWearPosition(); }, 30));
  EXPECT_EQ(info->getWearPosition(), "NECKLACE");
  EXPECT_EQ(writesOn("FF05").back(), "0f01");
  EXPECT_EQ(cell(1)->labelItemDetailName->text(), base::localized("band_necklace"));

  // The band takes the next wear position write but doesn't answer it. The store and the row must
  // show the new choice all the same; only the flag tells that the band has not confirmed it.
  spoilStep("write.wearPoint", tarlin::test::StepFault::silence);
  choose(0);
  world.advance(30);
  EXPECT_EQ(info->getWearPosition(), "HAND");
  EXPECT_TRUE(info->isNendWriteBandWearPosition()) << "refused: still to be written";
  EXPECT_EQ(cell(1)->labelItemDetailName->text(), base::localized("band_wrist"));
  // Counts wrist writes alone, since FF05 also carries the necklace and find-band commands.
  auto wrist = [&] {
    const auto writes = writesOn("FF05");
    return std::count(writes.begin(), writes.end(), "0f00");
  };
  EXPECT_EQ(wrist(), 1) << "sent, never answered";
  logic_->startSyncData();
  ASSERT_TRUE(runUntil([&] { return !info->isNendWriteBandWearPosition(); }, 120));
  // One write from the choice and one from the set-up after the synchronisation: the pending value
  // was sent again exactly once.
  EXPECT_EQ(wrist(), 2);
}

TEST_F(KVBandViewControllerTest, TheHiddenBroadcastSwitchOnlyOverTheAddressRowWhileConnected) {
  openConnected();
  auto& defaults = platform::Preferences::standard();
  screen->tableView->setContentOffset({0, 150}, false);
  world.settle();
  ASSERT_TRUE(world.driver().longPress(cell(2), 1.2));
  world.settle();
  EXPECT_TRUE(writesOn("FF02").empty()) << "the version row";
  // A press of 0.8 seconds on the address row does nothing and one of 1.2 below works, so the
  // required length lies between them.
  ASSERT_TRUE(world.driver().longPress(cell(4), 0.8));
  world.settle();
  EXPECT_TRUE(writesOn("FF02").empty()) << "too short a press";

  // The writes are the whole history on FF02 up to that step, not just the step's own, so the
  // second entry repeats the first one's 01.
  struct Step {
    std::vector<std::string> writes;
    bool stored;
    const char* hud;
  };
  const Step steps[] = {{{"01"}, true, "lab_item_group_BLE_Broadcast_enable"},
                        {{"01", "00"}, false, "lab_item_group_BLE_Broadcast_disable"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.hud);
    ASSERT_TRUE(world.driver().longPress(cell(4), 1.2));
    ASSERT_TRUE(runUntil([&] { return writesOn("FF02").size() == s.writes.size() && hudShows(); }, 10));
    EXPECT_EQ(writesOn("FF02"), s.writes);
    EXPECT_EQ(defaults.boolForKey(Band::kBroadcastStateKey), s.stored);
    EXPECT_EQ(ZRProgressHUD::sharedView()->existingStatusLabel()->text(), base::localized(s.hud));
    // Lets the message go away. If it were still up, the next round's wait could be met by the old
    // message and its text check could read the wrong one.
    world.advance(5);
  }

  band_->dropLink();
  ASSERT_TRUE(runUntil([&] { return !logic_->isConnectedBand(); }, 30));
  // Called directly and not by a long press, so that it is the method's own check of the
  // connection that is tested, not the state of the row.
  screen->toggleBroadcast();
  world.advance(2);
  EXPECT_EQ(writesOn("FF02").size(), 2u) << "not connected: nothing";
}

TEST_F(KVBandViewControllerTest, TheHeaderCollapsesOverHalfOfItsScaledHeight) {
  openConnected();
  const double distance = Band::collapseDistance();
  EXPECT_DOUBLE_EQ(screen->tableViewHeader->frame().size.height, 300 * 1.171875 + 20);
  // Works out to about 205.99 points, so the half distance used below is about 103.
  EXPECT_DOUBLE_EQ(distance, 300 * 1.171875 * 0.5 * 1.171875);
  screen->tableView->setContentOffset({0, distance / 2}, false);
  world.settle();
  // Halfway along, each font is midway between its two sizes: 19.8 for the status label and about
  // 39.25 for the number.
  EXPECT_DOUBLE_EQ(screen->labelConnectedFinding->font().pointSize, 14 + (25.6 - 14) / 2);
  EXPECT_DOUBLE_EQ(screen->labelConnectedPowerNumber->font().pointSize, 30.72 + (47.786667 - 30.72) / 2);
  EXPECT_EQ(screen->labelConnectedPowerNumber->font().name, KVAppFonts::kMediumName);
  // At about 103 points this expects roughly -0.03: the fade is complete after 100 points, and the
  // value isn't held at zero.
  EXPECT_DOUBLE_EQ(screen->imageViewConnected->alpha(), 1 - distance / 2 / 100);
  EXPECT_DOUBLE_EQ(screen->labelConnectedChargeDay->alpha(), 1 - distance / 2 / 100);
  EXPECT_GE(
      screen->connectedBatteryContainer->convertRectToView(screen->connectedBatteryContainer->bounds(), nullptr).minY(),
      64)
      << "the battery stops under the bar";

  // Both ends are tried. The full distance is already refused, as is -5, so the offset stays at
  // the half distance set earlier; a change to the limits has to keep the upper one exclusive.
  screen->tableView->setContentOffset({0, distance}, false);
  screen->tableView->setContentOffset({0, -5}, false);
  EXPECT_DOUBLE_EQ(screen->tableView->contentOffset().y, distance / 2) << "outside the band: refused";
  screen->tableView->setContentOffset({0, 0}, false);
  EXPECT_EQ(screen->tableView->contentOffset().y, 0) << "the resting offset";

  logic_->sendBandStateSingal(kBandStateDisconnected);
  world.settle();
  screen->tableView->setContentOffset({0, distance / 2}, false);
  EXPECT_DOUBLE_EQ(screen->imageViewConnected->alpha(), 1) << "not connected: nothing collapses";
}

// A view in the stack answering to the my-devices page's name.
class MyDevicesPage : public platform::ui::ViewController {
 public:
  const char* className() const override { return Band::kMyDevicesClassName; }
};

TEST_F(KVBandViewControllerTest, BackPostsTheRefreshNoticeAndReturnsToMyDevices) {
  int notices = 0;
  // The observer writes to a local by reference, so it has to be removed before the test returns;
  // the last line does that.
  base::NotificationCenter::defaultCenter().addObserver(this, Band::kRefreshDevicesNotification,
                                                        [&notices](const base::Notification&) { ++notices; });
  open();
  auto devices = std::make_shared<MyDevicesPage>();
  auto root = navigation->viewControllers().front();
  // A plain screen sits between the devices page and this one, so landing on the page shows that
  // back looks for it in the stack and doesn't just go up one level.
  navigation->setViewControllers({root, devices, platform::ui::ViewController::create(), screen}, false);
  world.settle();
  tap(screen->buttonBack);
  world.advance(1);
  EXPECT_EQ(navigation->topViewController(), devices);
  EXPECT_EQ(notices, 1);

  // Without the page in the stack: only this screen goes, quietly.
  auto again = std::make_shared<Band>();
  navigation->setViewControllers({root, again}, false);
  world.settle();
  tap(again->buttonBack);
  world.advance(1);
  EXPECT_EQ(navigation->topViewController(), root);
  // Still the one notice from the first part: without the page in the stack none is posted.
  EXPECT_EQ(notices, 1);
  base::NotificationCenter::defaultCenter().removeObserver(this);
}

// Unbind pushes the unbind screen; coming back subscribes and asks for a
// connection again (the band, connected, answers at once).
TEST_F(KVBandViewControllerTest, TheUnbindScreenAndBackConnectsAgain) {
  openConnected();
  const size_t before = devices::test::events().size();
  tap(screen->unconnectButton);
  world.advance(1);
  EXPECT_STREQ(navigation->topViewController()->className(), "KVDevicesUnbindViewController");
  EXPECT_EQ(devices::test::events(before), std::vector<std::string>{"DeviceReleaseBand"});
  // Sent while the unbind screen covers this one. Had the screen still been subscribed, its line
  // would have changed to disconnected.
  logic_->sendBandStateSingal(kBandStateDisconnected);
  world.settle();
  EXPECT_EQ(stateLine(), base::localized("band_connect_state")) << "not listening while covered";
  navigation->popViewControllerAnimated(false);
  world.settle();
  EXPECT_EQ(stateLine(), base::localized("band_connect_state")) << "asked again, the band answers at once";
  // The line read connected both before and after the return, so only a further state that changes
  // it shows that the screen is listening again.
  logic_->sendBandStateSingal(kBandStateDisconnected);
  world.settle();
  EXPECT_EQ(stateLine(), base::localized("band_disConnect_state"));
}

// The firmware update is offered after the screen appeared, once per
// screen; never while a run holds the band.
TEST_F(KVBandViewControllerTest, AnOlderFirmwareIsOfferedOncePerScreen) {
  // The band is connected before the version is changed, and the screen opens after that, so it
  // meets the older firmware on its first appearance.
  connectBand();
  // The version is packed one byte per part, highest first: 6, 16, 8 and 9 give 0x06100809.
  KVBandInfo::defaultBandInfo()->updateCurrentFirmwareV((6 << 24) | (16 << 16) | (8 << 8) | 9);
  openConnected();
  // Presented over the whole stack, by the navigation controller.
  auto offered = std::dynamic_pointer_cast<KVFirmwareUpdateViewController>(navigation->presentedViewController());
  ASSERT_NE(offered, nullptr);
  EXPECT_TRUE(screen->isAlreayTipFwUpgradeAtLowPower());
  navigation->dismissViewControllerAnimated(false);
  world.advance(1);
  EXPECT_EQ(navigation->presentedViewController(), nullptr) << "not twice from one screen";

  KVAppCommonInfo::defaultAppCommonInfo()->setAppSignForWithoutUpgradeFW(true);
  // A new screen has not made its offer yet, so nothing being presented here is due to the flag
  // set above and not to the once-per-screen rule.
  auto another = std::make_shared<Band>();
  navigation->pushViewController(another, false);
  world.advance(1);
  EXPECT_EQ(navigation->presentedViewController(), nullptr) << "a run holds the band";
  // The flag lives in a shared object that outlasts this test, so it is put back for whatever runs
  // next.
  KVAppCommonInfo::defaultAppCommonInfo()->setAppSignForWithoutUpgradeFW(false);
}

}  // namespace

namespace {

// The band settings on the signed-in world without a band: the bind through
// the band search, then the wear position, then the call setting's restore.
class KVBandViewControllerBindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    devices::test::startAnalytics();
    // The world without a band never needed Bluetooth: the phone switches it on.
    world.data().central()->setState(platform::ble::ManagerState::poweredOn);
    ASSERT_TRUE(devices::test::runUntil([] { return BLEHospital::defaultInstance()->blueToothHasOpened(); }, 5));
  }
  // A bind run still going (waiting for the knock, or between steps) ends
  // here, in this test's world.
  void TearDown() override {
    // The weak pointer is empty if the test ended before the search screen came up or if that
    // screen is already gone. Cancelling doesn't end the run at once, so the world is run on until
    // the logic reports that it has stopped.
    if (auto search = searching.lock(); search && search->bindLogic()) {
      auto logic = search->bindLogic();
      logic->cancelBind();
      devices::test::runUntil([&] { return !logic->isWorkingOn(); }, 60);
    }
    // Takes the screens down while the world still exists, and the second after it gives work they
    // left behind time to finish.
    world.keyWindow()->setRootViewController(nullptr);
    world.advance(1);
  }

  tarlin::test::ScreenWorld world{tarlin::test::ScreenWorld::Options{.signedInWeek = true, .bandBound = false}};
  // Weak, so that the fixture doesn't keep the search screen alive after it has been dismissed.
  std::weak_ptr<KVBandSearchViewController> searching;
};

TEST_F(KVBandViewControllerBindTest, ABindGoesOnToTheWearPositionThenTheCallReminderPrompt) {
  // Stored before the bind: this is the call setting that the prompt at the end offers to restore.
  KVBandInfo::defaultBandInfo()->updatePhoneCallNotify(std::string("10"));
  auto screen = std::make_shared<Band>();
  auto navigation = world.showInNavigation(screen);
  world.settle();
  EXPECT_TRUE(UiQuery::isShown(*screen->notBindContainer));
  EXPECT_FALSE(UiQuery::isShown(*screen->bindedContainer));
  EXPECT_EQ(screen->labelNavigationBandState->text(), "");

  ASSERT_TRUE(world.driver().tap(screen->buttonBindNewBand));
  world.settle();
  auto presented = std::dynamic_pointer_cast<platform::ui::NavigationController>(navigation->presentedViewController());
  ASSERT_NE(presented, nullptr);
  EXPECT_TRUE(presented->isNavigationBarHidden());
  auto search = std::dynamic_pointer_cast<KVBandSearchViewController>(presented->topViewController());
  ASSERT_NE(search, nullptr);
  // Noted as soon as the screen is known, so that TearDown can stop the bind even if a later
  // assertion ends the test early.
  searching = search;
  EXPECT_EQ(search->viewType(), 0u);

  // The bind runs by itself from here. The pairing screen is pushed on the navigation controller
  // underneath, not on the presented one that holds the search.
  ASSERT_TRUE(devices::test::runUntil(
      [&] { return navigation->topViewController()->isKindOfClass("KVBandPairingModeViewController"); }, 300));
  auto pairing = std::dynamic_pointer_cast<KVBandPairingModeViewController>(navigation->topViewController());
  ASSERT_NE(pairing, nullptr);
  // The search has to be gone first: the checks below look for the prompt in the same presented
  // slot.
  ASSERT_TRUE(devices::test::runUntil([&] { return navigation->presentedViewController() == nullptr; }, 10));
  EXPECT_TRUE(KVBandInfo::defaultBandInfo()->hasBindedBand());

  pairing->neckClick();
  world.advance(1);
  pairing->saveClick();
  // 0.2 seconds is before the prompt is due but late enough for the position to be stored, so the
  // store is seen to change before the prompt shows.
  world.advance(0.2);
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->getWearPosition(), "NECKLACE");
  EXPECT_EQ(navigation->presentedViewController(), nullptr) << "the prompt waits a quarter second";
  world.advance(1);
  EXPECT_NE(std::dynamic_pointer_cast<KVReminderRecoverViewController>(navigation->presentedViewController()), nullptr);
  EXPECT_EQ(navigation->topViewController(), screen);
  // The prompt doesn't wait for the band, so the write of the new position may still be under way
  // and gets its own time limit.
  ASSERT_TRUE(
      devices::test::runUntil([] { return !KVBandInfo::defaultBandInfo()->isNendWriteBandWearPosition(); }, 60));
  EXPECT_TRUE(UiQuery::isShown(*screen->bindedContainer));
}

}  // namespace

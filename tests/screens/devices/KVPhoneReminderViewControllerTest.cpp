/*
 * Runs the phone-call reminder screen, the recovery prompt and the older call list against a
 * simulated band and checks what they leave behind. Three records are compared: the setting string
 * in KVBandInfo ("-1" for off, otherwise the delay in seconds), the two bytes the band received
 * (on flag, then seconds) and the recorded events. The fixtures store a setting before they build
 * the screen, since it is read on opening. The store changes at once while the band's copy follows
 * later, so the tests read the first directly and poll the second with runUntil.
 */
#include "screens/devices/KVPhoneReminderViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "base/JsonParse.h"
#include "base/Localization.h"
#include "ble/core/BLEHospital.h"
#include "energy/TLEnergyEventManager.h"
#include "platform/Console.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Switch.h"
#include "screens/devices/KVAlarmClockDetailCell.h"
#include "screens/devices/KVFunctionCallReminderViewController.h"
#include "screens/devices/KVPhoneReminderCell.h"
#include "screens/devices/KVReminderRecoverViewController.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/style/KVDeviceHelper.h"
#include "devcloud/DevCloud.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "DevicesTestSupport.h"

namespace {

using Phone = KVPhoneReminderViewController;
using Recover = KVReminderRecoverViewController;
using Answer = blesim::SimulatedBand::PhoneCallAnswer;

// The screens read and write this same object, so a test sets the starting value through it and
// finds the result in it.
std::shared_ptr<KVBandInfo> store() { return KVBandInfo::defaultBandInfo(); }

// Stops at the first match among today's events. It tells whether the event was recorded, not how
// often, and a day without events gives false.
bool energyRecorded(const std::string& id) {
  for (const TLEnergyEvent& e : TLEnergyEventManager::localEventsToday()) {
    if (e.eventId == id) return true;
  }
  return false;
}

// Holds the open screen and reads its rows through the table view. The helpers dereference
// `screen`, so open() has to run before any of them.
class KVPhoneReminderViewControllerTest : public devices::test::BandScreensTest {
 protected:
  // The setting goes in before the controller is built, because opening reads it and may replace
  // it. An empty string stands for no setting. Each call builds a new controller, so a loop over
  // cases carries no picker or switch state from one case to the next.
  std::shared_ptr<Phone> open(const std::string& stored) {
    store()->updatePhoneCallNotify(stored);
    screen = std::make_shared<Phone>();
    show(screen);
    return screen;
  }
  // Asks the table on each call instead of keeping the cell, so a reload cannot leave a test
  // looking at an old one. The result is null when the row has no cell or one of another class.
  std::shared_ptr<KVPhoneReminderCell> switchRow() const {
    return std::dynamic_pointer_cast<KVPhoneReminderCell>(screen->tableView->cellForRowAtIndexPath({0, 0}));
  }
  std::shared_ptr<KVAlarmClockDetailCell> delayRow() const {
    return std::dynamic_pointer_cast<KVAlarmClockDetailCell>(screen->tableView->cellForRowAtIndexPath({0, 1}));
  }
  // The seconds are put in as text, not as a number, so a stored "abc" can be expected in the row
  // just as it is.
  static std::string delayText(const std::string& seconds) {
    return base::stringWithFormat(base::localized("functionRemind_callNotificationVibrationTime"), seconds);
  }
  // Half a second outlasts the 0.3 s slide, so the panel is at rest afterwards. A failed
  // ASSERT_TRUE in here ends only this helper; the calling test runs on.
  void openPicker() {
    ASSERT_TRUE(world.driver().selectRow(screen->tableView, {0, 1}));
    world.advance(0.5);
  }
  // `from` is the number of events already recorded, so only later ones are looked at, in their
  // order. Searching backwards from position 0 can match only at the start, which makes rfind a
  // prefix test.
  std::vector<std::string> callEvents(size_t from) const {
    std::vector<std::string> out;
    for (const std::string& e : devices::test::events(from)) {
      if (e.rfind("ReminderComingCall", 0) == 0) out.push_back(e);
    }
    return out;
  }

  std::shared_ptr<Phone> screen;
};

// First opening with no setting stores "3"; the switch shows on unless the
// setting is off; "-1" shows 3 s and leaves the delay row inert; the picker
// opens on the stored delay, on 3 s for one that is none of the choices.
TEST_F(KVPhoneReminderViewControllerTest, TheRowsReadTheStoredSetting) {
  struct Case {
    const char* stored;
    const char* kept;
    bool on;
    const char* shown;
    // Row numbers, not seconds. As these tests use them, row 0 is 3 s, row 2 is 10 s, row 3 is 15
    // s and row 6 is 30 s.
    std::optional<long> pickerRow;  // none: the row does not open it
  };
  // Only the empty setting is rewritten, to "3". Values the picker does not offer, such as "7" or
  // "abc", stay stored and are shown unchanged; just the picker falls back to row 0. Of the
  // negative values "-1" alone means off: "-5" still reads as on.
  const Case cases[] = {
      {"", "3", true, "3", 0},     {"-1", "-1", false, "3", std::nullopt},
      {"10", "10", true, "10", 2}, {"30", "30", true, "30", 6},
      {"7", "7", true, "7", 0},    {"abc", "abc", true, "abc", 0},
      {"-5", "-5", true, "-5", 0}, {"99", "99", true, "99", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    open(c.stored);
    EXPECT_EQ(store()->getPhoneCallNotify(), c.kept);
    ASSERT_NE(switchRow(), nullptr);
    EXPECT_EQ(switchRow()->callNotificationLabel->text(), base::localized("functionRemind_openCallNotification"));
    EXPECT_EQ(switchRow()->reminderSwitch->isOn(), c.on);
    // The two rows form one block: the upper one draws the line above it, the lower one the line
    // below, and nothing is drawn between them.
    EXPECT_FALSE(switchRow()->topLineView()->isHidden());
    EXPECT_TRUE(switchRow()->bottomLineView()->isHidden());
    EXPECT_EQ(delayRow()->labelItemName->text(), base::localized("functionRemind_vibrationNotification"));
    EXPECT_EQ(delayRow()->labelItemDetailName->text(), delayText(c.shown));
    EXPECT_TRUE(delayRow()->topLineView()->isHidden());
    EXPECT_FALSE(delayRow()->bottomLineView()->isHidden());
    // Also runs for "-1". Selecting the row must succeed there too, and the check after it shows
    // that no picker came of it.
    openPicker();
    EXPECT_EQ(screen->isPickerOpen(), c.pickerRow.has_value());
    // Reading an empty optional is undefined, so the row is compared only where a picker is
    // expected.
    if (c.pickerRow) EXPECT_EQ(screen->pickerView->selectedRowInComponent(0), *c.pickerRow);
  }
}

// With a connected band each switch change is written and counted; the
// once-per-installation event and the energy event follow switching on.
TEST_F(KVPhoneReminderViewControllerTest, SwitchingOffAndOnWritesTheBandEachTime) {
  connectBand();
  open("5");
  // Taken after opening, so that whatever the opening itself recorded stays out of the comparison
  // below.
  const size_t before = devices::test::events().size();
  tap(switchRow()->reminderSwitch);
  EXPECT_EQ(store()->getPhoneCallNotify(), "-1");
  // The band gets its bytes later than the store gets its string, hence the wait. Off is sent as
  // {0, 0}, with no delay kept in the second byte.
  ASSERT_TRUE(runUntil([&] { return band_->phoneNotifySetting() == base::Bytes({0, 0}); }, 30));
  // Has to be checked before switching on again: a recorded event stays in today's list, so
  // afterwards it could no longer be shown that switching off records none.
  EXPECT_FALSE(energyRecorded(Phone::kEnergyEvent));
  tap(switchRow()->reminderSwitch);
  // Off forgot the delay: on again starts from 3 s.
  EXPECT_EQ(store()->getPhoneCallNotify(), "3");
  ASSERT_TRUE(runUntil([&] { return band_->phoneNotifySetting() == base::Bytes({1, 3}); }, 30));
  // The whole list is compared, so a doubled event fails as well. Each change gives one
  // ClickStatus, 0 for off and 1 for on, and ReminderComingCallOnVolume follows the second.
  EXPECT_EQ(callEvents(before),
            (std::vector<std::string>{"ReminderComingCallOn_Off ClickStatus=0",
                                      "ReminderComingCallOn_Off ClickStatus=1", "ReminderComingCallOnVolume"}));
  EXPECT_TRUE(energyRecorded(Phone::kEnergyEvent));
  EXPECT_TRUE(screen->appliedSwitchState());
}

// Bluetooth off or the band away: the switch springs back without
// animation, the alert says why, nothing is stored or written.
TEST_F(KVPhoneReminderViewControllerTest, WithoutTheBandTheSwitchSpringsBack) {
  // The order matters. The first pass needs a band that was never connected; the second connects
  // it and then turns Bluetooth off.
  for (bool bluetoothOff : {false, true}) {
    SCOPED_TRACE(bluetoothOff ? "Bluetooth off" : "band not connected");
    if (bluetoothOff) {
      connectBand();
      sim_->setState(platform::ble::ManagerState::poweredOff);
      // Waits until BLEHospital has noticed the change. Opened earlier, the screen could still
      // find Bluetooth on and take the switch change.
      ASSERT_TRUE(runUntil([] { return !BLEHospital::defaultInstance()->blueToothHasOpened(); }, 5));
    }
    open("10");
    const size_t before = devices::test::events().size();
    tap(switchRow()->reminderSwitch);
    EXPECT_TRUE(switchRow()->reminderSwitch->isOn());
    EXPECT_EQ(alertMessage(), base::localized("functionRemind_settingFailure"));
    EXPECT_EQ(devices::test::shownAlert()->cancelButtonTitle(), base::localized("public_Iknow"));
    // Answered within the pass, so that the next one reads its own alert and not this one.
    ASSERT_TRUE(devices::test::answerAlert(0));
    EXPECT_EQ(store()->getPhoneCallNotify(), "10");
    EXPECT_TRUE(callEvents(before).empty());
    // An empty optional means the band was never written to, which differs from {0, 0}, a written
    // "off".
    EXPECT_FALSE(band_->phoneNotifySetting().has_value());
  }
  // The radio is turned on again and BLEHospital's shared instance is waited for, so the test does
  // not end with Bluetooth off.
  sim_->setState(platform::ble::ManagerState::poweredOn);
  ASSERT_TRUE(runUntil([] { return BLEHospital::defaultInstance()->blueToothHasOpened(); }, 5));
}

// The panel slides up in 0.3 s over a dimming view; confirming 30 s writes
// and stores it, shows it in the row and closes the panel.
TEST_F(KVPhoneReminderViewControllerTest, ConfirmingADelayWritesItAndClosesThePanel) {
  connectBand();
  open("10");
  ASSERT_TRUE(world.driver().selectRow(screen->tableView, {0, 1}));
  // Half of the 0.3 s slide. The presentation layer holds the opacity in flight, while the view's
  // own alpha is already at its final value, so only the layer can show a value between 0 and
  // kDimmedAlpha. The further 0.2 s make 0.35 s, past the end.
  world.advance(0.15);
  const double dimming = screen->pickerBackgroundView->layer()->presentationLayer()->opacity();
  EXPECT_GT(dimming, 0);
  EXPECT_LT(dimming, Phone::kDimmedAlpha);
  world.advance(0.2);
  EXPECT_EQ(screen->pickerContainerBottomConstraint, Phone::kPanelBottom);
  // The constraint and the laid-out frame are checked separately: the constant could be right
  // without the layout having followed it.
  EXPECT_EQ(screen->pickerContainer->frame().maxY(), screen->view()->bounds().size.height - Phone::kPanelBottom);
  EXPECT_EQ(screen->pickerBackgroundView->alpha(), Phone::kDimmedAlpha);
  EXPECT_EQ(screen->pickerTitleLabel->text(), base::localized("functionRemind_vibrationTime"));
  auto shown = std::dynamic_pointer_cast<platform::ui::Label>(screen->pickerView->viewForRowForComponent(2, 0));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text(), "10 " + base::localized("unit_second"));
  EXPECT_EQ(shown->font().pointSize, Phone::kPickerRowFontSize);

  // Row 6 is 30 s. Store and row text are checked right after the tap, without waiting for the
  // band, which receives {1, 30} later.
  world.driver().pick(*screen->pickerView, 6, 0);
  tap(screen->confirmButton);
  EXPECT_EQ(store()->getPhoneCallNotify(), "30");
  EXPECT_EQ(delayRow()->labelItemDetailName->text(), delayText("30"));
  ASSERT_TRUE(runUntil([&] { return band_->phoneNotifySetting() == base::Bytes({1, 30}); }, 30));
  world.advance(0.4);
  EXPECT_FALSE(screen->isPickerOpen());
  // Closed, the panel is parked by its own height below the bottom edge, so the constraint is the
  // negative of that height.
  EXPECT_EQ(screen->pickerContainerBottomConstraint, -screen->pickerContainer->frame().size.height);
}

// Without the band the confirmation only alerts: the panel stays open and
// nothing changes; cancel closes it.
TEST_F(KVPhoneReminderViewControllerTest, ConfirmingWithoutTheBandKeepsThePanelOpen) {
  open("10");
  openPicker();
  // The choice moves to 30 s but counts for nothing until it is confirmed with a band: the store
  // still reads "10" below.
  world.driver().pick(*screen->pickerView, 6, 0);
  tap(screen->confirmButton);
  EXPECT_EQ(alertMessage(), base::localized("functionRemind_settingFailure"));
  ASSERT_TRUE(devices::test::answerAlert(0));
  EXPECT_TRUE(screen->isPickerOpen());
  EXPECT_EQ(store()->getPhoneCallNotify(), "10");
  tap(screen->cancelButton);
  EXPECT_TRUE(screen->isPickerOpen()) << "hidden once the slide has ended";
  world.advance(0.4);
  EXPECT_FALSE(screen->isPickerOpen());
  EXPECT_EQ(screen->pickerBackgroundView->alpha(), 0);
}

// The recovery prompt, presented over a screen as the home screen does.
class KVReminderRecoverViewControllerTest : public devices::test::BandScreensTest {
 protected:
  // The setting is stored first, then a root is put into the window, since a controller needs one
  // to present over. The presentation is not animated, and settle() lets the layout finish before
  // the prompt is used.
  std::shared_ptr<Recover> present(const std::string& stored) {
    store()->updatePhoneCallNotify(stored);
    root = platform::ui::ViewController::create();
    world.setRoot(root);
    prompt = std::make_shared<Recover>();
    root->presentViewController(prompt, false);
    world.settle();
    return prompt;
  }
  // Means something only after present(), which sets `root` and puts the prompt over it.
  bool dismissed() const { return root->presentedViewController() == nullptr; }

  std::shared_ptr<platform::ui::ViewController> root;
  std::shared_ptr<Recover> prompt;
};

// "Use" writes the stored delay to the band and waits for its answer on
// the band queue: 25 keeps the setting and counts the energy event, 26 or
// ten seconds of silence turn it off; then the prompt goes. A world each:
// the band's answers stay heard for the rest of a connection.
struct RecoverCase {
  const char* name;
  Answer answer;
  const char* stored;
  bool energy;
  // A lower bound only. With 0 it holds for any duration; 10 shows that silence is really waited
  // out.
  double atLeast;  // seconds until the prompt went
};

class KVReminderRecoverUseTest : public KVReminderRecoverViewControllerTest,
                                 public ::testing::WithParamInterface<RecoverCase> {};

// All three cases write {1, 10} to the band; its answer decides only what is kept. "authorised"
// leaves "10" stored and records the energy event, while "failed" and "silent" end with "-1" and
// no event.
TEST_P(KVReminderRecoverUseTest, UseKeepsTheReminderOnlyWhenTheBandConfirms) {
  const RecoverCase& c = GetParam();
  connectBand();
  band_->setPhoneCallAnswer(c.answer);
  present("10");
  EXPECT_EQ(prompt->labelTitle->text(), base::localized("functionRemind_callRemind_goOn"));
  const double started = platform::Clock::current().monotonicSeconds();
  tap(prompt->buttonUse);
  EXPECT_TRUE(hudShows());
  // The limit of 60 leaves ample room above the ten seconds that the silent case takes.
  ASSERT_TRUE(runUntil([&] { return dismissed(); }, 60));
  EXPECT_GE(platform::Clock::current().monotonicSeconds() - started, c.atLeast);
  EXPECT_EQ(band_->phoneNotifySetting(), (base::Bytes{1, 10}));
  EXPECT_EQ(store()->getPhoneCallNotify(), c.stored);
  EXPECT_EQ(energyRecorded("1100001"), c.energy);
  world.advance(1);
  EXPECT_FALSE(hudShows());
}

// The generator turns each case's name into the end of its test name, so names must be unique and
// free of spaces and dashes.
INSTANTIATE_TEST_SUITE_P(Answers, KVReminderRecoverUseTest,
                         ::testing::Values(RecoverCase{"authorised", Answer::authorised, "10", true, 0},
                                           RecoverCase{"failed", Answer::failed, "-1", false, 0},
                                           RecoverCase{"silent", Answer::silent, "-1", false, 10}),
                         [](const ::testing::TestParamInfo<RecoverCase>& info) {
                           return std::string(info.param.name);
                         });

// Time stands still between the tap and the first look at the store, which is why "10" is still
// there. Only after the second that lets the dismissal end does it read "-1".
TEST_F(KVReminderRecoverViewControllerTest, DoNotUseTurnsTheReminderOffOnceThePromptWent) {
  present("10");
  EXPECT_EQ(prompt->labelTitle->font().pointSize, 17);
  EXPECT_EQ(prompt->labelSubTitle->font().pointSize, 15);
  EXPECT_EQ(prompt->labelTitleTopConstraint, KVDeviceHelper::deviceFloatWithFloat(Recover::kTitleTop));
  EXPECT_EQ(prompt->buttonDoNotUse->currentTitle(), base::localized("functionRemind_noUse"));
  ASSERT_TRUE(world.driver().tap(prompt->buttonDoNotUse));
  EXPECT_EQ(store()->getPhoneCallNotify(), "10") << "the dismissal runs";
  world.advance(1);
  EXPECT_TRUE(dismissed());
  EXPECT_EQ(store()->getPhoneCallNotify(), "-1");
  EXPECT_FALSE(band_->phoneNotifySetting().has_value()) << "nothing written";
}

// The older call reminder list: two fixed rows out of its interface file
// and no behaviour of its own.
TEST_F(KVPhoneReminderViewControllerTest, TheOlderCallListOnlyShowsItsTwoRows) {
  // Shown without open(), so nothing is stored beforehand. That lets the empty setting further
  // down prove that neither the list nor its switches wrote one.
  auto list = std::make_shared<KVFunctionCallReminderViewController>();
  show(list);
  ASSERT_EQ(list->myTableView->numberOfRowsInSection(0), 2u);
  for (size_t row = 0; row < 2; ++row) {
    auto cell = std::dynamic_pointer_cast<KVFunctionCallReminderTableViewCell>(
        list->myTableView->cellForRowAtIndexPath({0, row}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->titleLabel->text(), "来电提醒");
    EXPECT_EQ(list->myTableView->rectForRowAtIndexPath({0, row}).size.height, 80);
    tap(cell->switchButton);
  }
  ASSERT_TRUE(world.driver().selectRow(list->myTableView, {0, 1}));
  world.advance(1);
  EXPECT_EQ(navigation->topViewController(), list);
  // The row does not stay selected after the tap, and no other page was pushed by it.
  EXPECT_TRUE(list->myTableView->indexPathsForSelectedRows().empty());
  EXPECT_EQ(store()->getPhoneCallNotify(), "") << "its switch writes nothing";
  tap(world.one<platform::ui::Button>(KVFunctionCallReminderViewController::kBackId));
  world.advance(1);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// A confirmed delay is uploaded: on the development world with the bound
// band, whose answer on FF03 asks for a synchronisation as any one-byte
// notice does.
TEST(KVPhoneReminderViewControllerWorldTest, AConfirmedDelayReachesTheCloud) {
  // Uses no fixture: this world brings its own signed-in user and a band that is already
  // connected, as the next line makes sure.
  tarlin::test::ScreenWorld world(tarlin::test::ScreenWorld::Options{.signedInWeek = true});
  ASSERT_TRUE(BandLogic::shareInstance()->isConnectedBand());
  auto& cloud = world.data().development().cloud();
  store()->updatePhoneCallNotify(std::string("10"));
  auto screen = std::make_shared<Phone>();
  world.showInNavigation(screen);
  ASSERT_TRUE(world.driver().selectRow(screen->tableView, {0, 1}));
  world.advance(0.5);
  world.driver().pick(*screen->pickerView, 3, 0);
  // Cleared just before confirming, so a devices request found afterwards cannot stem from the
  // sign-in or from opening the screen.
  cloud.clearRequests();
  ASSERT_TRUE(world.driver().tap(screen->confirmButton));
  ASSERT_TRUE(devices::test::runUntil([&] { return cloud.lastRequest("/v1/user/devices.json").has_value(); }, 30));
  // The request carries its settings as JSON text inside one parameter, so that text is parsed
  // before the delay is read. Row 3 was picked, hence "15", sent as a string.
  const base::json params = base::parseJson(cloud.lastRequest("/v1/user/devices.json")->paramOr("params"));
  EXPECT_EQ(params.value("inComingCallNotifyTime", ""), "15");
  // Cloud and band are awaited one after the other, but neither is required to come first.
  EXPECT_TRUE(devices::test::runUntil(
      [&] {
        return world.data().band()->phoneNotifySetting() == base::Bytes({1, 15});
      },
      30));
  // What the band's answer started ends here.
  ASSERT_TRUE(devices::test::runUntil(
      [] { return BandLogic::shareInstance()->curStateSignal() != kBandStateSyncStarted; }, 120));
}

}  // namespace

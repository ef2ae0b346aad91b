/*
 * Checks the screen that adds or edits one alarm, and the day picker it opens. The screen works on
 * a row object shared with the test: the picker writes the chosen days into it on leaving, and
 * saving writes the time. Save and delete then pass the same row to the delegate, here a recorder
 * that notes the calls in order, while back passes nothing. Time runs on the virtual clock, so a
 * test advances it after each tap to let pushes, pops and fades finish.
 */
#include "screens/devices/KVAlarmClockDetailViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Calendar.h"
#include "base/NotificationCenter.h"
#include "energy/TLEnergyEventManager.h"
#include "platform/Console.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "screens/devices/KVAlarmClockDetailCell.h"
#include "screens/devices/KVAlarmClockSelectCell.h"
#include "screens/devices/KVAlarmClockSelectViewController.h"
#include "support/TestSupport.h"
#include "support/ui/ScreenWorld.h"
#include "ui/style/UIColorExtension.h"
#include "DevicesTestSupport.h"

namespace {

using Detail = KVAlarmClockDetailViewController;
using Picker = KVAlarmClockSelectViewController;
using Days = std::vector<int64_t>;
using tarlin::test::ScreenWorld;
using tarlin::test::virtualClock;

// 2026-03-02 is a Monday, in the tests' Shanghai zone.
base::Date at(int day, int hour, int minute) {
  return base::Calendar::dateFromComponents({2026, 3, day, hour, minute, 0}).value();
}

// What the alarm list would hear.
class Recorder : public KVAlarmClockDetailDelegate {
 public:
  void alarmClockDetailViewControllerDidAddAlarmClockCellModel(
      KVAlarmClockDetailViewController&, const std::shared_ptr<KVAlarmClockCellModel>& model) override {
    heard("add", model);
  }
  void alarmClockDetailViewControllerDidEditAlarmClockCellModel(
      KVAlarmClockDetailViewController&, const std::shared_ptr<KVAlarmClockCellModel>& model) override {
    heard("edit", model);
  }
  void alarmClockDetailViewControllerDidDeleteAlarmClockCellModel(
      KVAlarmClockDetailViewController&, const std::shared_ptr<KVAlarmClockCellModel>& model) override {
    heard("delete", model);
  }
  // Kept in the same list as the other calls, so that a test can check that the tips come after
  // the row was handed over.
  void showShutDownClockTips() override { calls.push_back("tips"); }

  std::vector<std::string> calls;
  std::shared_ptr<KVAlarmClockCellModel> model;

 private:
  void heard(const char* call, const std::shared_ptr<KVAlarmClockCellModel>& given) {
    calls.push_back(call);
    // The pointer itself is kept, which lets a test check that the screen hands over its own row
    // and not a copy.
    model = given;
  }
};

bool energyRecorded(const std::string& id) {
  for (const TLEnergyEvent& e : TLEnergyEventManager::localEventsToday()) {
    if (e.eventId == id) return true;
  }
  return false;
}

// The add and edit screen on top of a plain screen, kit and band screens
// registered, string keys answering themselves.
class KVAlarmClockDetailViewControllerTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // The screen world is held by pointer so that it can start after the temporary home is set up
    // and end before that home goes away.
    world = std::make_unique<ScreenWorld>();
    devices::test::registerDevicesScreensAlone();
    recorder = std::make_shared<Recorder>();
  }
  void TearDown() override {
    // Put back here and not at the end of the test, so a test that stops at a failed ASSERT does
    // not pass its locale on.
    base::Calendar::setDefaultLocale(tarlin::test::kLocale);
    world.reset();
    TempHome::TearDown();
  }

  // The screen and the test share `row`, so what the screen changes can be read from it. The
  // model, the view type and the delegate are set before the screen is shown, since its rows and
  // its picker depend on them.
  std::shared_ptr<Detail> open(uint64_t viewType, base::Date time, Days days) {
    auto screen = std::make_shared<Detail>();
    row = std::make_shared<KVAlarmClockCellModel>(KVAlarmClockCellModel::initWithTimeCycleArray(time, std::move(days)));
    screen->model = row;
    screen->viewType = viewType;
    screen->setDelegate(recorder);
    navigation = world->showInNavigation(screen);
    return screen;
  }
  std::shared_ptr<KVAlarmClockDetailCell> detailCell(const std::shared_ptr<Detail>& screen, size_t section) {
    return std::dynamic_pointer_cast<KVAlarmClockDetailCell>(screen->tableView->cellForRowAtIndexPath({section, 0}));
  }
  std::shared_ptr<Picker> openDayPicker(const std::shared_ptr<Detail>& screen) {
    EXPECT_TRUE(world->driver().selectRow(screen->tableView, {0, 0}));
    // The second lets the push finish. The answer is null when the screen on top is not the day
    // picker.
    world->advance(1);
    return std::dynamic_pointer_cast<Picker>(navigation->topViewController());
  }
  std::shared_ptr<KVAlarmClockSelectCell> dayCell(const std::shared_ptr<Picker>& picker, size_t row) {
    return std::dynamic_pointer_cast<KVAlarmClockSelectCell>(picker->tableView->cellForRowAtIndexPath({0, row}));
  }
  void tapBack(const char* identifier) {
    ASSERT_TRUE(world->driver().tap(world->one<platform::ui::Button>(identifier)));
    world->advance(1);
  }
  // The opened screen lies over one root screen, so a single controller left in the stack means
  // that it closed.
  bool backAtRoot() const { return navigation->viewControllers().size() == 1; }

  std::unique_ptr<ScreenWorld> world;
  std::shared_ptr<Recorder> recorder;
  std::shared_ptr<KVAlarmClockCellModel> row;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

// Adding shows the repeat row alone; editing adds the delete row in a
// section of its own. Under the first section the tips footer.
TEST_F(KVAlarmClockDetailViewControllerTest, AddingHasTheRepeatRowAndEditingAlsoTheDeleteRow) {
  struct Case {
    uint64_t viewType;
    size_t sections;
  };
  for (const Case& c : {Case{Detail::kViewTypeAdd, 1}, Case{Detail::kViewTypeEdit, 2}}) {
    SCOPED_TRACE(c.viewType);
    auto screen = open(c.viewType, at(2, 7, 30), {});
    EXPECT_EQ(screen->navigationTitle->text(), "alarmClock_setClock");
    ASSERT_EQ(screen->tableView->numberOfSections(), c.sections);
    auto repeat = detailCell(screen, 0);
    ASSERT_NE(repeat, nullptr);
    EXPECT_EQ(repeat->labelItemName->text(), "clock_clockCircle");
    EXPECT_EQ(repeat->labelItemDetailName->text(), "clock_once");
    EXPECT_EQ(repeat->reuseIdentifier(), KVAlarmClockDetailCell::kNibName);
    if (c.sections == 2) {
      auto remove = detailCell(screen, 1);
      ASSERT_NE(remove, nullptr);
      EXPECT_EQ(remove->reuseIdentifier(), KVAlarmClockDetailCell::kDeleteNibName);
      EXPECT_EQ(remove->labelItemName->text(), "clock_deleteClock");
      EXPECT_EQ(screen->dataSource()[1][0]->iconName, "me_icon_device");
      EXPECT_EQ(screen->tableView->rectForHeaderInSection(1).size.height, 36);
    }
    EXPECT_EQ(screen->tableView->rectForHeaderInSection(0).size.height, 1);
    auto tips = world->one<platform::ui::Label>(Detail::kFooterLabelId);
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->text(), "clock_alarmClock_tips");
    EXPECT_EQ(tips->textColor(), UIColorExtension::colorWithHEXStrAlpha("000000", 0.36));
    EXPECT_EQ(tips->font().pointSize, 12);
    // 16 points stay free on either side, hence the 32: a table 320 wide gives a label 288 wide.
    EXPECT_EQ(tips->frame(), platform::ui::Rect::make(16, 0, screen->tableView->bounds().size.width - 32, 49));
    EXPECT_EQ(screen->datePicker->datePickerMode(), platform::ui::DatePickerMode::time);
    EXPECT_EQ(screen->datePicker->date(), at(2, 7, 30).timeIntervalSince1970());
  }
}

// Saving takes today's date with the picked hour and minute, hands the row
// over (add or edit by view type), pops, then asks for the tips and records
// the energy event.
TEST_F(KVAlarmClockDetailViewControllerTest, SavingTakesTodayWithThePickedTimeAndHandsTheRowOver) {
  struct Case {
    uint64_t viewType;
    const char* call;
  };
  for (const Case& c : {Case{Detail::kViewTypeAdd, "add"}, Case{Detail::kViewTypeEdit, "edit"}}) {
    SCOPED_TRACE(c.call);
    // The recorder serves both cases, so its calls are emptied before the next screen opens.
    recorder->calls.clear();
    virtualClock().setNow(at(2, 10, 15));
    auto screen = open(c.viewType, at(1, 21, 40), {2, 3});
    // Three dates differ on purpose: the row has day 1, the pick day 20 and the clock day 2. The
    // saved time is 2 March, 7:00, which shows that the pick gives the hour and minute and the
    // clock gives the day.
    world->driver().pick(*screen->datePicker, at(20, 7, 0).timeIntervalSince1970());
    ASSERT_TRUE(world->driver().tap(screen->buttonSave));
    world->advance(1);
    // The row is handed over before the tips are asked for, and an edit makes no "add" call.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{c.call, "tips"}));
    EXPECT_EQ(recorder->model, row);
    EXPECT_EQ(row->time, at(2, 7, 0)) << "today at the picked time; the list moves it on";
    EXPECT_EQ(row->cycleArray, (Days{2, 3}));
    EXPECT_TRUE(backAtRoot());
    EXPECT_TRUE(energyRecorded(Detail::kEnergyEvent));
  }
}

// Back only pops; becoming active again puts the row's time back on the
// picker over an unsaved pick.
TEST_F(KVAlarmClockDetailViewControllerTest, BackLeavesTheRowAloneAndBecomingActivePutsItsTimeBack) {
  auto screen = open(Detail::kViewTypeEdit, at(2, 6, 45), {1, 7});
  world->driver().pick(*screen->datePicker, at(2, 9, 10).timeIntervalSince1970());
  // Posted by hand to stand for the return to the foreground; the screen answers it by setting the
  // picker to the row's 6:45.
  base::NotificationCenter::defaultCenter().postNotificationName(platform::ui::kApplicationDidBecomeActiveNotification);
  EXPECT_EQ(screen->datePicker->date(), at(2, 6, 45).timeIntervalSince1970());
  // Picked once more, because the notification has undone the first pick and back is to be tested
  // with an unsaved one.
  world->driver().pick(*screen->datePicker, at(2, 9, 10).timeIntervalSince1970());
  tapBack(Detail::kBackId);
  EXPECT_TRUE(recorder->calls.empty());
  EXPECT_EQ(row->time, at(2, 6, 45));
  EXPECT_TRUE(backAtRoot());
  EXPECT_FALSE(energyRecorded(Detail::kEnergyEvent));
}

TEST_F(KVAlarmClockDetailViewControllerTest, TheDeleteRowHandsTheRowOverAndCloses) {
  auto screen = open(Detail::kViewTypeEdit, at(2, 6, 45), {});
  // Section 1 exists in the edit view type alone and holds the delete row.
  ASSERT_TRUE(world->driver().selectRow(screen->tableView, {1, 0}));
  world->advance(1);
  EXPECT_EQ(recorder->calls, std::vector<std::string>{"delete"});
  EXPECT_EQ(recorder->model, row);
  EXPECT_TRUE(backAtRoot());
}

// The picker lists the locale's week from its first day; the row of
// weekday d is at (d - f + 7) mod 7.
TEST_F(KVAlarmClockDetailViewControllerTest, TheDayPickerFollowsTheLocalesWeek) {
  struct Case {
    const char* locale;
    std::vector<int64_t> order;
    std::vector<size_t> checked;  // the rows of [1, 7]
  };
  // In "en_GB" the week starts at 2: day 1 is at (1 - 2 + 7) mod 7 = 6 and day 7 at 5. In "ar_EG"
  // it starts at 7: day 7 is at 0 and day 1 at 1.
  const Case cases[] = {
      {"en_US", {1, 2, 3, 4, 5, 6, 7}, {0, 6}},
      {"en_GB", {2, 3, 4, 5, 6, 7, 1}, {5, 6}},
      {"ar_EG", {7, 1, 2, 3, 4, 5, 6}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // Set before the screen and its picker open, so that both are built with this locale.
    base::Calendar::setDefaultLocale(c.locale);
    auto screen = open(Detail::kViewTypeEdit, at(2, 6, 45), {1, 7});
    auto picker = openDayPicker(screen);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->navigationTitle->text(), "clock_clockCircle");
    const std::vector<std::string> names = base::Calendar::weekdaySymbols();
    std::vector<int64_t> order;
    std::vector<size_t> checked;
    for (size_t k = 0; k < 7; ++k) {
      auto cell = dayCell(picker, k);
      ASSERT_NE(cell, nullptr);
      order.push_back(cell->model()->itemType);
      // Weekday numbers start at 1 with Sunday and the names at 0, hence the minus one. The names
      // keep their order whatever day the locale's week starts on.
      EXPECT_EQ(cell->labelItemName->text(), names[static_cast<size_t>(cell->model()->itemType - 1)]);
      EXPECT_EQ(cell->imageViewCheckbox->alpha(), cell->isSelected() ? 1 : 0);
      if (cell->isSelected()) checked.push_back(k);
    }
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(checked, c.checked);
  }
}

// A tap toggles a day; an animated change fades its check mark over
// 0.2 s. Going back hands the days over sorted, and the repeat row tells them.
TEST_F(KVAlarmClockDetailViewControllerTest, TheDaysCheckedOnLeavingBecomeTheAlarmsRepeat) {
  // The week starts on Sunday here, so row k is weekday k + 1 and row 5 is Friday. The alarm opens
  // with Sunday checked, which the first tap takes off.
  auto screen = open(Detail::kViewTypeEdit, at(2, 6, 45), {1});
  auto picker = openDayPicker(screen);
  ASSERT_NE(picker, nullptr);
  // Sunday off, then Friday, Monday, Wednesday, Tuesday and Thursday on.
  for (size_t k : {0u, 5u, 1u, 3u, 2u, 4u}) ASSERT_TRUE(world->driver().selectRow(picker->tableView, {0, k}));
  EXPECT_EQ(dayCell(picker, 4)->imageViewCheckbox->alpha(), 1);
  EXPECT_EQ(dayCell(picker, 0)->imageViewCheckbox->alpha(), 0);
  // Called on the table itself to ask for an animated change. After 0.1 s the fade is half way and
  // the opacity lies between 0 and 1; after 0.25 s in total it has reached 0.
  picker->tableView->deselectRowAtIndexPath({0, 4}, true);
  world->advance(0.1);
  const double fading = dayCell(picker, 4)->imageViewCheckbox->layer()->presentationLayer()->opacity();
  EXPECT_GT(fading, 0);
  EXPECT_LT(fading, 1);
  world->advance(0.15);
  EXPECT_EQ(dayCell(picker, 4)->imageViewCheckbox->layer()->presentationLayer()->opacity(), 0);
  // Thursday goes on again; without it the days would not be the full workday list.
  ASSERT_TRUE(world->driver().selectRow(picker->tableView, {0, 4}));
  tapBack(Picker::kBackId);
  // The days were tapped as 6, 2, 4, 3 and 5, with 5 tapped again at the end, and still come back
  // in ascending order.
  EXPECT_EQ(row->cycleArray, (Days{2, 3, 4, 5, 6}));
  EXPECT_EQ(detailCell(screen, 0)->labelItemDetailName->text(), "clock_workDay");
  EXPECT_EQ(screen->tableView->lastRowAnimation(), platform::ui::TableViewRowAnimation::automatic);

  // The new picker opens with Monday to Friday checked, so a tap on each of rows 1 to 5 clears
  // them all and the alarm becomes a one-off.
  picker = openDayPicker(screen);
  for (size_t k : {1u, 2u, 3u, 4u, 5u}) ASSERT_TRUE(world->driver().selectRow(picker->tableView, {0, k}));
  tapBack(Picker::kBackId);
  EXPECT_EQ(row->cycleArray, Days{});
  EXPECT_EQ(detailCell(screen, 0)->labelItemDetailName->text(), "clock_once");
  EXPECT_TRUE(recorder->calls.empty()) << "only save and delete reach the list";
}

// A day number no week has checks no row, with a console line.
TEST_F(KVAlarmClockDetailViewControllerTest, ADayOutsideTheWeekChecksNothing) {
  auto console = platform::Console::capture();
  // Day 2 has a row, (2 - 1 + 7) mod 7 = 1, and day 9 has none. The good day must still be checked
  // next to the bad one.
  auto screen = open(Detail::kViewTypeEdit, at(2, 6, 45), {2, 9});
  auto picker = openDayPicker(screen);
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->tableView->indexPathsForSelectedRows(), (std::vector<platform::ui::IndexPath>{{0, 1}}));
  EXPECT_NE(console.text().find("repeat days: no row for weekday 9 (week from 1)"), std::string::npos);
}

}  // namespace

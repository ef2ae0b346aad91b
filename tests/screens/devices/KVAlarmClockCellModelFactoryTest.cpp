/*
 * Checks how band alarms turn into list rows and how changes to them reach the band. The first
 * fixture covers the pure side: slots from the band store become rows once, sorted by time of day,
 * and stay until the factory is cleared. The second drives adds, saves, switches and deletes
 * against the simulated band, where a confirmed write updates the store and the rows and the
 * delegate hears the outcome. The factory is one shared instance, so rows and delegate outlive a
 * single call, and tests note the event count before the step they measure.
 */
#include "screens/devices/KVAlarmClockCellModelFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Calendar.h"
#include "base/Localization.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "support/BandLogicWorld.h"
#include "support/TestSupport.h"
#include "DevicesTestSupport.h"

namespace {

using Factory = KVAlarmClockCellModelFactory;
using Row = Factory::Row;
using Days = std::vector<int64_t>;
using tarlin::test::kStartDate;
using tarlin::test::virtualClock;

// 2026-03-02 is a Monday; the tests start there at 08:00 in Shanghai.
base::Date at(int day, int hour, int minute, int second = 0) {
  return base::Calendar::dateFromComponents({2026, 3, day, hour, minute, second}).value();
}

// Months count from 0 here, so the default 2 is March and 12 names no month. In `dow` bit 0 is
// Monday and bit 6 is Sunday: 5 is 1 + 4, Monday and Wednesday.
AlarmClockItem slot(uint8_t index, bool visible, bool enabled, int hour, int minute, uint8_t dow, int day = 2,
                    uint8_t month0 = 2) {
  AlarmClockItem item;
  item.setIndex(index);
  item.setVisible(visible);
  item.setEnable(enabled ? 1 : 0);
  item.setYear(2026);
  item.setMonth(month0);
  item.setDay(static_cast<uint8_t>(day));
  item.setHour(static_cast<uint8_t>(hour));
  item.setMin(static_cast<uint8_t>(minute));
  item.setDow(dow);
  return item;
}

// Ten slots: the given ones, then hidden slots for the indices left.
std::vector<AlarmClockItem> tenSlots(std::vector<AlarmClockItem> given) {
  // The position doubles as the index of each filler, so the given slots should carry the indices
  // from 0 up in order; with two given, the fillers get 2 to 9.
  for (size_t k = given.size(); k < KVBandInfo::kAlarmSlots; ++k) {
    given.push_back(slot(static_cast<uint8_t>(k), false, false, 0, 0, 0));
  }
  return given;
}

// The hour is not padded but the minute is: five past seven reads "7:05".
std::string hhmm(const Row& row) {
  const auto c = base::Calendar::components(row->time);
  return std::to_string(c.hour) + ":" + (c.minute < 10 ? "0" : "") + std::to_string(c.minute);
}

// What the alarm list hears, with the virtual instant of each report.
class Listener : public KVAlarmClockCellModelFactoryDelegate {
 public:
  void alarmClockItemOperationDidSync(const AlarmClockItem& item, int64_t operation, bool success) override {
    // The time comes from the virtual clock, so the delay before a report can be measured exactly.
    heard.push_back({item, operation, success, platform::Clock::current().monotonicSeconds()});
  }
  struct Heard {
    AlarmClockItem item;
    int64_t operation;
    bool success;
    double when;
  };
  std::vector<Heard> heard;
};

// The pure side: rows, texts, free slots and defaults over the band store,
// no band involved.
class KVAlarmClockCellModelTest : public tarlin::test::TempHome {
 protected:
  // Analytics has to run before the rows are built, because building them records the count event
  // a test compares.
  void SetUp() override {
    TempHome::SetUp();
    devices::test::startAnalytics();
  }
  void store(std::vector<AlarmClockItem> slots) { KVBandInfo::defaultBandInfo()->setAlarms(std::move(slots)); }
};

// The two forms number days differently: bits start at Monday with 0, lists start at Sunday with
// 1. So 66 is bits 1 and 6, Tuesday and Sunday, and gives the list {1, 3}. The list is in number
// order while the text starts the week on Monday, hence "Tue Sun".
TEST_F(KVAlarmClockCellModelTest, DayBitsAndDayListsBothWaysWithTheirRepeatTexts) {
  struct Case {
    uint8_t dow;
    Days days;
    int64_t rangType;
    std::string text;
  };
  const Case cases[] = {
      {127, {1, 2, 3, 4, 5, 6, 7}, KVAlarmClockCellModel::kEveryDay, base::localized("clock_everyDay")},
      {31, {2, 3, 4, 5, 6}, KVAlarmClockCellModel::kWorkDay, base::localized("clock_workDay")},
      {96, {1, 7}, KVAlarmClockCellModel::kWeekEnd, base::localized("clock_weekEnd")},
      {0, {}, KVAlarmClockCellModel::kOnce, base::localized("clock_once")},
      {5, {2, 4}, KVAlarmClockCellModel::kOtherDays, "Mon Wed"},
      {64, {1}, KVAlarmClockCellModel::kOtherDays, "Sun"},
      {66, {1, 3}, KVAlarmClockCellModel::kOtherDays, "Tue Sun"},
      // Monday to Thursday and Sunday is not the workday list.
      {79, {1, 2, 3, 4, 5}, KVAlarmClockCellModel::kOtherDays, "Mon Tue Wed Thu Sun"},
      {32, {7}, KVAlarmClockCellModel::kOtherDays, "Sat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.dow));
    auto made = KVAlarmClockCellModel::initWithAlarmClockItem(slot(4, true, true, 7, 30, c.dow));
    ASSERT_TRUE(made.ok());
    KVAlarmClockCellModel row = made.value();
    EXPECT_EQ(row.cycleArray, c.days);
    // The way back: the day list must give the same bits it was made from.
    EXPECT_EQ(AlarmClockItem::cycleBitmaskWithAlarmClockCellModel(c.days), c.dow);
    EXPECT_EQ(row.cycleString(), c.text);
    EXPECT_EQ(row.rangType, c.rangType);
    EXPECT_TRUE(row.enabled);
    EXPECT_EQ(row.bandIndex, 4);
    EXPECT_EQ(row.time, at(2, 7, 30));
  }
  // The names follow the locale.
  base::Calendar::setDefaultLocale("zh_Hans_CN");
  auto row = KVAlarmClockCellModel::initWithTimeCycleArray(at(2, 7, 0), {2, 4});
  EXPECT_EQ(row.cycleString(), "\u5468\u4E00 \u5468\u4E09");
  // The default locale is shared by the process, so it is put back for the tests that follow.
  base::Calendar::setDefaultLocale(tarlin::test::kLocale);
}

TEST_F(KVAlarmClockCellModelTest, RowsAreTheVisibleSlotsSortedByTimeOfDayOnce) {
  // Slot 2 is hidden and drops out. Slots 1 and 4 lie on days 9 and 3 but share 7:30, so they
  // count as equal: the date plays no part in the sort.
  store(tenSlots({slot(0, true, true, 23, 0, 0), slot(1, true, false, 7, 30, 1, 9), slot(2, false, true, 6, 0, 0),
                  slot(3, true, true, 7, 5, 127), slot(4, true, true, 7, 30, 2, 3)}));
  auto factory = Factory::sharedInstance();
  // Noted before the first read of the rows, so that the event recorded while building them falls
  // into the compared range.
  const size_t before = devices::test::events().size();
  const auto& sections = factory->alarmClockCellModels();
  ASSERT_EQ(sections.size(), 1u);
  std::vector<std::string> times;
  std::vector<int> slots;
  for (const Row& row : sections.front()) {
    times.push_back(hhmm(row));
    slots.push_back(row->bandIndex);
  }
  EXPECT_EQ(times, (std::vector<std::string>{"7:05", "7:30", "7:30", "23:00"}));
  EXPECT_EQ(slots, (std::vector<int>{3, 1, 4, 0})) << "equal times keep the slot list's order";
  EXPECT_EQ(devices::test::events(before), std::vector<std::string>{"ReminderAlarmPage Count=4"});

  // Built once: a later change of the store does not reach the rows until clear.
  store(tenSlots({slot(0, true, true, 6, 0, 0)}));
  // The store now shows one slot, yet the four rows built earlier are still there.
  EXPECT_EQ(factory->alarmClockCellModels().front().size(), 4u);
  // Slot 4 has day bits 2, which is bit 1, Tuesday, and so day 3 in the list.
  EXPECT_EQ(factory->alarmClockCellModelWithIndex(4)->cycleArray, Days{3});
  EXPECT_EQ(factory->alarmClockCellModelWithIndex(2), nullptr);
  factory->clear();
  EXPECT_EQ(factory->alarmClockCellModels().front().size(), 1u);
}

TEST_F(KVAlarmClockCellModelTest, AFreshStoreShowsTheTwoDefaultsWhichAreTheStoresOwn) {
  auto factory = Factory::sharedInstance();
  const auto& rows = factory->alarmClockCellModels().front();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(hhmm(rows[0]), "8:00");
  EXPECT_EQ(rows[0]->cycleArray, factory->workdayCycleArray());
  EXPECT_FALSE(rows[0]->enabled);
  EXPECT_EQ(hhmm(rows[1]), "9:00");
  EXPECT_EQ(rows[1]->cycleArray, factory->weekendCycleArray());
  EXPECT_EQ(rows[1]->bandIndex, 1);

  // The band store (which cannot reach this library) keeps its own copy.
  const std::vector<AlarmClockItem> defaults = factory->defaultAlarmClockCellModels();
  const std::vector<AlarmClockItem> stored = KVBandInfo::defaultBandInfo()->allBandAlarmClock();
  ASSERT_EQ(defaults.size(), 2u);
  // The defaults exist twice, in the factory and in the band store. Comparing whole items makes a
  // change to one copy alone fail here.
  EXPECT_EQ(defaults[0], stored[0]);
  EXPECT_EQ(defaults[1], stored[1]);
  // 31 is 1 + 2 + 4 + 8 + 16, Monday to Friday; 96 is 32 + 64, Saturday and Sunday.
  EXPECT_EQ(defaults[0].dow(), 31);
  EXPECT_EQ(defaults[1].dow(), 96);
  // The two defaults take slots 0 and 1, so slot 2 is the first one free.
  EXPECT_EQ(factory->usableIndex(), 2);
}

TEST_F(KVAlarmClockCellModelTest, TheFreeSlotIsTheFirstHiddenOneAndNoneWhenAllAreVisible) {
  struct Case {
    std::vector<int> visible;
    size_t count;
    std::optional<uint8_t> free;
  };
  // With 0, 1 and 3 visible the gap at 2 is chosen, not the end of the list. In the last two cases
  // no slot is hidden, and the answer is empty whether the list has ten or eleven entries.
  const Case cases[] = {
      {{0, 1, 2, 3, 4}, 10, 5},
      {{0, 1, 3}, 10, 2},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 10, std::nullopt},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 11, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.visible.size());
    std::vector<AlarmClockItem> slots;
    for (size_t k = 0; k < c.count; ++k) {
      const bool shown = std::find(c.visible.begin(), c.visible.end(), int(k)) != c.visible.end();
      slots.push_back(slot(static_cast<uint8_t>(k), shown, false, 7, 0, 31));
    }
    store(slots);
    // Capturing starts after the slots are stored, and the last line is compared, so earlier
    // output cannot disturb the check. No free slot is printed as -1.
    auto console = platform::Console::capture();
    EXPECT_EQ(Factory::sharedInstance()->usableIndex(), c.free);
    EXPECT_EQ(console.lines().back(), "usableIndex:" + std::to_string(c.free ? int(*c.free) : -1));
  }
}

// Visible slots that name no date or use bit 7 give no row and a console
// line, and stay stored as they were; a list of eleven is used unchanged.
TEST_F(KVAlarmClockCellModelTest, SlotsThatNameNoAlarmGiveNoRowAndStayStored) {
  // Month 12 counted from 0 is printed as 13, hour 24 is past the end of the day, and 0x81 is 129,
  // bits 0 and 7. Slot 3 is the valid one among them.
  std::vector<AlarmClockItem> slots = tenSlots({slot(0, true, false, 7, 0, 0, 2, 12), slot(1, true, false, 24, 0, 0),
                                                slot(2, true, false, 6, 0, 0x81), slot(3, true, false, 6, 30, 0)});
  slots.push_back(slot(10, true, false, 5, 0, 127));
  // This takes the place of the hidden filler at position 5, so two visible slots now carry index
  // 3 and none carries 5.
  slots[5] = slot(3, true, false, 22, 0, 31);  // a second slot 3
  store(slots);
  auto console = platform::Console::capture();
  std::vector<int> rows;
  for (const Row& row : Factory::sharedInstance()->alarmClockCellModels().front()) rows.push_back(row->bandIndex);
  // By time of day: slot 10 at 5:00, then the two slots with index 3 at 6:30 and 22:00.
  EXPECT_EQ(rows, (std::vector<int>{10, 3, 3}));
  std::vector<std::string> lines;
  for (const std::string& line : console.lines()) {
    // Other console output is left out, so the comparison covers the lines about rejected slots
    // and their order.
    if (line.rfind("alarm list: ", 0) == 0) lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"alarm list: slot 0: 2026-13-2 7:0 names no date",
                                             "alarm list: slot 1: 2026-3-2 24:0 names no date",
                                             "alarm list: slot 2: day bits 129 use bit 7"}));
  // Building the rows neither repairs nor drops a rejected slot in the store.
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->alarms(), slots);
  // Both rows with index 3 would match; the 6:30 one comes first and has no days, while the 22:00
  // one has five.
  EXPECT_EQ(Factory::sharedInstance()->alarmClockCellModelWithIndex(3)->cycleArray, Days{})
      << "the first row of a duplicated index";
}

TEST_F(KVAlarmClockCellModelTest, ClearForgetsRowsAndDelegate) {
  auto factory = Factory::sharedInstance();
  auto listener = std::make_shared<Listener>();
  factory->setDelegate(listener);
  EXPECT_EQ(factory->alarmClockCellModels().front().size(), 2u);
  // One section with no rows: front() still has a section to return.
  factory->setAlarmClockCellModels({{}});
  EXPECT_TRUE(factory->alarmClockCellModels().front().empty());
  factory->clear();
  // The test still holds the listener, so the null here comes from clear() and not from the
  // listener's end.
  EXPECT_EQ(factory->delegate(), nullptr);
  EXPECT_EQ(factory->alarmClockCellModels().front().size(), 2u) << "built again from the store";
}

// The writer against the simulated band.
class KVAlarmClockWriterTest : public tarlin::test::BandLogicWorld {
 protected:
  // The band world comes first, since the factory works on the store and the connection it sets
  // up. The delegate is set last, before any write can report.
  void SetUp() override {
    BandLogicWorld::SetUp();
    devices::test::startAnalytics();
    listener_ = std::make_shared<Listener>();
    factory_ = Factory::sharedInstance();
    factory_->setDelegate(listener_);
  }
  void TearDown() override {
    // The test's reference to the factory is dropped while the band world still exists.
    factory_.reset();
    BandLogicWorld::TearDown();
  }

  // Counts the reports since the list was last emptied, and gives up after 60 s of virtual time. A
  // test that waits for a further report clears the list or asks for a higher count.
  bool heard(size_t count = 1) {
    return runUntil([&] { return listener_->heard.size() >= count; }, 60);
  }
  // The slot as the band holds it: index, enable, year - 2000, month 0-based, day, hour, minute, second, window, days.
  std::vector<int> onBand(uint8_t index) const {
    const auto alarms = band_->alarms();
    auto found = alarms.find(index);
    if (found == alarms.end()) return {};
    // The first element is skipped, so position 0 here is the slot index and position 4 the day. A
    // slot the band does not hold gives an empty list.
    return std::vector<int>(found->second.begin() + 1, found->second.end());
  }
  // Reads the store, not the band, so a test can compare the two sides. An index that is not
  // stored gives a default item.
  AlarmClockItem stored(uint8_t index) const {
    for (const AlarmClockItem& item : KVBandInfo::defaultBandInfo()->allBandAlarmClock()) {
      if (item.index() == index) return item;
    }
    return {};
  }
  std::vector<int> rowSlots() {
    std::vector<int> out;
    for (const Row& row : factory_->alarmClockCellModels().front()) out.push_back(row->bandIndex);
    return out;
  }

  std::shared_ptr<Listener> listener_;
  std::shared_ptr<Factory> factory_;
};

TEST_F(KVAlarmClockWriterTest, AnAddLandsInTheFreeSlotIsStoredListedAndReported) {
  connectFirst();
  ASSERT_EQ(rowSlots(), (std::vector<int>{0, 1}));
  const size_t before = devices::test::events().size();
  // The row names 1 March, the day before the virtual today. The write replaces that date: 8:30 is
  // still ahead on 2 March, so the band gets day 2.
  auto row = std::make_shared<KVAlarmClockCellModel>(
      KVAlarmClockCellModel::initWithTimeCycleArray(at(1, 8, 30), factory_->workdayCycleArray()));
  factory_->addAlarmClockCellModel(row);
  ASSERT_TRUE(heard());
  const auto& report = listener_->heard.front();
  EXPECT_TRUE(report.success);
  EXPECT_EQ(report.operation, KVAlarmClockOperationTypeAdd);
  EXPECT_EQ(report.item.index(), 2);
  // Slot 2, on, 2026 as 26, March as 2, day 2, 8:30:00, window 0, and 31 for Monday to Friday.
  EXPECT_EQ(onBand(2), (std::vector<int>{2, 1, 26, 2, 2, 8, 30, 0, 0, 31}));
  EXPECT_EQ(stored(2), report.item);
  EXPECT_TRUE(stored(2).visible());
  // The new row sorts between the defaults: 8:00 in slot 0, 8:30 in slot 2, 9:00 in slot 1.
  EXPECT_EQ(rowSlots(), (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(devices::test::events(before), std::vector<std::string>{"ReminderAlarmSave Result=1"});
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->getSysServiceBandDict().count("alarm_clock"), 1u);
  // Stored on disk, not only in memory.
  KVBandInfo::reloadFromFile();
  EXPECT_EQ(stored(2), report.item);
}

// The written date: today unless the moment has passed or lies within the
// same clock minute, up to 60 s ahead.
TEST_F(KVAlarmClockWriterTest, AnAlarmIsWrittenForTodayOrTomorrowEitherSideOfItsMinute) {
  connectFirst();
  struct Case {
    base::Date now;
    base::Date alarm;
    int day;
  };
  // At 9:59:30 a 10:00 alarm is 30 s ahead but in the next clock minute, so it stays on day 2. At
  // 10:00:20 its minute has begun and it moves to day 3. The alarms are given for day 1, which has
  // no effect on the result.
  const Case cases[] = {
      {at(2, 10, 0), at(1, 9, 0), 3},
      {at(2, 9, 59, 30), at(1, 10, 0), 2},
      {at(2, 10, 0, 20), at(1, 10, 0), 3},
      {at(2, 9, 58, 30), at(1, 9, 59), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(base::Calendar::format(c.now, "HH:mm:ss"));
    virtualClock().setNow(c.now);
    // Emptied so that the wait below ends on this case's report and not on an earlier one.
    listener_->heard.clear();
    auto row = std::make_shared<KVAlarmClockCellModel>(KVAlarmClockCellModel::initWithTimeCycleArray(c.alarm, {}));
    // Every case saves over slot 0, so the band and the store are read at the same place each
    // time.
    row->bandIndex = 0;
    factory_->saveAlarmClockCellModel(row);
    ASSERT_TRUE(heard());
    EXPECT_TRUE(listener_->heard.front().success);
    EXPECT_EQ(onBand(0).at(4), c.day);
    EXPECT_EQ(stored(0).day(), c.day);
  }
}

TEST_F(KVAlarmClockWriterTest, WithoutAConnectedBandTheListHearsNoAfterTheDelayAndNothingChanges) {
  const auto slotsBefore = KVBandInfo::defaultBandInfo()->allBandAlarmClock();
  const Row row = factory_->alarmClockCellModelWithIndex(0);
  // Noted after the row was fetched: fetching builds the list and records its count event, which
  // must not fall into the range checked below.
  const size_t before = devices::test::events().size();
  const double start = platform::Clock::current().monotonicSeconds();
  factory_->switchAlarmClockCellModelEnabled(row, true);
  // The two steps enclose the delay: nothing is heard after 0.38 s, and the one report has come
  // after 0.39 s.
  platform::runFor(0.38);
  EXPECT_TRUE(listener_->heard.empty());
  platform::runFor(0.01);
  ASSERT_EQ(listener_->heard.size(), 1u);
  EXPECT_NEAR(listener_->heard.front().when - start, Factory::kReportDelay, 1e-6);
  EXPECT_FALSE(listener_->heard.front().success);
  EXPECT_EQ(listener_->heard.front().operation, KVAlarmClockOperationTypeSwitch);
  // The factory leaves the row as switched even though the write failed, so whoever shows the row
  // has to undo it.
  EXPECT_TRUE(row->enabled) << "the list sets the switched row back";
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->allBandAlarmClock(), slotsBefore);
  EXPECT_TRUE(devices::test::events(before).empty());
  EXPECT_TRUE(band_->alarms().empty());
}

TEST_F(KVAlarmClockWriterTest, ARefusedWriteIsReportedAndCountedButNotStored) {
  connectFirst();
  const auto slotsBefore = KVBandInfo::defaultBandInfo()->allBandAlarmClock();
  const size_t before = devices::test::events().size();
  // The band refuses a slot that names no day.
  AlarmClockItem broken = slot(5, true, true, 7, 0, 0, 0);
  factory_->syncAlarmClockItemOfAlarmClockCellModelOperation(broken, std::make_shared<KVAlarmClockCellModel>(),
                                                             KVAlarmClockOperationTypeSave);
  ASSERT_TRUE(heard());
  EXPECT_FALSE(listener_->heard.front().success);
  // The refusal is counted as Result=0, unlike the missing connection above, which records no
  // event.
  EXPECT_EQ(devices::test::events(before), std::vector<std::string>{"ReminderAlarmSave Result=0"});
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->allBandAlarmClock(), slotsBefore);
}

// The band holds what it confirmed, so the store and rows follow it even
// when the list went before the outcome came back; only the report is lost.
TEST_F(KVAlarmClockWriterTest, AWriteConfirmedAfterTheListWentIsStillStored) {
  connectFirst();
  auto row = std::make_shared<KVAlarmClockCellModel>(KVAlarmClockCellModel::initWithTimeCycleArray(at(2, 21, 0), {}));
  factory_->addAlarmClockCellModel(row);
  // The factory does not keep its delegate alive: with this last reference gone it has none, while
  // the write is still under way.
  listener_.reset();
  EXPECT_EQ(factory_->delegate(), nullptr);
  // The wait watches the store, because heard() reads the listener that no longer exists.
  ASSERT_TRUE(runUntil([&] { return stored(2).visible(); }, 60));
  EXPECT_EQ(stored(2).hour(), 21);
  EXPECT_EQ(rowSlots(), (std::vector<int>{0, 1, 2}));
}

// A one-off alarm whose date passed rings again once switched on: the moved
// date reaches the band and the store keeps it on.
TEST_F(KVAlarmClockWriterTest, SwitchingAPastOneOffAlarmOnWritesTheMovedDate) {
  // Slot 2 is a one-off for 1 March at 7:00, already past when the tests start on 2 March.
  KVBandInfo::defaultBandInfo()->setAlarms(
      tenSlots({slot(0, true, false, 8, 0, 31), slot(1, true, false, 9, 0, 96), slot(2, true, true, 7, 0, 0, 1)}));
  EXPECT_EQ(stored(2).enable(), 0) << "the store switched the past one-off alarm off";
  connectFirst();
  const Row row = factory_->alarmClockCellModelWithIndex(2);
  factory_->switchAlarmClockCellModelEnabled(row, true);
  ASSERT_TRUE(heard());
  ASSERT_TRUE(listener_->heard.front().success);
  // 7:00 has gone by on 2 March too, so the switch moves the alarm to day 3 and writes it with
  // enable 1.
  EXPECT_EQ(onBand(2), (std::vector<int>{2, 1, 26, 2, 3, 7, 0, 0, 0, 0}));
  EXPECT_EQ(stored(2).enable(), 1);
  EXPECT_EQ(stored(2).day(), 3);
  EXPECT_TRUE(factory_->alarmClockCellModelWithIndex(2)->enabled);
}

TEST_F(KVAlarmClockWriterTest, ADeleteHidesTheSlotWithItsOldTimeAndFreesIt) {
  connectFirst();
  const Row row = factory_->alarmClockCellModelWithIndex(0);
  factory_->deleteAlarmClockCellModelOperation(row, KVAlarmClockOperationTypeDeleteFromList);
  ASSERT_TRUE(heard());
  EXPECT_TRUE(listener_->heard.front().success);
  EXPECT_EQ(listener_->heard.front().operation, KVAlarmClockOperationTypeDeleteFromList);
  // Enable becomes 0 while 8:00 and the day bits 31 stay as they were; the hidden state itself is
  // kept in the store.
  EXPECT_EQ(onBand(0), (std::vector<int>{0, 0, 26, 2, 2, 8, 0, 0, 0, 31}));
  EXPECT_FALSE(stored(0).visible());
  EXPECT_EQ(stored(0).hour(), 8);
  EXPECT_EQ(rowSlots(), std::vector<int>{1});
  // With slot 0 hidden again it is the first free one, ahead of the fillers from 2 on.
  EXPECT_EQ(factory_->usableIndex(), 0);
}

TEST_F(KVAlarmClockWriterTest, WithTenAlarmsAnAddIsRefusedWithoutAWrite) {
  std::vector<AlarmClockItem> full;
  // Ten visible slots from 6:00 to 6:09 leave no hidden one for an add to take.
  for (uint8_t k = 0; k < 10; ++k) full.push_back(slot(k, true, false, 6, k, 127));
  KVBandInfo::defaultBandInfo()->setAlarms(full);
  connectFirst();
  auto row = std::make_shared<KVAlarmClockCellModel>(KVAlarmClockCellModel::initWithTimeCycleArray(at(2, 21, 0), {}));
  factory_->addAlarmClockCellModel(row);
  ASSERT_TRUE(heard());
  EXPECT_FALSE(listener_->heard.front().success);
  EXPECT_EQ(listener_->heard.front().operation, KVAlarmClockOperationTypeAdd);
  // The refusal comes before anything is sent: the band holds no alarm, although it is connected.
  EXPECT_TRUE(band_->alarms().empty());
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->alarms(), full);
}

}  // namespace

/*
 * Checks one alarm slot and the forms it is converted to and from: the alarm row of the app, the
 * server's JSON, the archive and a calendar moment. Two conventions run through all of them:
 * months count from 0 while days count from 1, and the weekday mask has Monday in its lowest bit.
 */
#include "ble/profile/AlarmClockItem.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "ble/profile/ProfileTestSupport.h"
#include "platform/Clock.h"

using tarlin::test::localDate;

namespace {

// Slot 2, on, 2016-05-10 07:30:00, Monday to Friday.
AlarmClockItem workdayAlarm() {
  AlarmClockItem item;
  item.setIndex(2);
  item.setVisible(true);
  item.setEnable(1);
  item.setYear(2016);
  // Month 4 is May, since January is 0.
  item.setMonth(4);
  item.setDay(10);
  item.setHour(7);
  item.setMin(30);
  item.setDow(0x1F);
  return item;
}

TEST(AlarmClockItemTest, CycleBitmaskFromWeekDayNumbers) {
  struct Case {
    std::vector<int64_t> days;
    uint8_t mask;
  };
  // The day numbers start with Sunday as 1, but the mask starts with Monday in bit 0. Sunday
  // therefore sets bit 6 (0x40) and Saturday, number 7, bit 5 (0x20), which together give 0x60. A
  // repeated day sets the same bit again and changes nothing.
  const Case cases[] = {
      {{1, 7}, 0x60},  // Sunday, Saturday
      {{}, 0},
      {{2, 3, 4, 5, 6}, 0x1F},  // Monday to Friday
      {{1, 2, 3, 4, 5, 6, 7}, 0x7F},
      {{9, 0, -1, 2}, 0x01},  // unknown numbers are ignored
      {{2, 2}, 0x01},
  };
  for (const Case& c : cases) EXPECT_EQ(AlarmClockItem::cycleBitmaskWithAlarmClockCellModel(c.days), c.mask);
}

TEST(AlarmClockItemTest, FillsFromAnAlarmRow) {
  AlarmClockItem item = workdayAlarm();
  // A value other than 0, so that the check below shows the fill resetting it.
  item.setDuration(20);
  item.fillWithAlarmClockCellModel(true, localDate(2026, 12, 31, 6, 45, 10), {1, 7});
  EXPECT_EQ(item.enable(), 1);
  EXPECT_EQ(item.year(), 2026);
  // December is 12 in the calendar date and is stored as 11.
  EXPECT_EQ(item.month(), 11);
  EXPECT_EQ(item.day(), 31);
  EXPECT_EQ(item.hour(), 6);
  EXPECT_EQ(item.min(), 45);
  EXPECT_EQ(item.sec(), 10);
  EXPECT_EQ(item.duration(), 0);
  EXPECT_EQ(item.dow(), 0x60);
  EXPECT_EQ(item.index(), 2);  // the slot keeps its place

  item.fillWithAlarmClockCellModel(false, localDate(2026, 1, 1), {});
  EXPECT_EQ(item.enable(), 0);
  EXPECT_EQ(item.dow(), 0);
}

TEST(AlarmClockItemTest, ServerForm) {
  base::json dict = workdayAlarm().getFormatedDict();
  // The whole object is compared, so an extra or renamed key fails the test too. The mask 0x1F
  // appears as 31.
  EXPECT_EQ(
      dict,
      (base::json{{"mAlarmIndex", 2},
                  {"calendar",
                   {{"year", 2016}, {"month", 4}, {"dayOfMonth", 10}, {"hourOfDay", 7}, {"minute", 30}, {"second", 0}}},
                  {"enabled", true},
                  {"visible", true},
                  {"isUpdate", 1},
                  {"mSmartWakeupDuration", 0},
                  {"mDays", 31}}));
  EXPECT_EQ(AlarmClockItem::getItemFromDict(dict), workdayAlarm());
}

TEST(AlarmClockItemTest, ItemFromLooseServerValues) {
  // Out-of-range numbers are cut to 8 bits instead of being refused: 0x17F becomes 0x7F, and 300 -
  // 256 leaves 44. Keys that are missing keep their defaults.
  AlarmClockItem item = AlarmClockItem::getItemFromDict(
      base::json{{"enabled", 2}, {"visible", 0}, {"mDays", 0x17F}, {"calendar", {{"year", 2030}, {"hourOfDay", 300}}}});
  EXPECT_EQ(item.index(), 0);
  EXPECT_EQ(item.enable(), 2);
  EXPECT_FALSE(item.visible());
  EXPECT_EQ(item.dow(), 0x7F);  // low 8 bits
  EXPECT_EQ(item.hour(), 44);   // 300 & 0xFF
  EXPECT_EQ(item.year(), 2030);
  EXPECT_TRUE(AlarmClockItem::getItemFromDict(base::json{{"visible", 5}}).visible());
  // Input of the wrong shape gives a default item rather than an error, and a calendar that is not
  // an object is skipped.
  EXPECT_EQ(AlarmClockItem::getItemFromDict(base::json::array()), AlarmClockItem());
  EXPECT_EQ(AlarmClockItem::getItemFromDict(base::json{{"calendar", "soon"}}), AlarmClockItem());
}

TEST(AlarmClockItemTest, ArchiveRoundTrip) {
  AlarmClockItem item = workdayAlarm();
  item.setDuration(15);
  base::json archive = item.encodeWithCoder();
  EXPECT_TRUE(archive["visible"].is_boolean());
  EXPECT_EQ(archive["year"], 2016);
  EXPECT_EQ(archive["dow"], 31);
  EXPECT_EQ(AlarmClockItem::initWithCoder(archive), item);

  AlarmClockItem copy;
  copy.fillWithAlarmClockItem(item);
  EXPECT_EQ(copy, item);
}

TEST(AlarmClockItemTest, MomentOfTheSlot) {
  AlarmClockItem item = workdayAlarm();
  item.setMonth(11);
  item.setDay(31);
  EXPECT_EQ(item.getAlarmClockDate(), localDate(2016, 12, 31, 7, 30, 0));
  // The moment is a real one but lies in the past, which already makes it invalid.
  EXPECT_TRUE(item.isInvalidAlarmClockDate());

  // The year is taken from the clock, so that the alarm stays in the future whenever the test
  // runs.
  int year = base::Calendar::components(platform::Clock::current().now()).year;
  item.setYear(year + 1);
  EXPECT_FALSE(item.isInvalidAlarmClockDate());

  // Month 12 (a thirteenth month) or 31 April name no moment.
  item.setMonth(12);
  // The date is not rolled over into January of the next year. Having no moment also counts as
  // invalid.
  EXPECT_FALSE(item.getAlarmClockDate());
  EXPECT_TRUE(item.isInvalidAlarmClockDate());
  // Month 3 is April, and the day is still the 31 set above.
  item.setMonth(3);
  EXPECT_FALSE(item.getAlarmClockDate());
  EXPECT_FALSE(AlarmClockItem().getAlarmClockDate());
}

}  // namespace

/*
 * Checks how clock times are worded for a 12-hour or 24-hour user, and how alarm times move to a
 * coming day. The hour style follows the default locale, while the words follow the localization
 * language, so each test depends on both settings. The alarm test depends on the shared test clock
 * as well.
 */
#include "foundation/NSDateKVLib.h"

#include <gtest/gtest.h>

#include "base/Calendar.h"
#include "base/Localization.h"
#include "support/TestSupport.h"

namespace {

using base::Calendar;
using base::Date;

// The test clock stands at 2026-03-02 08:00:00 in Asia/Shanghai.
class NSDateKVLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Calendar::setDefaultLocale("en_US");  // a 12-hour clock
    base::setLocalizationLanguage("en");
  }
  // Both settings outlive a test, so they are put back here for tests that run later in the same
  // process.
  void TearDown() override {
    Calendar::setDefaultLocale(tarlin::test::kLocale);
    base::setLocalizationLanguage("en");
  }
  // The day lies years before the test clock's, so a result in 2026 shows that only the time of
  // day was taken over.
  static Date at(int hour, int minute, int second = 0) {
    return *Calendar::dateFromComponents({2020, 1, 15, hour, minute, second, 0, 0});
  }
  static std::string clock(long hour, long minute) {
    return NSDateKVLib::KV12hourSensitiveTimeStringWith24HourMinute(hour, minute);
  }
};

TEST_F(NSDateKVLibTest, TwelveHourEnglishClock) {
  ASSERT_FALSE(NSDateKVLib::is24hour());
  EXPECT_EQ(clock(0, 5), "12:05 AM");
  EXPECT_EQ(clock(13, 0), "1:00 PM");
  EXPECT_EQ(clock(12, 30), "12:30 PM");
  EXPECT_EQ(clock(11, 59), "11:59 AM");
}

TEST_F(NSDateKVLibTest, TwentyFourHourClock) {
  Calendar::setDefaultLocale("en_GB");
  ASSERT_TRUE(NSDateKVLib::is24hour());
  EXPECT_EQ(clock(9, 5), "09:05");
  // On a 24-hour clock the text passes through whole, including the words after the time.
  EXPECT_EQ(NSDateKVLib::baseSystem12hourChangeString("at 13:05 sharp"), "at 13:05 sharp");
}

TEST_F(NSDateKVLibTest, ChineseDayPartsOnATwelveHourClock) {
  base::setLocalizationLanguage("zh-Hans");
  struct Case {
    long hour;
    long minute;
    const char* want;
  };
  // The hours sit in different day parts; 11 and 12 share one. Afternoon hours lose 12 (14 becomes
  // 2), but midnight stays 0:05 instead of the 12:05 of the English clock.
  const Case cases[] = {
      {0, 5, "凌晨 0:05"},   {3, 0, "凌晨 3:00"},   {7, 0, "早上 7:00"},  {9, 30, "上午 9:30"},
      {11, 0, "中午 11:00"}, {12, 0, "中午 12:00"}, {14, 0, "下午 2:00"}, {20, 0, "晚上 8:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(clock(c.hour, c.minute), c.want) << c.hour;
  EXPECT_EQ(NSDateKVLib::KV12HourInChinaoptimizeTimeStringWithHourWithMinute("上午", 13, 0), "");
  EXPECT_EQ(NSDateKVLib::KV12HourInChinaoptimizeTimeStringWithHourWithMinute("PM", 0, 0), "");
}

TEST_F(NSDateKVLibTest, ClockTextsFromTexts) {
  EXPECT_EQ(NSDateKVLib::KV12hourSensitiveTimeStringWith24HourString("7:05"), "7:05 AM");
  EXPECT_EQ(NSDateKVLib::KV12hourSensitiveTimeStringWith24HourString("19:30"), "7:30 PM");
  // Without a colon there is no hour and minute to split, so the text comes back unchanged.
  EXPECT_EQ(NSDateKVLib::KV12hourSensitiveTimeStringWith24HourString("1930"), "1930");
  EXPECT_EQ(NSDateKVLib::KV12hourSensitiveTimeStringWithOriginalString("23:15"), "11:15 PM");
  EXPECT_EQ(NSDateKVLib::KV12hourSensitiveTimeStringWithOriginalString("late"), "late");
  EXPECT_EQ(NSDateKVLib::KV12hourSensitiveTimeStringWithFormatOriginalString("yyyy-MM-dd HH:mm", "2026-03-02 18:45"),
            "6:45 PM");
  EXPECT_EQ(NSDateKVLib::KV12hourSensitiveTimeStringWithLuaString("7:00-8:30"), "7:00 AM-8:30 AM");
  // Only a range with a dash is converted here; a single time comes back as it was.
  EXPECT_EQ(NSDateKVLib::KV12hourSensitiveTimeStringWithLuaString("7:00"), "7:00");
  // The words before the time are kept, but the result ends with the converted time, so " today"
  // is dropped.
  EXPECT_EQ(NSDateKVLib::baseSystem12hourChangeString("Start 13:05 today"), "Start 1:05 PM");
  EXPECT_EQ(NSDateKVLib::baseSystem12hourChangeString("no time"), "no time");
  EXPECT_EQ(NSDateKVLib::KV12hourSensitiveTimeString(at(21, 9)), "9:09 PM");
}

TEST_F(NSDateKVLibTest, AlarmTimesMoveToTheirNextOccurrence) {
  const Date now = platform::Clock::current().now();
  // The date must match the test clock's day, or every expectation below shifts.
  const auto today = [&](int h, int m, int s) { return *Calendar::dateFromComponents({2026, 3, 2, h, m, s, 0, 0}); };
  // 06:30:15 has already passed at 08:00, yet this method stays on today.
  EXPECT_EQ(NSDateKVLib::updateDateToToday(at(6, 30, 15)), today(6, 30, 15));
  // 30 s ahead but within the current minute: tomorrow.
  EXPECT_EQ(NSDateKVLib::updateDateToTodayOrTomorrow(at(8, 0, 30)), Calendar::dateByAddingDays(today(8, 0, 30), 1));
  // Two minutes ahead: today.
  EXPECT_EQ(NSDateKVLib::updateDateToTodayOrTomorrow(at(8, 2, 0)), today(8, 2, 0));
  // Within 60 s but in the next minute: today.
  tarlin::test::virtualClock().setNow(now.dateByAddingTimeInterval(40));
  // It is now 08:00:40, so 08:01:10 is 30 s ahead, just as 08:00:30 was in the first case. The
  // results differ because the minute decides, not the distance in seconds.
  EXPECT_EQ(NSDateKVLib::updateDateToTodayOrTomorrow(at(8, 1, 10)), today(8, 1, 10));
  // Already past: tomorrow.
  EXPECT_EQ(NSDateKVLib::updateDateToTodayOrTomorrow(at(7, 0, 0)), Calendar::dateByAddingDays(today(7, 0, 0), 1));
}

}  // namespace

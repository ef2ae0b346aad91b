/*
 * Checks how timestamps become year and month texts, how they are cut back to the precision of a
 * pattern, and how months are added to a date. The results depend on process-wide state, the
 * default time zone and the sport calendar identifier, so the fixture pins the zone to Shanghai
 * before a test and puts both settings back afterwards. The shared formatter and the current
 * calendar are expected to follow changes made to that state between calls.
 */
#include <gtest/gtest.h>

#include <thread>

#include <unicode/calendar.h>

#include "base/Calendar.h"
#include "sport/DateKVSport.h"
#include "sport/KVSportDateFormatter.h"

namespace {

// 2016-01-01 00:30 in Shanghai (2015-12-31 16:30 UTC).
constexpr double kNewYearShanghai = 1451579400;

class KVSportDateFormatterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Read before the next line replaces it; in the other order TearDown would put back Shanghai
    // instead of the earlier zone.
    savedZone_ = base::Calendar::defaultTimeZone();
    ASSERT_TRUE(base::Calendar::setDefaultTimeZone("Asia/Shanghai"));
  }
  void TearDown() override {
    base::Calendar::setDefaultTimeZone(savedZone_);
    kvSport_setDefaultCalendarIdentifier(std::nullopt);
  }
  std::string savedZone_;
};

TEST_F(KVSportDateFormatterTest, YearAndMonthKeysInTheLocalTimeZone) {
  const KVSportDateFormatter& f = KVSportDateFormatter::shareInstance();
  EXPECT_EQ(&f, &KVSportDateFormatter::shareInstance());
  struct Case {
    const char* zone;
    double timestamp;
    int64_t months;
    const char* year;
    const char* month;
    const char* moved;
  };
  // The same instant is already 2016 in Shanghai but still 11:30 on 31 December 2015 in New York.
  // One formatter serves rows that switch zones, so a zone remembered from an earlier row would
  // show up as a wrong year.
  const Case cases[] = {
      {"Asia/Shanghai", kNewYearShanghai, -1, "2016", "2016-01", "2015-12"},
      {"America/New_York", kNewYearShanghai, -1, "2015", "2015-12", "2015-11"},
      {"Asia/Shanghai", kNewYearShanghai, 12, "2016", "2016-01", "2017-01"},
      {"Asia/Shanghai", kNewYearShanghai, -25, "2016", "2016-01", "2013-12"},
      {"Asia/Shanghai", 0, 0, "1970", "1970-01", "1970-01"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(base::Calendar::setDefaultTimeZone(c.zone));
    EXPECT_EQ(f.dateYYYYStringWithTimestamp(c.timestamp), c.year) << c.zone;
    EXPECT_EQ(f.dateYYYYMMStringWithTimestamp(c.timestamp), c.month) << c.zone;
    EXPECT_EQ(f.dateYYYYMMStringWithTimestampByAddMonths(c.timestamp, c.months), c.moved) << c.zone << " " << c.months;
  }
}

TEST_F(KVSportDateFormatterTest, TimeIntervalIsCutToThePrecisionOfThePattern) {
  const KVSportDateFormatter& f = KVSportDateFormatter::shareInstance();
  const double startOf2016 = 1451577600;  // 2016-01-01 00:00 in Shanghai
  // The pattern holds no day or time, so 21 January falls back to midnight on the 1st.
  EXPECT_EQ(f.timeIntervalWithFormatterTimestamp("yyyy-MM", kNewYearShanghai + 86400 * 20), startOf2016);
  EXPECT_EQ(f.timeIntervalWithFormatterTimestamp("yyyy", kNewYearShanghai + 86400 * 200), startOf2016);
  EXPECT_EQ(f.timeIntervalWithFormatterTimestamp("yyyy-MM-dd HH:mm", kNewYearShanghai + 59), kNewYearShanghai);
  EXPECT_EQ(f.dateStringWithFormatterTimestamp("yyyy-MM-dd HH:mm:ss", kNewYearShanghai), "2016-01-01 00:30:00");
}

TEST_F(KVSportDateFormatterTest, MonthArithmeticClampsTheDayAndFollowsTheIdentifier) {
  const double march31 = 1459353600;  // 2016-03-31 00:00 in Shanghai
  EXPECT_EQ(KVSportDateFormatter::shareInstance().dateStringWithFormatterTimestamp(
                "yyyy-MM-dd", kvSport_dateByAddingMonths(base::Date{march31}, -1).secondsSince1970),
            "2016-02-29");
  EXPECT_EQ(kvSport_defaultCalendarIdentifier(), std::nullopt);
  kvSport_setDefaultCalendarIdentifier("buddhist");
  EXPECT_EQ(kvSport_defaultCalendarIdentifier(), std::optional<std::string>("buddhist"));
  EXPECT_STREQ(kvSport_currentCalendar().getType(), "buddhist");
  // There is no 31 April, so the day is clamped to the 30th, which is 30 days later. The Buddhist
  // calendar numbers years differently but has the same month lengths.
  EXPECT_EQ(kvSport_dateByAddingMonths(base::Date{march31}, 1).secondsSince1970, march31 + 30 * 86400.0);
  kvSport_setDefaultCalendarIdentifier("republicOfChina");
  EXPECT_STREQ(kvSport_currentCalendar().getType(), "roc");
  kvSport_setDefaultCalendarIdentifier(std::nullopt);
  EXPECT_STREQ(kvSport_currentCalendar().getType(), "gregorian");
}

TEST_F(KVSportDateFormatterTest, EachThreadHasItsOwnCalendarInTheLocalZone) {
  const icu::Calendar* here = &kvSport_currentCalendar();
  EXPECT_EQ(here, &kvSport_currentCalendar());
  const icu::Calendar* there = nullptr;
  // The pointer is compared but not followed, because the thread that obtained it has ended by
  // then.
  std::thread([&] { there = &kvSport_currentCalendar(); }).join();
  EXPECT_NE(here, there);
  // Changed after this thread already has its calendar, so a calendar that kept the zone it was
  // created with would fail here.
  ASSERT_TRUE(base::Calendar::setDefaultTimeZone("Europe/Paris"));
  icu::UnicodeString zone;
  kvSport_currentCalendar().getTimeZone().getID(zone);
  std::string id;
  zone.toUTF8String(id);
  EXPECT_EQ(id, "Europe/Paris");
}

}  // namespace

/*
 * Pins down calendar arithmetic, formatting and parsing against a process-wide default zone and
 * locale. The base fixture saves both defaults, switches to Shanghai and en_US, and puts the saved
 * ones back after each test; a second fixture lays Berlin on top for days of 23 and 25 hours.
 * Tests may change a default midway, so an expected value holds only for the zone and locale in
 * force at that line.
 */
#include "base/Calendar.h"

#include <gtest/gtest.h>

namespace {

using base::Calendar;
using base::Date;
using base::DateComponents;
using base::DateLocale;

constexpr Date kMonday{1772409600.0};  // 2026-03-02T00:00:00Z, 08:00 in Shanghai

class CalendarTest : public ::testing::Test {
 protected:
  // Both defaults are read before either is changed; read later, they would be the test's own
  // values and TearDown would restore those. A failed ASSERT here makes gtest skip the test body.
  void SetUp() override {
    zone_ = Calendar::defaultTimeZone();
    locale_ = Calendar::defaultLocale();
    ASSERT_TRUE(Calendar::setDefaultTimeZone("Asia/Shanghai"));
    Calendar::setDefaultLocale("en_US");
  }
  void TearDown() override {
    Calendar::setDefaultTimeZone(zone_);
    Calendar::setDefaultLocale(locale_);
  }

 private:
  std::string zone_;
  std::string locale_;
};

TEST_F(CalendarTest, ComponentsFollowTheDefaultZone) {
  // The extra 0.25 s comes back as 250 in the milliseconds field. The last field is the weekday
  // counted from Sunday as 1, so Monday is 2.
  DateComponents c = Calendar::components(kMonday.dateByAddingTimeInterval(0.25));
  EXPECT_EQ(c, (DateComponents{2026, 3, 2, 8, 0, 0, 250, 2}));
  // The instant stays the same; only the default zone moves, which takes the hour from 8 to 0.
  ASSERT_TRUE(Calendar::setDefaultTimeZone("UTC"));
  EXPECT_EQ(Calendar::components(kMonday).hour, 0);
}

TEST_F(CalendarTest, UnknownZoneIsRefusedAndTheSettingStays) {
  EXPECT_FALSE(Calendar::setDefaultTimeZone("Mars/Olympus_Mons"));
  EXPECT_EQ(Calendar::defaultTimeZone(), "Asia/Shanghai");
}

TEST_F(CalendarTest, StartOfDayAndDayArithmetic) {
  // Midnight in Shanghai comes 8 hours before kMonday, which is 16:00 on Sunday in UTC.
  EXPECT_EQ(Calendar::startOfDay(kMonday).secondsSince1970, kMonday.secondsSince1970 - 8 * 3600);
  // A day equals 86,400 s here because Shanghai's clocks do not change on this date; the Berlin
  // tests cover the days where it does not.
  EXPECT_EQ(Calendar::dateByAddingDays(kMonday, 1).secondsSince1970, kMonday.secondsSince1970 + 86400);
  EXPECT_EQ(Calendar::components(Calendar::dateByAddingMonths(kMonday, -1)).month, 2);
  Date born = *Calendar::parse("1996-03", "yyyy-MM");
  // March 1996 to March 2026 is 30 years of 12 months, hence 360; swapping the arguments only
  // flips the sign.
  EXPECT_EQ(Calendar::wholeMonthsBetween(born, kMonday), 360);
  EXPECT_EQ(Calendar::wholeMonthsBetween(kMonday, born), -360);
}

TEST_F(CalendarTest, DateFromComponentsRefusesImpossibleDates) {
  // The weekday is left at 0 although the date is a Monday, so this field need not be filled in to
  // build a date.
  auto ok = Calendar::dateFromComponents(DateComponents{2026, 3, 2, 8, 0, 0, 0, 0});
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->secondsSince1970, kMonday.secondsSince1970);
  // Out-of-range fields are refused, not carried over: 30 February does not become 2 March, month
  // 13 does not become January, and hour 24 does not become the next midnight.
  EXPECT_FALSE(Calendar::dateFromComponents(DateComponents{2026, 2, 30, 0, 0, 0, 0, 0}).ok());
  EXPECT_FALSE(Calendar::dateFromComponents(DateComponents{2026, 13, 1, 0, 0, 0, 0, 0}).ok());
  EXPECT_FALSE(Calendar::dateFromComponents(DateComponents{2026, 1, 1, 24, 0, 0, 0, 0}).ok());
}

TEST_F(CalendarTest, MachineFormatsRoundTrip) {
  Date d = kMonday.dateByAddingTimeInterval(5.5);
  EXPECT_EQ(Calendar::format(d, "yyyy-MM-dd HH:mm:ss.SSS"), "2026-03-02 08:00:05.500");
  // A pattern without a fraction drops the half second: 5.5 s prints as 05, not 06.
  EXPECT_EQ(Calendar::format(d, "yyyyMMdd_HHmmss"), "20260302_080005");
  EXPECT_EQ(Calendar::format(d, "yyyy-MM"), "2026-03");
  // A zone passed in the call wins over the default: 08:00 in Shanghai prints as 00:00 for UTC.
  EXPECT_EQ(Calendar::format(d, "HH:mm", DateLocale::Fixed, "UTC"), "00:00");
  auto back = Calendar::parse("2026-03-02 08:00:05.500", "yyyy-MM-dd HH:mm:ss.SSS");
  ASSERT_TRUE(back.ok());
  EXPECT_DOUBLE_EQ(back->secondsSince1970, d.secondsSince1970);
}

TEST_F(CalendarTest, ParseIsStrict) {
  // Besides empty and short texts, the list has a month out of range, letters for digits, and two
  // texts that start well but run on past the pattern.
  for (const char* bad : {"", "1996", "1996-13", "1996-05x", "abcd-05", "1996-05-01"}) {
    auto r = Calendar::parse(bad, "yyyy-MM");
    EXPECT_FALSE(r.ok()) << bad;
    if (!r.ok()) {
      // The message has to quote the pattern, so that a log shows which format was expected. The
      // error is read only when the parse failed.
      EXPECT_NE(r.error().message.find("yyyy-MM"), std::string::npos);
    }
  }
  // Here the pattern itself is at fault: its quote never closes.
  EXPECT_FALSE(Calendar::parse("7:05", "'unterminated").ok());
}

TEST_F(CalendarTest, ShortTimeStyleFollowsTheLocale) {
  std::string twelve = Calendar::shortTimeString(kMonday);
  // Only the AM symbol is searched for, so the test does not depend on the spacing between the
  // time and the symbol.
  EXPECT_NE(twelve.find(Calendar::amSymbol()), std::string::npos) << twelve;
  Calendar::setDefaultLocale("en_GB");
  EXPECT_EQ(Calendar::shortTimeString(kMonday), "08:00");
}

TEST_F(CalendarTest, ShortDateStyleFollowsTheLocaleAndTheZone) {
  const Date early = kMonday.dateByAddingTimeInterval(-3600);  // 07:00 on Monday in Shanghai, Sunday in UTC
  EXPECT_EQ(Calendar::shortDateString(early), "3/2/26");
  Calendar::setDefaultLocale("en_GB");
  EXPECT_EQ(Calendar::shortDateString(early), "02/03/2026");
  ASSERT_TRUE(Calendar::setDefaultTimeZone("UTC"));
  EXPECT_EQ(Calendar::shortDateString(early), "01/03/2026");
}

// Sunday-, Monday- and Saturday-first locales; names always start at Sunday.
TEST_F(CalendarTest, FirstWeekdayAndWeekdayNamesFollowTheLocale) {
  struct Case {
    const char* locale;
    // Uses the weekday numbering of DateComponents: 1 is Sunday, 2 Monday, 7 Saturday.
    int first;
    const char* sunday;
    const char* saturday;
    const char* mondayFull;
  };
  const Case cases[] = {
      {"en_US", 1, "Sun", "Sat", "Monday"},
      {"en_GB", 2, "Sun", "Sat", "Monday"},
      {"ar_EG", 7, "\u0627\u0644\u0623\u062D\u062F", "\u0627\u0644\u0633\u0628\u062A",
       "\u0627\u0644\u0627\u062B\u0646\u064A\u0646"},
      {"zh_Hans_CN", 2, "\u5468\u65E5", "\u5468\u516D", "\u661F\u671F\u4E00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    Calendar::setDefaultLocale(c.locale);
    EXPECT_EQ(Calendar::firstWeekday(), c.first);
    const auto shortNames = Calendar::shortWeekdaySymbols();
    const auto fullNames = Calendar::weekdaySymbols();
    // The lookups below go up to index 6, so a shorter list has to stop the test here. A
    // firstWeekday value becomes an index by subtracting one: 7 for ar_EG gives index 6, Saturday.
    ASSERT_EQ(shortNames.size(), 7u);
    ASSERT_EQ(fullNames.size(), 7u);
    EXPECT_EQ(shortNames[0], c.sunday);
    EXPECT_EQ(shortNames[6], c.saturday);
    EXPECT_EQ(fullNames[1], c.mondayFull);
  }
}

}  // namespace

// Berlin moves its clocks on 29 March 2026 (a 23-hour Sunday) and on 25
// October 2026 (25 hours): counting 86,400 s steps goes wrong on both.
class CalendarDaysTest : public CalendarTest {
 protected:
  // The base SetUp goes first so that it saves the zone from before the test; the inherited
  // TearDown then undoes Berlin as well.
  void SetUp() override {
    CalendarTest::SetUp();
    ASSERT_TRUE(Calendar::setDefaultTimeZone("Europe/Berlin"));
  }
  // Takes wall-clock time in the default zone, so the same arguments give another instant once
  // that zone changes.
  static Date at(int year, int month, int day, int hour = 0, int minute = 0) {
    return *Calendar::dateFromComponents(DateComponents{year, month, day, hour, minute, 0, 0, 0});
  }
};

TEST_F(CalendarDaysTest, DaysBetweenCountsCalendarDaysAcrossBothChanges) {
  struct Case {
    Date from, to;
    long days;
  };
  const Case cases[] = {
      {at(2026, 3, 28, 23, 30), at(2026, 3, 29, 0, 10), 1},  // half an hour apart, another day
      {at(2026, 3, 29), at(2026, 3, 30), 1},                 // a 23-hour day
      {at(2026, 3, 1), at(2026, 4, 1, 12), 31},
      {at(2026, 10, 25), at(2026, 10, 26), 1},  // a 25-hour day
      {at(2026, 10, 26, 0, 30), at(2026, 10, 25, 23, 0), -1},
      {at(2026, 1, 1), at(2026, 12, 31, 23, 59), 364},
      {at(2026, 5, 5, 8), at(2026, 5, 5, 20), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Calendar::format(c.from, "yyyy-MM-dd HH:mm") + " to " + Calendar::format(c.to, "yyyy-MM-dd HH:mm"));
    // Only the dates count, not the hours between them: from 00:30 on 26 October back to 23:00 on
    // the 25th is an hour and a half, yet the answer is -1.
    EXPECT_EQ(Calendar::daysBetween(c.from, c.to), c.days);
    EXPECT_EQ(Calendar::isSameDay(c.from, c.to), c.days == 0);
  }
  // 23 hours after the start of the short day is already the next one.
  EXPECT_EQ(Calendar::daysBetween(at(2026, 3, 29), at(2026, 3, 29).dateByAddingTimeInterval(23 * 3600)), 1);
}

TEST_F(CalendarDaysTest, EveryWeekStartsOnItsMondayAtMidnight) {
  // Every day of the year, the summer and the winter change included.
  for (Date day = at(2026, 1, 1, 12); day < at(2027, 1, 1); day = Calendar::dateByAddingDays(day, 1)) {
    // The walk goes from noon to noon, so a shift of one hour cannot push a step onto another
    // date. The locale is still en_US, whose first weekday is Sunday, and the week starts on
    // Monday all the same.
    const Date monday = Calendar::startOfWeek(day);
    const DateComponents c = Calendar::components(monday);
    // ASSERT ends the walk at the first wrong day instead of reporting the rest of the year.
    ASSERT_EQ(c.weekday, 2) << Calendar::format(day, "yyyy-MM-dd");
    ASSERT_EQ(c.hour, 0) << Calendar::format(day, "yyyy-MM-dd");
    // The weekday check alone would accept any Monday; a distance of 0 to 6 days pins it to the
    // one that opens this day's week.
    ASSERT_GE(Calendar::daysBetween(monday, day), 0);
    ASSERT_LE(Calendar::daysBetween(monday, day), 6);
  }
  EXPECT_EQ(Calendar::startOfWeek(at(2026, 3, 29, 23)), at(2026, 3, 23));  // a Sunday belongs to the week before
  EXPECT_EQ(Calendar::startOfWeek(at(2026, 3, 30, 1)), at(2026, 3, 30));
  // Sunday the 22nd and Monday the 23rd are a day apart but lie in neighbouring weeks. Monday the
  // 23rd to late Sunday the 29th stays inside one.
  EXPECT_EQ(Calendar::weeksBetween(at(2026, 3, 22), at(2026, 3, 23)), 1);
  EXPECT_EQ(Calendar::weeksBetween(at(2026, 3, 23), at(2026, 3, 29, 23)), 0);
  // Both dates are Mondays 301 days apart, and 301 / 7 = 43.
  EXPECT_EQ(Calendar::weeksBetween(at(2026, 1, 5), at(2026, 11, 2)), 43);
  EXPECT_EQ(Calendar::weeksBetween(at(2026, 11, 2), at(2026, 1, 5)), -43);
}

TEST_F(CalendarDaysTest, MonthsTheirDaysAndTheirWeeks) {
  struct Case {
    Date day;
    Date first, last;
    // Counts the Monday-first rows a month touches. March 2026 has Sunday the 1st alone in its
    // first row, four full rows up to the 29th, and the 30th and 31st in a sixth.
    int weeks;
  };
  const Case cases[] = {
      {at(2026, 3, 29, 12), at(2026, 3, 1), at(2026, 3, 31), 6},  // starts on a Sunday
      {at(2026, 2, 14), at(2026, 2, 1), at(2026, 2, 28), 5},
      {at(2027, 2, 3), at(2027, 2, 1), at(2027, 2, 28), 4},       // Monday 1st to Sunday 28th
      {at(2028, 2, 29, 23), at(2028, 2, 1), at(2028, 2, 29), 5},  // a leap day
      {at(2026, 10, 25, 12), at(2026, 10, 1), at(2026, 10, 31), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Calendar::format(c.day, "yyyy-MM-dd"));
    EXPECT_EQ(Calendar::startOfMonth(c.day), c.first);
    // The result is midnight at the start of the last day, not the last moment of the month.
    EXPECT_EQ(Calendar::lastDayOfMonth(c.day), c.last);
    EXPECT_EQ(Calendar::weeksInMonth(c.day), c.weeks);
    EXPECT_TRUE(Calendar::isSameMonth(c.day, c.first));
    EXPECT_FALSE(Calendar::isSameMonth(c.day, Calendar::dateByAddingDays(c.last, 1)));
  }
}

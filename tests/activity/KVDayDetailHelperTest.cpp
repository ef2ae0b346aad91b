/*
 * Checks the static helpers that turn sleep segments and hourly buckets into chart data and
 * display text. Segments are JSON records with start and stop minutes and a stage kind; they are
 * sorted by start and get awake records in their gaps. The same minutes are then formatted as
 * clock times, durations and periods, where minutes below zero belong to the evening before. The
 * bucket helpers pick steps or calories by a flag. Lookups by index return no value when the index
 * or kind has no match, while the usage text becomes an empty string when there are no buckets.
 */
#include "activity/KVDayDetailHelper.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/Localization.h"
#include "ui/style/KVAppColor.h"

namespace {

using Helper = KVDayDetailHelper;

// Both ends are minutes from midnight, and the stop minute belongs to the segment: 0 to 59 is a
// full hour.
base::json segment(double start, double stop, int kind) {
  return {{"startTime", start}, {"stopTime", stop}, {"isDeepSleep", kind}};
}

// [start, stop, kind] of each segment.
std::vector<std::tuple<double, double, int>> spans(const base::json& segments) {
  // Tuples compare by value and print less than whole JSON records, and reading as double accepts
  // whole and fractional minutes alike.
  std::vector<std::tuple<double, double, int>> out;
  for (const base::json& s : segments) {
    out.emplace_back(s["startTime"].get<double>(), s["stopTime"].get<double>(), s["isDeepSleep"].get<int>());
  }
  return out;
}

TEST(KVDayDetailHelperTest, AwakeGapsAreFilledBetweenNeighboursOfTheGivenOrder) {
  using Spans = std::vector<std::tuple<double, double, int>>;
  struct Case {
    const char* what;
    base::json given;
    Spans filled;
  };
  // A gap is filled from the previous stop + 1 to the next start - 1 with kind 2, so 59 and 62
  // give 60 to 61. Starts one minute after the stop, or before it, add nothing.
  const Case cases[] = {
      {"a two-minute gap", {segment(0, 59, 0), segment(62, 100, 1)}, {{0, 59, 0}, {60, 61, 2}, {62, 100, 1}}},
      {"adjacent", {segment(0, 59, 0), segment(60, 100, 1)}, {{0, 59, 0}, {60, 100, 1}}},
      {"a one-minute gap", {segment(0, 100, 0), segment(102, 200, 1)}, {{0, 100, 0}, {101, 101, 2}, {102, 200, 1}}},
      {"overlapping", {segment(0, 100, 0), segment(50, 200, 1)}, {{0, 100, 0}, {50, 200, 1}}},
      {"before midnight", {segment(-120, -61, 0), segment(-30, 10, 1)}, {{-120, -61, 0}, {-60, -31, 2}, {-30, 10, 1}}},
      // Out of order: gaps only between given neighbours, then sorted.
      {"out of order",
       {segment(200, 300, 0), segment(0, 100, 1), segment(103, 150, 0)},
       {{0, 100, 1}, {101, 102, 2}, {103, 150, 0}, {200, 300, 0}}},
      {"empty", base::json::array(), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(spans(Helper::configAwakeHistogramWithSleepArray(c.given)), c.filled) << c.what;
  // A null list gives an empty array, so callers can loop over the result without a check.
  EXPECT_EQ(Helper::configAwakeHistogramWithSleepArray(base::json()), base::json::array());
}

TEST(KVDayDetailHelperTest, SortKeepsEqualStartsInTheirOrder) {
  base::json records = {segment(30, 40, 0), segment(10, 20, 1), segment(30, 35, 2), segment(10, 12, 0)};
  // A copy taken before the call, to show that sorting works on its own list.
  const base::json given = records;
  base::json sorted = Helper::sortOutModelArray(records);
  EXPECT_EQ(records, given) << "the list passed in is not changed";
  std::vector<double> starts;
  for (const base::json& r : sorted) starts.push_back(r["startTime"].get<double>());
  EXPECT_EQ(starts, (std::vector<double>{10, 10, 30, 30}));
  // The exchange sort is not stable: these are the exchanges as made.
  EXPECT_EQ(sorted[0]["stopTime"], 20);
  // The two records starting at 10 are told apart by their stops, 20 and 12.
  EXPECT_EQ(sorted[1]["stopTime"], 12);
}

TEST(KVDayDetailHelperTest, ClockTimes) {
  // Negative minutes count back from midnight, so -90 is 22:30 and -1440 is a whole day back at
  // 00:00. Minutes past the day's end aren't wrapped: 1500 / 60 gives 25:00.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "00:00"},   {605, "10:05"},  {-1, "23:59"},   {-30, "23:30"},   {-60, "23:00"},
      {-90, "22:30"}, {1500, "25:00"}, {1439, "23:59"}, {-1440, "00:00"},
  };
  for (auto [minutes, text] : cases) EXPECT_EQ(Helper::timeConvertToClockTime(minutes), text) << minutes;
}

TEST(KVDayDetailHelperTest, DurationsShowHoursMinutesOrAZeroMinute) {
  const std::string hour = base::localized("public_hour", "Localizable");
  const std::string minutes = base::localized("public_minutes", "Localizable");
  // A part that is zero is left out, except that 0 minutes still shows as a zero. A negative
  // duration is taken as a time across midnight: -30 becomes 1410 minutes, or 23 hours 30.
  const std::pair<int64_t, std::string> cases[] = {
      {60, " 1 " + hour},
      {59, " 59 " + minutes},
      {0, " 0 " + minutes},
      {125, " 2 " + hour + " 5 " + minutes},
      {-30, " 23 " + hour + " 30 " + minutes},
  };
  for (const auto& [m, text] : cases) EXPECT_EQ(Helper::durationTimeWithMinuteAttributed(m, false).string(), text) << m;

  auto big = Helper::durationTimeWithMinuteAttributed(61, true);
  // Index 0 is the leading space, so the number starts at index 1.
  auto numberRun = big.attributesAt(1).value();
  EXPECT_EQ(numberRun.font->pointSize, 24);
  EXPECT_EQ(numberRun.foregroundColor, KVAppColor::kvDarkTextColor());
  // The flag changes the number's colour as well: dark in the big form, purple in the small one.
  auto small = Helper::durationTimeWithMinuteAttributed(61, false);
  EXPECT_EQ(small.attributesAt(1).value().foregroundColor, KVAppColor::kvDayDetailSleepPurpleColor());
  EXPECT_EQ(small.attributesAt(4).value().foregroundColor, KVAppColor::kvDarkTextColor()) << "the label";
}

TEST(KVDayDetailHelperTest, SegmentTextsAndTheLastSegmentsEnd) {
  base::json segments = {segment(0, 59, 0), segment(60, 119, 2)};
  EXPECT_EQ(Helper::eachHistogramTimePeriodWithIndexWithDataArray(0, segments), "00:00-00:59");
  // The last segment's end is shown one minute later, 119 + 1 = 120, so the night ends on 02:00;
  // segments before it keep their own stop, such as 00:59.
  EXPECT_EQ(Helper::eachHistogramTimePeriodWithIndexWithDataArray(1, segments), "01:00-02:00");
  EXPECT_FALSE(Helper::eachHistogramTimePeriodWithIndexWithDataArray(2, segments));
  // Both end minutes count, so 0 to 59 makes 60 minutes and reads as one hour.
  EXPECT_EQ(Helper::eachHistogramTotalTimeWithIndexWithDataArray(0, segments)->string(),
            " 1 " + base::localized("public_hour", "Localizable"));
  EXPECT_EQ(Helper::eachHistogramSleepModeWithIndexWithDataArray(0, segments),
            base::localized("share_light_sleep", "Localizable"));
  EXPECT_EQ(Helper::eachHistogramSleepModeWithIndexWithDataArray(1, segments),
            base::localized("dynamic_sleep_active", "Localizable"));
  // A kind without a stage name gives no value rather than an empty text.
  EXPECT_FALSE(Helper::eachHistogramSleepModeWithIndexWithDataArray(0, base::json{segment(0, 1, 7)}));

  base::json buckets = {{{"startTime", 60}, {"stopTime", 119}, {"stepsNum", 812.7}, {"calories", 41}}};
  // The fraction is cut off, not rounded: 812.7 shows as 812, while the curve data below keeps
  // 812.7.
  EXPECT_EQ(Helper::eachHistogramStepWithIndexWithDataArray(0, buckets), "812");
  EXPECT_EQ(Helper::eachHistogramClaresWithIndexWithDataArray(0, buckets), "41");
  EXPECT_EQ(Helper::kvDayDetailCurveDatasWithType(buckets, false), base::json({812.7}));
  EXPECT_EQ(Helper::kvDayDetailCurveDatasWithType(base::json::array(), true), base::json::array());
  // Unlike the sleep period above, a bucket's stop is shown as it is, even when the bucket is the
  // last one.
  EXPECT_EQ(Helper::kvDayDetailEachTimeDatasWithIndexWithType(buckets, 0, true), "01:00-01:59");
  EXPECT_FALSE(Helper::kvDayDetailEachTimeDatasWithIndexWithType(std::nullopt, 0, true));
  EXPECT_EQ(Helper::kvDayDetailEachUseDatasWithIndexWithType(buckets, 0, true).string(),
            base::localized("day_detail_consume", "Localizable") + " 41 " +
                base::localized("day_detail_consume_kcal", "Localizable"));
  EXPECT_EQ(Helper::kvDayDetailEachUseDatasWithIndexWithType(std::nullopt, 0, false).string(), "");
}

TEST(KVDayDetailHelperTest, BetterThanSentence) {
  auto text = Helper::betterThanAttributedStringWithLeftTextWithMiddleTextWithRightText("Beat", "73", "of users");
  EXPECT_EQ(text.string(), "Beat 73% of users");
  // The helper adds the spaces and the percent sign itself, so the number starts at index 5, right
  // after "Beat ".
  EXPECT_EQ(text.attributesAt(5).value().font->name, "STHeitiSC-Medium");
  EXPECT_EQ(text.attributesAt(0).value().font->name, "STHeitiSC-Light");
}

}  // namespace

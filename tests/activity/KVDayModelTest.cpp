/*
 * Checks how KVDayModel turns a day's dictionary into a model. The first two tests feed hour
 * buckets, regular and malformed, to completedSteps, which fills up past days but leaves today
 * alone; the malformed ones also go through initWithDicWithTypeWithDataDate, which the remaining
 * tests use to check kinds, scores, number precision and the detail cards. Buckets run in minutes
 * of the day with an inclusive stop, so hour h spans 60 * h to 60 * h + 59.
 */
#include "activity/KVDayModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "foundation/KVBaseModel.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"
#include "support/TestSupport.h"

namespace {

using tarlin::test::kStartDate;

const base::Date kToday = kStartDate;
// One day of 86400 seconds earlier, so that it counts as a past day when compared with kToday.
const base::Date kYesterday{kStartDate.secondsSince1970 - 86400};

base::json hour(int64_t start, int64_t stop, double steps, double calories) {
  return {{"startTime", start}, {"stopTime", stop}, {"stepsNum", steps}, {"calories", calories}};
}

// [start, stop, calories] of each bucket.
std::vector<std::tuple<int64_t, int64_t, double>> spans(const base::json& buckets) {
  std::vector<std::tuple<int64_t, int64_t, double>> out;
  for (const base::json& b : buckets) {
    // The const operator[] of the json type adds no missing key, so each bucket passed in must
    // already hold all three keys as numbers.
    out.emplace_back(b["startTime"].get<int64_t>(), b["stopTime"].get<int64_t>(), b["calories"].get<double>());
  }
  return out;
}

class KVDayModelTest : public tarlin::test::TempHome {
 protected:
  void TearDown() override {
    // Both resets are static calls on state the fixture does not own, so one test's state would
    // otherwise reach the next. They run before the base class's own teardown.
    KVDayDetailSuggestPercentDispose::reset();
    KVBaseModel::resetForTesting();
    TempHome::TearDown();
  }
};

TEST_F(KVDayModelTest, PastDaysGetFillersWhereHoursAreMissing) {
  using Spans = std::vector<std::tuple<int64_t, int64_t, double>>;
  base::json full = base::json::array();
  // Only hour 0 has calories. The zeros of the later hours are expected to stay 0 in this full
  // day, while in the two-hour gap case a given bucket with 0 calories comes back with 41.
  for (int h = 0; h < 24; ++h) full.push_back(hour(60 * h, 60 * h + 59, 10, h == 0 ? 5 : 0));
  struct Case {
    const char* what;
    base::json given;
    base::Date day;
    size_t size;
    Spans head;  // the first buckets of the result
  };
  // The second argument of completedSteps below is 1000, and 1000 / 24 is 41.67, which the fillers
  // carry cut to 41. A bucket at minute 180 takes index 3, so hours 0 to 2 are filled before it;
  // one at minute 30 still falls in hour 0 and gets no filler ahead of it.
  const Case cases[] = {
      {"today stays as given", base::json::array({hour(180, 239, 10, 0)}), kToday, 1, {{180, 239, 0}}},
      {"24 buckets whose first has calories", full, kYesterday, 24, {{0, 59, 5}, {60, 119, 0}}},
      {"first at minute 180",
       base::json::array({hour(180, 239, 10, 7)}),
       kYesterday,
       24,
       {{0, 59, 41}, {60, 119, 41}, {120, 179, 41}, {180, 239, 7}, {240, 299, 41}}},
      {"first at minute 30 keeps index 0",
       base::json::array({hour(30, 89, 10, 7)}),
       kYesterday,
       24,
       {{30, 89, 7}, {60, 119, 41}}},
      {"a gap of two hours",
       {hour(0, 59, 1, 3), hour(180, 239, 2, 0)},
       kYesterday,
       24,
       {{0, 59, 3}, {60, 119, 41}, {120, 179, 41}, {180, 239, 41}, {240, 299, 41}}},
  };
  for (const Case& c : cases) {
    base::json out = KVDayModel::completedSteps(c.given, 1000, c.day, kToday);
    ASSERT_EQ(out.size(), c.size) << c.what;
    Spans head = spans(out);
    // Only the leading buckets are compared. The size assertion has to come first, since resize
    // would pad a shorter result with zero tuples.
    head.resize(c.head.size());
    EXPECT_EQ(head, c.head) << c.what;
  }
  // The last bucket ends at 1379: one filler to 1439.
  base::json untilLate = base::json::array();
  for (int h = 0; h < 23; ++h) untilLate.push_back(hour(60 * h, 60 * h + 59, 10, 1));
  base::json late = KVDayModel::completedSteps(untilLate, 1000, kYesterday, kToday);
  ASSERT_EQ(late.size(), 24u);
  EXPECT_EQ(spans(late).back(), std::make_tuple(int64_t{1380}, int64_t{1439}, 41.0));
  EXPECT_EQ(late.back()["stepsNum"], 0);
  // With no bucket at all even a past day stays empty, rather than getting 24 fillers.
  EXPECT_EQ(KVDayModel::completedSteps(base::json::array(), 1000, kYesterday, kToday), base::json::array());
}

TEST_F(KVDayModelTest, BadBucketsGiveABoundedNumberOfFillers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::pair<const char*, base::json> cases[] = {
      {"minutes far out of range", {hour(1000000, 2000000, 1, 0), hour(-5000, 10, 1, 0)}},
      {"unsorted", {hour(600, 659, 1, 0), hour(0, 59, 1, 0), hour(1300, 1359, 1, 0)}},
      {"not a number", {hour(0, 59, nan, nan), {{"startTime", "x"}}, 7}},
      {"more than 24 buckets", base::json(std::vector<base::json>(40, hour(0, 9, 1, 0)))},
  };
  for (const auto& [what, given] : cases) {
    base::json out = KVDayModel::completedSteps(given, 1000, kYesterday, kToday);
    // The given buckets may all stay, so the bound is relative: 40 buckets allow up to 40 +
    // kMaxFillers.
    EXPECT_LE(out.size(), given.size() + KVDayModel::kMaxFillers) << what;
    // The same buckets go through the whole construction, with a NaN and with 1e40, which lies
    // beyond the largest 32-bit float of about 3.4e38.
    auto model = KVDayModel::initWithDicWithTypeWithDataDate(
        base::json{{"stepsArray", given}, {"basalCaloriesNum", nan}, {"caloriesNum", 1e40}}, 0, kYesterday);
    EXPECT_EQ(model->type, KVDetailModelTypeData) << what;
    EXPECT_LE(model->fillerCount, KVDayModel::kMaxFillers) << what;
    EXPECT_EQ(model->basalCaloriesNum, 0) << what;
  }
}

TEST_F(KVDayModelTest, EmptyKindsHoldNothingButTheirDate) {
  const std::tuple<int64_t, int64_t, bool> cases[] = {
      {1, 1, true}, {2, 2, true}, {3, 3, false}, {5, 3, false}, {0, 1, true} /* a data day without dictionary */};
  // Kind 5 ends up as 3, and kind 0 without a dictionary as 1. Kinds 1 and 2 keep the date; kind 3
  // drops it.
  for (auto [given, kind, dated] : cases) {
    auto model = KVDayModel::initWithDicWithTypeWithDataDate(std::nullopt, given, kYesterday);
    EXPECT_EQ(model->type, kind) << given;
    EXPECT_EQ(model->dataDate.has_value(), dated) << given;
    EXPECT_EQ(model->dayStepsNum + model->caloriesNum + model->sleepAllTime, 0);
    EXPECT_FALSE(model->dayDetailStepModel || model->dayDetailConsumeModel || model->dayDetailSleepModel);
    EXPECT_TRUE(model->stepsArray.empty());
  }
}

TEST_F(KVDayModelTest, BadSleepMetricFollowsTheScoresInOrder) {
  struct Case {
    double duration, asleep, start, awake, deep;
    int64_t metric;
  };
  // The duration score is looked at first. At 10 it decides alone: 300 minutes asleep give 1, 600
  // give 2, and 420 gives 0 even though the other scores are 0. At 20 the start score (5 gives 3),
  // the awake score (5 gives 4) and the deep sleep score (2 gives 5, 3 passes) follow in that
  // order, the first low one winning.
  const Case cases[] = {
      {10, 420, 0, 0, 0, 0},  {10, 300, 50, 50, 50, 1}, {10, 600, 50, 50, 50, 2}, {20, 420, 5, 5, 0, 3},
      {20, 420, 10, 5, 0, 4}, {20, 420, 10, 10, 2, 5},  {20, 420, 10, 10, 3, 0},  {0, 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    base::json dict = {{"sleepDurationScore", c.duration},
                       {"sleepAllTime", c.asleep},
                       {"sleepStartScore", c.start},
                       {"awakeDurationScore", c.awake},
                       {"deepSleepRatioScore", c.deep}};
    auto model = KVDayModel::initWithDicWithTypeWithDataDate(dict, 0, kYesterday);
    EXPECT_EQ(model->getBadSleepMetricType(), c.metric) << c.duration << " " << c.asleep;
  }
}

TEST_F(KVDayModelTest, NumbersAreReadAs32BitFloatsAndCardsShareTheDaysRow) {
  base::json dict = {{"dayStepsNum", 16777217},
                     {"caloriesNum", 1500},
                     {"basalCaloriesNum", 1800},
                     {"stepsArray", {hour(0, 59, 5, 0)}}};
  auto model = KVDayModel::initWithDicWithTypeWithDataDate(dict, 0, kYesterday);
  // 16777217 is 2^24 + 1, the first whole number a 32-bit float cannot hold, so it rounds to
  // 16777216.
  EXPECT_EQ(model->dayStepsNum, 16777216) << "seven significant digits";
  ASSERT_TRUE(model->dayDetailConsumeModel);
  // The day's 1500 calories lie below the basal 1800; the expected value is 0, not a negative one.
  EXPECT_EQ(model->dayDetailConsumeModel->activeConsume, 0);
  EXPECT_EQ(model->dayDetailConsumeModel->baseConsume, 1800);
  EXPECT_EQ(model->dayDetailConsumeModel->consumeExceedPercent, 1500);
  EXPECT_EQ(model->dayDetailStepModel->model, model->dayDetailConsumeModel->model);
  EXPECT_EQ(model->dayDetailSleepModel->model(), model->dayDetailStepModel->model);
  EXPECT_EQ(model->stepsArray[0]["calories"], 75) << "1800 / 24 for a bucket without calories";

  auto noSteps = KVDayModel::initWithDicWithTypeWithDataDate(base::json{{"caloriesNum", 10}}, 0, kYesterday);
  // Without a stepsArray the step card still exists and can be dereferenced, but it has no row,
  // date or suggestion.
  EXPECT_FALSE(noSteps->dayDetailStepModel->model);
  EXPECT_FALSE(noSteps->dayDetailStepModel->date);
  EXPECT_FALSE(noSteps->dayDetailStepModel->showSuggestion());
  EXPECT_FALSE(noSteps->dayDetailStepModel->suggestion());
}

}  // namespace

/*
 * Checks how the sleep model turns one night's dictionary, and optionally a suggestion row, into
 * the texts and stages the detail screen shows. The model is built in a single call and then only
 * read through its getters. Numbers become strings, with "0" for a missing or non-numeric value,
 * while the stage list has its awake gaps filled. The suggestion is available only when the row
 * has both a title and a text.
 */
#include "activity/KVDayDetailSleepModel.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "foundation/KVBaseModel.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"
#include "support/TestSupport.h"

namespace {

class KVDayDetailSleepModelTest : public tarlin::test::TempHome {
 protected:
  // The two resets clear state that is shared through static functions, so that it can't reach the
  // next test; the temporary home is torn down after them.
  void TearDown() override {
    KVDayDetailSuggestPercentDispose::reset();
    KVBaseModel::resetForTesting();
    TempHome::TearDown();
  }
};

TEST_F(KVDayDetailSleepModelTest, ScoreRoundsHalvesAwayFromZeroAndBeatsItsShare) {
  // Each row holds the index, the rounded score and the share of users beaten. A half moves away
  // from zero, so 89.5 gives 90 and -0.5 gives -1.
  const std::tuple<base::json, const char*, const char*> cases[] = {
      {89.5, "90", "81"}, {59.4, "59", "17"}, {79.5, "80", "56"},       {120, "120", "0"},
      {-0.5, "-1", "1"},  {32, "32", "1"},    {base::json(), "0", "1"},
  };
  for (const auto& [index, score, beaten] : cases) {
    base::json dict = {{"sleepQualityIndex", index}};
    // The null row stands for a dictionary without the key, so the key is removed instead of being
    // left with a null value.
    if (index.is_null()) dict.erase("sleepQualityIndex");
    auto model = KVDayDetailSleepModel::initDataWithSleepDictionaryWithModel(dict, nullptr);
    EXPECT_EQ(model->sleepQualityScore(), score) << index;
    EXPECT_EQ(model->exceedPercent(), beaten) << index;
  }
}

TEST_F(KVDayDetailSleepModelTest, TextsAreTheDictionarysNumbersOrZero) {
  // lightSleepTime holds a text on purpose, and sleepStopTime is left out, to cover both ways of
  // having no number.
  base::json dict = {{"sleepStartTime", -35},      {"sleepAllTime", 437},         {"awakeCount", 35},
                     {"sleepDurationScore", 18.5}, {"deepSleepRatioScore", 20.0}, {"lightSleepTime", "x"},
                     {"dataDate", 1772294400}};
  auto model = KVDayDetailSleepModel::initDataWithSleepDictionaryWithModel(dict, nullptr);
  EXPECT_EQ(model->sleepStartTime(), "-35");
  EXPECT_EQ(model->sleepAllTime(), "437");
  EXPECT_EQ(model->awakeSleepTime(), "35");
  EXPECT_EQ(model->sleepDurationScore(), "18.5");
  // A whole number stored as a double loses its decimals, while 18.5 above keeps its own.
  EXPECT_EQ(model->deepSleepScore(), "20");
  EXPECT_EQ(model->lightSleepTime(), "0") << "no number";
  EXPECT_EQ(model->sleepStopTime(), "0") << "missing";
  EXPECT_EQ(model->awakeSleepScore(), "0");
  EXPECT_EQ(model->date()->secondsSince1970, 1772294400);
  EXPECT_EQ(model->sleepArray(), base::json::array());
}

TEST_F(KVDayDetailSleepModelTest, StagesGetTheirAwakeGaps) {
  base::json dict = {{"sleepArray",
                      {{{"startTime", 0}, {"stopTime", 100}, {"isDeepSleep", 0}},
                       {{"startTime", 103}, {"stopTime", 200}, {"isDeepSleep", 1}}}}};
  auto stages = KVDayDetailSleepModel::initDataWithSleepDictionaryWithModel(dict, nullptr)->sleepArray();
  ASSERT_EQ(stages.size(), 3u);
  // The filled stage lies between the stops: 100 + 1 to 103 - 1, with the awake code 2.
  EXPECT_EQ(stages[1]["isDeepSleep"], 2);
  EXPECT_EQ(stages[1]["startTime"], 101);
  EXPECT_EQ(stages[1]["stopTime"], 102);
}

TEST_F(KVDayDetailSleepModelTest, SuggestionNeedsTheBadSleepTitleAndText) {
  auto row = std::make_shared<KVSuggestionLogicModel>();
  row->badSleepTitle = "Late to bed";
  auto titleOnly = KVDayDetailSleepModel::initDataWithSleepDictionaryWithModel({}, row);
  EXPECT_FALSE(titleOnly->getSleepSuggestions());
  EXPECT_FALSE(titleOnly->sleepTipTitle());

  auto both = std::make_shared<KVSuggestionLogicModel>(*row);
  // The copy keeps the title and sets the text to an empty string, which differs from never having
  // been set as in the first row.
  both->badSleepContent = "";
  auto model = KVDayDetailSleepModel::initDataWithSleepDictionaryWithModel({}, both);
  ASSERT_TRUE(model->getSleepSuggestions());
  EXPECT_EQ(model->sleepTipTitle(), "Late to bed");
  EXPECT_EQ(model->sleepTipContent(), "") << "an empty text counts as present";
  EXPECT_FALSE(KVDayDetailSleepModel::initDataWithSleepDictionaryWithModel({}, nullptr)->getSleepSuggestions());
}

}  // namespace

/*
 * Checks how a body fat record is turned into a pattern of band codes and how advice is chosen by
 * that pattern. The handler packs the codes of six figures into one number, and the advice rows
 * held by KVDayDetailSuggestPercentDispose are searched for exactly that number, so a test loads
 * rows before it expects advice. The second half covers rules over several measurements: finding
 * an earlier record, comparing two records by flags, and matching stored values bit by bit.
 */
#include "scale/KVBodyfatSuggestionHandler.h"

#include <gtest/gtest.h>

#include "ScaleTestWorld.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"

namespace {

using tarlin::test::ScaleTestWorld;

// A man with normal water, bone, visceral fat, muscle and BMI and a body fat on the high
// side: the pattern 4 x 2^40 + 4 x 2^32 + 4 x 2^24 + 4 x 2^16 + 8 x 2^8 + 4.
scale::BodyfatRecordFigures highSideBodyfat() {
  scale::BodyfatRecordFigures r;
  r.weight = 70;
  r.waterPercentage = 60;
  r.boneValue = 3.0;
  r.visceralValue = 5;
  r.musclePercentage = 70;
  r.bodyfatPercentage = 22;
  r.bmiValue = 22;
  return r;
}

const scale::MemberProfile kMan{1, "1996-05"};  // 31 by calendar years in 2026

class KVBodyfatSuggestionHandlerTest : public ::testing::Test {
 protected:
  void load(std::vector<KVBodyfatSuggestion> rows) {
    // Takes the rows by value, because the stored query outlives this call and its argument.
    KVDayDetailSuggestPercentDispose::setSuggestionQuery([rows](const std::string& where) {
      std::vector<KVBodyfatSuggestion> out;
      const bool multi = where.find("not like") == std::string::npos;
      for (const auto& r : rows) {
        if ((r.value.find(',') != std::string::npos) == multi) out.push_back(r);
      }
      return out;
    });
    // Fills the held advice from the query set above, so it has to come second.
    KVDayDetailSuggestPercentDispose::getBodyfatSuggestionDataFromSql();
  }

  static KVBodyfatSuggestion row(const std::string& value, const std::string& id) {
    KVBodyfatSuggestion r;
    r.value = value;
    r.suggestionId = id;
    r.suggestionV = "1";
    r.languageType = 2;
    return r;
  }

  ScaleTestWorld world;
};

TEST_F(KVBodyfatSuggestionHandlerTest, PatternPacksTheBandCodesOfSixFigures) {
  EXPECT_EQ(KVBodyfatSuggestionHandler::bodyfatNeedMatchValue(highSideBodyfat(), kMan), "4415293753348");

  struct Case {
    const char* name;
    void (*change)(scale::BodyfatRecordFigures&);
    const char* pattern;
  };
  // Every change moves one code in its own byte. Low water turns the 4 at 2^40 into 2, which takes
  // 2 x 2^40 off the pattern; high visceral fat turns the 4 at 2^24 into 16, which adds 12 x 2^24.
  const Case cases[] = {
      {"low water", [](scale::BodyfatRecordFigures& r) { r.waterPercentage = 40; }, "2216270497796"},
      {"low bone", [](scale::BodyfatRecordFigures& r) { r.boneValue = 2.0; }, "4406703818756"},
      {"high visceral fat", [](scale::BodyfatRecordFigures& r) { r.visceralValue = 16; }, "4415495079940"},
      {"high muscle", [](scale::BodyfatRecordFigures& r) { r.musclePercentage = 90; }, "4415294539780"},
      {"low body fat", [](scale::BodyfatRecordFigures& r) { r.bodyfatPercentage = 8; }, "4415293751812"},
      {"thin", [](scale::BodyfatRecordFigures& r) { r.bmiValue = 18; }, "4415293753345"},
      // a BMI above 60 lies in no band and contributes 0
      {"BMI above 60", [](scale::BodyfatRecordFigures& r) { r.bmiValue = 61; }, "4415293753344"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scale::BodyfatRecordFigures r = highSideBodyfat();
    c.change(r);
    EXPECT_EQ(KVBodyfatSuggestionHandler::bodyfatNeedMatchValue(r, kMan), c.pattern);
  }
}

TEST_F(KVBodyfatSuggestionHandlerTest, AgeIsCalendarYearsPlusOne) {
  // Born December 2009: 16 by whole months, 18 by the calendar count, so a BMI of 18 is
  // "thin" (code 1) among the adult bands rather than "normal" (code 4) among the child ones.
  scale::BodyfatRecordFigures r = highSideBodyfat();
  r.bmiValue = 18;
  std::string pattern = KVBodyfatSuggestionHandler::bodyfatNeedMatchValue(r, {1, "2009-12"});
  // The BMI code sits in the lowest byte, so the mask reads it alone. The whole pattern needs more
  // than 32 bits, hence stoull.
  EXPECT_EQ(std::stoull(pattern) & 0xFF, 1u);
  pattern = KVBodyfatSuggestionHandler::bodyfatNeedMatchValue(r, {1, "2010-01"});  // 17
  EXPECT_EQ(std::stoull(pattern) & 0xFF, 4u);
}

TEST_F(KVBodyfatSuggestionHandlerTest, ChoosesOnlyAdviceWithExactlyTheRecordsPattern) {
  // Nothing has been loaded yet, so there is no advice to find.
  EXPECT_FALSE(KVBodyfatSuggestionHandler::getSuggestionIdAndVersion(highSideBodyfat(), kMan));

  // Near misses surround the match: a pattern that differs only in the BMI code, the right number
  // with more text behind it, and a value with a comma that belongs to the other list.
  load({row("4415293753344", "close"), row("4415293753348;1", "semicolon"), row("4415293753348", "match"),
        row("0;7,4415293753348", "multi")});
  auto advice = KVBodyfatSuggestionHandler::getSuggestionIdAndVersion(highSideBodyfat(), kMan);
  ASSERT_TRUE(advice);
  EXPECT_EQ(advice->suggestionId, "match");

  scale::BodyfatRecordFigures thin = highSideBodyfat();
  thin.bmiValue = 18;
  EXPECT_FALSE(KVBodyfatSuggestionHandler::getSuggestionIdAndVersion(thin, kMan));
}

}  // namespace

namespace {

using Handler = KVBodyfatSuggestionHandler;

scale::BodyfatRecordFigures at(double time, double weight, double fat, double muscle) {
  scale::BodyfatRecordFigures r;
  r.time = base::Date{time};
  r.weight = weight;
  r.bodyfatPercentage = fat;
  r.musclePercentage = muscle;
  return r;
}

TEST(KVBodyfatMultipleRuleTest, EarlierRecordLiesWithinAnHourOfTheLatestLessTheDays) {
  const double day = 86400, latest = 1772409600;
  // With 7 days, 3601 seconds before the target is just too far, while 1800 after and 600 before
  // both lie within the hour. The list is not in order of time, so the choice of 72 rests on the
  // times and not on the position.
  const std::vector<scale::BodyfatRecordFigures> records = {
      at(latest, 70, 20, 40), at(latest - 7 * day - 3601, 71, 0, 0), at(latest - 7 * day + 1800, 72, 0, 0),
      at(latest - 7 * day - 600, 73, 0, 0), at(latest - 3 * day, 74, 0, 0)};
  auto earlier = Handler::recordNeedMatchBodyfatWithRecordArrayMatchDay(records, 7);
  ASSERT_TRUE(earlier);
  EXPECT_EQ(earlier->weight, 72) << "the latest of those within the hour";
  EXPECT_FALSE(Handler::recordNeedMatchBodyfatWithRecordArrayMatchDay(records, 5));
  EXPECT_FALSE(Handler::recordNeedMatchBodyfatWithRecordArrayMatchDay({}, 0));
}

TEST(KVBodyfatMultipleRuleTest, PartsCompareMuscleFatAndWeightByTheirFlags) {
  const scale::BodyfatRecordFigures now = at(0, 70, 20, 40), before = at(0, 72, 20, 38);
  // The index picks the figure: 1 muscle, 2 fat, 3 weight. The fourth number is the direction, 1
  // for unchanged, 2 for up and 4 for down, and the fifth is the delta. Muscle goes from 38 to 40
  // and weight from 72 to 70, so both move by 2.
  const std::tuple<const char*, size_t, bool> cases[] = {
      {"0,0,0,1,0", 2, true},                                                     // fat unchanged
      {"0,0,0,1,0", 1, false},                                                    // muscle changed
      {"0,0,0,2,2", 1, true},                                                     // muscle up by the delta
      {"0,0,0,4,2", 3, true},                                                     // weight down by the delta
      {"0,0,0,2,2", 3, false}, {"0,0,0,7,5", 3, false}, {"0,0,0,1,0", 4, false},  // no figure from the fourth part on
      {"0,0,1,0", 2, false},                                                      // not five numbers
  };
  for (auto [part, index, matches] : cases) {
    EXPECT_EQ(Handler::matchBitValueMatchIndexNewBodyfatNeedMatchFat(part, index, now, before), matches)
        << part << " @" << index;
  }
  // Three parts match at most, and the rule asks for exactly four.
  EXPECT_FALSE(Handler::matchLastDataWithValueNewBodyfatNeedMatchFat("0700;0,0,0,2,2;0,0,0,1,0;0,0,0,4,2;0,0,0,1,0",
                                                                     now, before));
}

TEST(KVBodyfatMultipleRuleTest, BitwiseComparisons) {
  using Dispose = KVDayDetailSuggestPercentDispose;
  // The two flags are the expected answers without and with the look at the next position. That
  // second look asks for equal numbers, not for a shared bit: 1 and 9 share bit 1 and still fail.
  const std::tuple<std::vector<int64_t>, std::vector<int64_t>, bool, bool> cases[] = {
      {{4, 1, 0}, {4, 9, 0}, true, false},  // shares bit 4 but not 1: the next numbers differ
      {{4, 1, 0}, {12, 1, 0}, true, true},
      {{2, 3, 0}, {2, 4, 0}, true, false},  // bit 2 without 1: the next position must be equal
      {{2, 3, 0}, {6, 3, 0}, true, true},
      {{3, 3, 0}, {1, 4, 0}, true, true},  // bit 1: nothing more
      {{8, 0, 0}, {4, 0, 0}, false, false},
  };
  for (const auto& [saved, user, index, next] : cases) {
    EXPECT_EQ(Dispose::comparedBitWiseAndSavedArrayUserArrayIndex(saved, user, 0), index);
    EXPECT_EQ(Dispose::comparedBitWiseAndSavedArrayUserArrayIndexNextIndex(saved, user, 0, 1), next);
  }
  // An index beyond the list gives false instead of reading outside it.
  EXPECT_FALSE(Dispose::comparedBitWiseAndSavedArrayUserArrayIndex({1}, {1}, 3)) << "past the end";
  // Multi-measurement values: as many parts, each of five numbers matching bitwise.
  EXPECT_TRUE(Dispose::comparedMultipleStandardSavedTypeUserTypeString("07;4,4,4,1,0", "07;4,12,6,1,3"));
  // Here the fourth numbers share bit 2 without bit 1, so the fifth must be equal, and 0 is not 3.
  // In the check above they share bit 1, which ends the comparison, so the same 0 and 3 do no
  // harm.
  EXPECT_FALSE(Dispose::comparedMultipleStandardSavedTypeUserTypeString("07;4,4,4,2,0", "07;4,4,4,2,3"));
  EXPECT_FALSE(Dispose::comparedMultipleStandardSavedTypeUserTypeString("07;4,4,4,1,0", "07;4,4,4,1,0;1,1,1,1,1"));
  EXPECT_FALSE(Dispose::comparedMultipleStandardSavedTypeUserTypeString("07;4,4,4,1", "07;4,4,4,1"));
}

}  // namespace

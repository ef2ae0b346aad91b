// A weighing's decisions over plain values: which members a reading
// may belong to, the age by calendar year and its notice, the calculator's
// impedance and which weights are stored.
#include "scalecontrol/WeighingRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "scale/HTBodyfat.h"
#include "scalecontrol/KVBodyfat.h"

namespace scalecontroltest {
namespace {

using weighing::agePopViewType;
using weighing::calendarAgeWithBirthday;
using weighing::candidateMemberIds;
using weighing::impedanceCoefficientOfReading;
using weighing::isStorableWeight;

KVBodyfat latest(const std::string& memberId, double kg) {
  KVBodyfat record;
  record.setMemberid(memberId);
  record.setWeight(kg);
  return record;
}

TEST(WeighingRulesTest, ACandidateLiesWithinThreeKilogramsBothBoundsIncluded) {
  struct Case {
    const char* name;
    double recordKg;
    float readingKg;
    bool candidate;
  };
  // The last three rows are about precision. 69.1f is really 69.0999985, so a record of 72.1 lies
  // about 3.0000015 away and a bare comparison with 3 would refuse it. The match needs a small
  // tolerance, yet one under 0.01, because 3.01 must still fail. In the last row both floats are
  // rounded down by the same amount, and the difference is exactly 3.
  const Case cases[] = {
      {"equal", 70, 70, true},
      {"3.0 above", 73, 70, true},
      {"3.0 below", 67, 70, true},
      {"3.01 above", 73.01, 70, false},
      {"3.01 below", 66.99, 70, false},
      // The float reading 69.0999985 still meets a record 3.0 kg away.
      {"float reading, 3.0 above", 72.1, 69.1f, true},
      {"float reading, 3.0 below", 66.1, 69.1f, true},
      {"a record stored from a float reading", static_cast<double>(72.1f), 69.1f, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(candidateMemberIds({latest("m", c.recordKg)}, {"m"}, c.readingKg).size(), c.candidate ? 1u : 0u)
        << c.name;
  }
}

TEST(WeighingRulesTest, OnlyMembersStillInTheTableAreCandidatesInRecordOrder) {
  // Against a reading of 70, the nameless record and "gone" are near enough but not in the member
  // list, while "cy" is in the list but 10 kg away. A candidate has to pass both tests.
  const std::vector<KVBodyfat> records = {latest("ann", 70.5), latest("", 70), latest("gone", 70.2), latest("bo", 69),
                                          latest("cy", 80)};
  EXPECT_EQ(candidateMemberIds(records, {"ann", "bo", "cy"}, 70), (std::vector<std::string>{"ann", "bo"}))
      << "the deleted member's and the memberless records attract nothing";
  EXPECT_TRUE(candidateMemberIds(records, {}, 70).empty());
  EXPECT_TRUE(candidateMemberIds({}, {"ann"}, 70).empty()) << "a member without records";
  // Not-a-number on either side must match nobody. Comparisons with it are false, so a check
  // written as "skip if further than 3" would let it through.
  EXPECT_TRUE(candidateMemberIds(records, {"ann"}, std::nan("")).empty());
  EXPECT_TRUE(candidateMemberIds({latest("ann", std::nan(""))}, {"ann"}, 70).empty());
}

TEST(WeighingRulesTest, TheAgeIsTheCalendarYearRuleOfAYearAndMonth) {
  // The age is the current year minus the birth year plus one, whatever the month: 2009-12 gives
  // 2026 - 2009 + 1 = 18, and 2026-03 gives 1. The month still has to be two digits from 01 to 12,
  // and any other shape of text gives no age.
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"2009-12", 18},
      {"2010-01", 17},
      {"1966-05", 61},
      {"1967-05", 60},
      {"2026-03", 1},
      {"", std::nullopt},
      {"2010", std::nullopt},
      {"2010-13", std::nullopt},
      {"2010-00", std::nullopt},
      {"2010-1", std::nullopt},
      {"20a0-01", std::nullopt},
      {"2010-01-05", std::nullopt},
      {"2010/01", std::nullopt},
  };
  for (const auto& [birthday, age] : cases) EXPECT_EQ(calendarAgeWithBirthday(birthday, 2026), age) << birthday;
}

TEST(WeighingRulesTest, ChildrenUpTo17AndElderlyAbove60GetTheirNotices) {
  // The edges are 17 and 61, with no notice from 18 to 60. An age below 1, which the year rule
  // yields for a birth year still to come, counts as a child's.
  const std::pair<int64_t, std::optional<int64_t>> cases[] = {
      {-3, 1}, {1, 1}, {17, 1}, {18, std::nullopt}, {60, std::nullopt}, {61, 2}, {120, 2}};
  for (const auto& [age, type] : cases) EXPECT_EQ(agePopViewType(age), type) << age;
}

TEST(WeighingRulesTest, TheImpedanceIsCutToAWholeCoefficientOrInvalid) {
  constexpr int64_t kInvalid = HTBodyfat::kInvalidImpedanceCoefficient;
  // The fraction is dropped, not rounded: 520.9 becomes 520. Negative, too large, infinite and
  // not-a-number inputs must be caught before the cast, since converting a float that does not fit
  // the integer type is undefined in C++.
  const std::pair<float, int64_t> cases[] = {
      {0x5200, 0x5200},
      {520.9f, 520},
      {0, 0},
      {static_cast<float>(kInvalid), kInvalid},
      {-1, kInvalid},
      {static_cast<float>(kInvalid) + 16, kInvalid},
      {1e30f, kInvalid},
      {std::numeric_limits<float>::infinity(), kInvalid},
      {std::numeric_limits<float>::quiet_NaN(), kInvalid},
  };
  for (const auto& [impedance, coefficient] : cases) {
    EXPECT_EQ(impedanceCoefficientOfReading(impedance), coefficient) << impedance;
  }
}

TEST(WeighingRulesTest, OnlyFiniteWeightsAboveZeroAreStored) {
  EXPECT_TRUE(isStorableWeight(0.005f));
  EXPECT_TRUE(isStorableWeight(327.6f));
  // Negative zero equals zero and not-a-number fails every ordering, so "above zero" stops both.
  // Infinity is above zero and needs the separate finite check.
  for (float kg :
       {0.0f, -0.0f, -70.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    EXPECT_FALSE(isStorableWeight(kg)) << kg;
  }
}

}  // namespace
}  // namespace scalecontroltest

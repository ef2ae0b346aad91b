/*
 * Checks the lookup that turns a measured value into a percentage, on the three built-in tables
 * and on malformed ones, and the random index draw. A table is two lists of equal length,
 * thresholds and the percentages beside them; the answer stands beside the first threshold that is
 * not below the value.
 */
#include <gtest/gtest.h>

#include <set>

#include "base/Random.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"

namespace {

using Dispose = KVDayDetailSuggestPercentDispose;
using Table = KVStandardModel::Table;

TEST(PercentileTablesTest, BuiltInTablesAnswerTheirEdges) {
  const KVStandardModel builtIn = Dispose::builtInStandardModel();
  struct Case {
    std::optional<Table> table;
    int64_t value;
    int64_t percent;
  };
  // Steps of 0 and 101 give 1 and 102 gives 2, so a threshold belongs to its own row. Values below
  // the first threshold, even -5, take the first percentage; values past the last, such as 23678
  // steps, give 0 rather than 100.
  const Case cases[] = {
      {builtIn.step(), 0, 1},        {builtIn.step(), 101, 1},       {builtIn.step(), 102, 2},
      {builtIn.step(), 10101, 70},   {builtIn.step(), 23677, 100},   {builtIn.step(), 23678, 0},
      {builtIn.sleep(), -5, 1},      {builtIn.sleep(), 32, 1},       {builtIn.sleep(), 58, 16},
      {builtIn.sleep(), 59, 17},     {builtIn.sleep(), 60, 19},      {builtIn.sleep(), 100, 100},
      {builtIn.sleep(), 101, 0},     {builtIn.calory(), 1, 1},       {builtIn.calory(), 2155, 99},
      {builtIn.calory(), 2156, 100}, {builtIn.calory(), 27376, 100}, {builtIn.calory(), 27377, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Dispose::exceedPercentInTable(c.table, c.value), c.percent) << c.value;
  EXPECT_EQ(builtIn.step()->at(0).size(), 100u);
  EXPECT_EQ(builtIn.calory()->at(1).size(), 100u);
  EXPECT_EQ(builtIn.sleep()->at(0).size(), 58u);
}

TEST(PercentileTablesTest, TablesOfAnotherShapeAnswerZero) {
  // Every threshold is 5, so a value of 1 would find 50 in the first row if the unequal lengths
  // were not refused.
  Table ninetyNine{std::vector<double>(100, 5), std::vector<double>(99, 50)};
  const std::pair<std::optional<Table>, const char*> cases[] = {
      {std::nullopt, "no table"},     {Table{}, "no lists"},
      {Table{{1, 2}}, "one list"},    {Table{{1, 2}, {3, 4}, {5, 6}}, "three lists"},
      {Table{{}, {}}, "empty lists"}, {ninetyNine, "100 thresholds, 99 percentages"},
  };
  for (const auto& [table, what] : cases) EXPECT_EQ(Dispose::exceedPercentInTable(table, 1), 0) << what;
  // Elements are whole numbers: fractions are cut.
  EXPECT_EQ(Dispose::exceedPercentInTable(Table{{10.9, 20}, {30.7, 60}}, 10), 30);
  // The threshold 10.9 counts as 10, so 11 is past it and takes the row of 20.
  EXPECT_EQ(Dispose::exceedPercentInTable(Table{{10.9, 20}, {30.7, 60}}, 11), 60);
}

TEST(PercentileTablesTest, RandomIndexIsUniformBelowTheCountAndNoneForZero) {
  EXPECT_FALSE(Dispose::getRandomNeedIndex(0));
  base::Random::Pin pin(9);
  std::set<uint64_t> seen;
  for (int i = 0; i < 200; ++i) {
    std::optional<uint64_t> index = Dispose::getRandomNeedIndex(7);
    ASSERT_TRUE(index);
    ASSERT_LT(*index, 7u);
    seen.insert(*index);
  }
  // With the pinned seed the 200 draws repeat on each run, and together they must reach all of 0
  // to 6.
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(Dispose::getRandomNeedIndex(1), 0u);
}

}  // namespace

/*
 * Checks how a server dictionary becomes an advice row: text, number and flag fields are filled
 * from loosely typed JSON, and a number its field cannot hold leaves that field at its default.
 */
#include "scale/KVBodyfatSuggestion.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <nlohmann/json.hpp>

namespace {

TEST(KVBodyfatSuggestionTest, RowFromAServerDictionary) {
  // The id arrives as a number and is kept as the text "12", while isLoad and selectedIndex arrive
  // as text and are parsed. A key without a field is passed over.
  base::json dict = {{"metric", "bodyfat"},   {"value", "4415293753348"}, {"suggestionId", 12}, {"suggestionV", "3"},
                     {"title", "Keep going"}, {"content", "..."},         {"isLoad", "0"},      {"selectedIndex", "0"},
                     {"languageType", 2},     {"unknown", "ignored"}};
  KVBodyfatSuggestion row = KVBodyfatSuggestion::initWithDictionary(dict);
  EXPECT_EQ(row.metric, "bodyfat");
  EXPECT_EQ(row.value, "4415293753348");
  EXPECT_EQ(row.suggestionId, "12");
  EXPECT_EQ(row.suggestionV, "3");
  EXPECT_EQ(row.title, "Keep going");
  EXPECT_EQ(row.content, "...");
  EXPECT_EQ(row.languageType, 2u);
  EXPECT_EQ(row.selectedIndex, 0);
  EXPECT_FALSE(row.isLoad);
  EXPECT_TRUE(KVBodyfatSuggestion::initWithDictionary({{"isLoad", "1"}}).isLoad);
  EXPECT_EQ(KVBodyfatSuggestion::getTableName(), "KVBodyfatSuggestion");
}

// Numbers out of a field's range leave its default rather than wrap or reach
// undefined behaviour.
TEST(KVBodyfatSuggestionTest, NumbersOutOfRangeKeepTheDefault) {
  // An int64_t ends at 9223372036854775807, so 9.3e18 is just past it and 18446744073709551615 is
  // the largest uint64_t.
  const base::json cases[] = {1e300, -1e300, 18446744073709551615u, 9.3e18};
  for (const base::json& number : cases) {
    KVBodyfatSuggestion row = KVBodyfatSuggestion::initWithDictionary({{"selectedIndex", number}, {"isLoad", number}});
    EXPECT_EQ(row.selectedIndex, 0) << number.dump();
    EXPECT_FALSE(row.isLoad) << number.dump();
  }
  EXPECT_EQ(KVBodyfatSuggestion::initWithDictionary({{"selectedIndex", 9223372036854775807u}}).selectedIndex,
            INT64_MAX);
  // Fractions are cut towards zero, so -3.7 gives -3 and not -4.
  EXPECT_EQ(KVBodyfatSuggestion::initWithDictionary({{"selectedIndex", -3.7}}).selectedIndex, -3);
}

}  // namespace

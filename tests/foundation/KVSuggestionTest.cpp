/*
 * Maps server-style dictionaries to suggestion, encouragement and greeting models, then stores
 * some of them and reads them back. Mapping converts between numbers and texts where the value
 * allows it, ignores unknown keys and returns an error for a value of the wrong kind. Saves and
 * searches run with a signed-in user, which the fixture sets up before each test body.
 */
#include "foundation/KVSuggestion.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FoundationHome.h"
#include "foundation/KVActivityfeedsGreetings.h"
#include "foundation/KVGoalEncourage.h"
#include "foundation/ModelDatabase.h"

namespace {

class KVSuggestionTest : public tarlin::test::FoundationHome {
 protected:
  void SetUp() override {
    FoundationHome::SetUp();
    signIn("10001");
  }
};

// The settings' advice maps with the keys the refill adds, numbers in texts included.
TEST_F(KVSuggestionTest, AdviceMapsWithItsAddedKeysAndRefusesValuesOfTheWrongKind) {
  // Conversion works in both directions: the texts "0" and "3" become false and 3, while the
  // number 42 becomes the text "42". The unknown key causes no error.
  auto row = KVSuggestion::initWithDictionary({{"isLoad", "0"},
                                               {"type", 0},
                                               {"metricType", "3"},
                                               {"languageType", 2},
                                               {"title", "sleep earlier"},
                                               {"content", 42},
                                               {"unknown", "ignored"}});
  ASSERT_TRUE(row.ok()) << row.error().toString();
  EXPECT_EQ(row.value().isLoad(), false);
  EXPECT_EQ(row.value().type(), KVSuggestionTypeBadSleep);
  EXPECT_EQ(row.value().metricType(), 3);
  EXPECT_EQ(row.value().languageType(), 2u);
  EXPECT_EQ(row.value().content(), "42");
  ASSERT_TRUE(foundation::ModelStore<KVSuggestion>::saveToDB(row.value()).ok());
  auto stored = KVSuggestion::searchAll().value();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].title(), "sleep earlier");
  EXPECT_EQ(stored[0].metricType(), 3);

  // One refusal per reason: "two" is not a number, "maybe" is not a flag, a list is not a text,
  // and an array is not a dictionary at all.
  for (const base::json& refused : {base::json{{"type", "two"}}, base::json{{"isLoad", "maybe"}},
                                    base::json{{"title", {1}}}, base::json::array()}) {
    EXPECT_FALSE(KVSuggestion::initWithDictionary(refused).ok()) << refused.dump();
  }
}

// Both comparison tables have the same columns; an illustration list must hold dictionaries.
TEST_F(KVSuggestionTest, EncouragementsKeepTheirOwnTablesAndDictionaryIllustrations) {
  auto step = KVGoalEncourageStep::initWithDictionary({{"title", "<hl>%s</hl> laps"},
                                                       {"unit", "400"},
                                                       {"pictures", {{{"url", "a.png"}}, {{"url", "b.png"}}}},
                                                       {"x", 99}});
  ASSERT_TRUE(step.ok()) << step.error().toString();
  EXPECT_EQ(step.value().unit(), 400);
  EXPECT_EQ(step.value().x(), 0) << "worked out on the phone, never taken";
  // The save goes to the step table alone. The calory search must stay empty although both models
  // have the same columns, so a shared table name would show up here.
  ASSERT_TRUE(foundation::ModelStore<KVGoalEncourageStep>::saveToDB(step.value()).ok());
  EXPECT_EQ(KVGoalEncourageStep::searchAll().value().size(), 1u);
  EXPECT_TRUE(KVGoalEncourageCalory::searchAll().value().empty());
  EXPECT_EQ(KVGoalEncourageStep::searchAll().value()[0].pictures()->at(1)["url"], "b.png");

  // A bare text is not a list, and a list of texts holds no dictionaries. 4294967296 is 2^32, one
  // more than 32 bits can hold, and is refused instead of being cut down to 0.
  for (const base::json& refused :
       {base::json{{"pictures", "a.png"}}, base::json{{"pictures", {"a.png"}}}, base::json{{"unit", 4294967296}}}) {
    EXPECT_FALSE(KVGoalEncourageCalory::initWithDictionary(refused).ok()) << refused.dump();
  }
  // The start time is a text property, so the number is kept as its decimal digits.
  auto greeting = KVActivityfeedsGreetings::initWithDictionary({{"title", "Hi"}, {"starttime", 1772380800}});
  ASSERT_TRUE(greeting.ok());
  EXPECT_EQ(greeting.value().starttime(), "1772380800");
}

}  // namespace

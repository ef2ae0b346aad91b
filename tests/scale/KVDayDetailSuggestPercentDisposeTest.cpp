/*
 * Exercises the choice of body fat advice against a real SQLite table held in memory. A load runs
 * two queries through the installed callback and fills two shared lists, one for values without a
 * comma and one for values with. A give then matches candidates in the lists, picks an unmarked
 * one at random and marks it with isLoad, clearing the marks once all candidates have been given.
 * The lists are static state, so a test sets the language and the query first, then loads, then
 * asks.
 */
#include "scale/KVDayDetailSuggestPercentDispose.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <SQLiteCpp/SQLiteCpp.h>

#include "ScaleTestWorld.h"
#include "base/Random.h"

namespace {

using Dispose = KVDayDetailSuggestPercentDispose;
using tarlin::test::ScaleTestWorld;

// With no comma the row loads into the single list, and with no semicolon the matching can read it
// as an integer, one too large for 32 bits.
constexpr const char* kPattern = "4415293753348";

// The advice table in an in-memory database, queried with the conditions the load gives.
class SuggestionTable {
 public:
  SuggestionTable() : db_(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) {
    db_.exec(
        "CREATE TABLE KVBodyfatSuggestion (metric TEXT, value TEXT, suggestionId TEXT, suggestionV TEXT, "
        "title TEXT, content TEXT, languageType INTEGER, selectedIndex INTEGER, isLoad INTEGER)");
  }

  void add(const std::string& value, const std::string& id, const std::string& version, int language) {
    SQLite::Statement insert(db_, "INSERT INTO KVBodyfatSuggestion VALUES ('bodyfat', ?, ?, ?, ?, ?, ?, 0, 0)");
    insert.bind(1, value);
    insert.bind(2, id);
    insert.bind(3, version);
    insert.bind(4, "title " + id);
    insert.bind(5, "content " + id);
    insert.bind(6, language);
    insert.exec();
  }

  // Records the condition before running it, so a test can check the exact text and order of the
  // queries. Sorting by rowid returns the rows in insertion order, which the tests on list
  // positions depend on.
  std::vector<KVBodyfatSuggestion> search(const std::string& where) {
    conditions.push_back(where);
    std::vector<KVBodyfatSuggestion> rows;
    SQLite::Statement query(db_,
                            "SELECT metric, value, suggestionId, suggestionV, title, content, languageType, "
                            "selectedIndex, isLoad FROM KVBodyfatSuggestion WHERE " +
                                where + " ORDER BY rowid");
    while (query.executeStep()) {
      KVBodyfatSuggestion row;
      row.metric = query.getColumn(0).getString();
      row.value = query.getColumn(1).getString();
      row.suggestionId = query.getColumn(2).getString();
      row.suggestionV = query.getColumn(3).getString();
      row.title = query.getColumn(4).getString();
      row.content = query.getColumn(5).getString();
      row.languageType = static_cast<uint64_t>(query.getColumn(6).getInt64());
      row.selectedIndex = query.getColumn(7).getInt64();
      row.isLoad = query.getColumn(8).getInt() != 0;
      rows.push_back(row);
    }
    return rows;
  }

  std::vector<std::string> conditions;

 private:
  SQLite::Database db_;
};

std::vector<std::string> ids(const std::vector<KVBodyfatSuggestion>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.suggestionId);
  return out;
}

class KVDayDetailSuggestPercentDisposeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The callback is installed through a static call and captures the fixture, so each test puts
    // its own in place before it loads.
    Dispose::setSuggestionQuery([this](const std::string& where) { return table.search(where); });
  }

  // After this load the single list holds "other" at position 0 and a, b, c at 1 to 3; "ko" has
  // another language and is left out. Tests below count on these positions.
  void loadThreeCandidates() {
    table.add("1", "other", "1", 2);
    table.add(kPattern, "a", "1", 2);
    table.add(kPattern, "b", "1", 2);
    table.add(kPattern, "c", "1", 2);
    table.add(kPattern, "ko", "1", 1);
    Dispose::getBodyfatSuggestionDataFromSql();
  }

  ScaleTestWorld world;
  SuggestionTable table;
};

TEST_F(KVDayDetailSuggestPercentDisposeTest, LoadSplitsTheRowsOfTheCurrentLanguageByComma) {
  table.add(kPattern, "single", "1", 2);
  table.add("0;7,1,0,0,2;4,4,4,4,4", "multi", "1", 2);
  table.add(kPattern, "korean", "1", 1);
  table.add("1,2", "korean multi", "1", 1);
  world.appLanguage = 2;
  Dispose::getBodyfatSuggestionDataFromSql();
  // Checked before the second load, because search appends to conditions on every call.
  EXPECT_EQ(table.conditions, (std::vector<std::string>{"languageType = 2 and value not like '%,%'",
                                                        "languageType = 2 and value like '%,%'"}));
  EXPECT_EQ(ids(Dispose::singleMeasurementList()), std::vector<std::string>{"single"});
  EXPECT_EQ(ids(Dispose::multipleMeasurementList()), std::vector<std::string>{"multi"});

  world.appLanguage = 1;
  Dispose::getBodyfatSuggestionDataFromSql();
  EXPECT_EQ(ids(Dispose::singleMeasurementList()), std::vector<std::string>{"korean"});
  EXPECT_EQ(ids(Dispose::multipleMeasurementList()), std::vector<std::string>{"korean multi"});
}

TEST_F(KVDayDetailSuggestPercentDisposeTest, NothingIsGivenBeforeTheFirstLoad) {
  table.add(kPattern, "a", "1", 2);
  // The matching row is in the table, but lookups read just the loaded lists.
  EXPECT_FALSE(Dispose::getBodyfatSuggestWithTypeStringMultipleMeasurement(kPattern, false));
  EXPECT_FALSE(Dispose::getBodyfatSuggestionIdVersion("a", "1"));
  Dispose::setSuggestionQuery(nullptr);
  Dispose::getBodyfatSuggestionDataFromSql();
  EXPECT_TRUE(Dispose::singleMeasurementList().empty());
}

TEST_F(KVDayDetailSuggestPercentDisposeTest, MatchingReadsTheLeadingIntegerOfAValueWithoutSemicolon) {
  // Each row is saved value, pattern and whether they match. A semicolon in the saved value rules
  // out a match even when the digits before it agree, while a leading space or trailing letters
  // are passed over.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {kPattern, kPattern, true},           {"4415293753349", kPattern, false}, {"4415293753348;1", kPattern, false},
      {"4415293753348abc", kPattern, true}, {" 4415293753348", kPattern, true}, {"", kPattern, false},
      {"x4415293753348", "0", true},  // no leading digits reads as 0
  };
  for (auto [saved, pattern, matches] : cases) {
    EXPECT_EQ(Dispose::comparedMultipleStandardSavedTypeUserTypeString(saved, pattern), matches)
        << saved << " vs " << pattern;
  }
}

TEST_F(KVDayDetailSuggestPercentDisposeTest, GivesEveryCandidateOnceARoundInRandomOrder) {
  loadThreeCandidates();
  auto giveFour = [] {
    std::vector<std::string> given;
    for (int i = 0; i < 4; ++i) {
      auto row = Dispose::getBodyfatSuggestWithTypeStringMultipleMeasurement(kPattern, false);
      given.push_back(row ? row->suggestionId : "none");
    }
    return given;
  };
  std::vector<std::string> given = giveFour();
  // Round one gives a, b and c in some order; the fourth starts a new round.
  std::vector<std::string> round(given.begin(), given.begin() + 3);
  std::sort(round.begin(), round.end());
  EXPECT_EQ(round, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_NE(std::find(round.begin(), round.end(), given[3]), round.end());

  std::vector<KVBodyfatSuggestion> list = Dispose::singleMeasurementList();
  ASSERT_EQ(list.size(), 4u);    // the Korean row is not loaded
  EXPECT_FALSE(list[0].isLoad);  // "other" never matched
  // After three gives a, b and c are all marked; the fourth finds none free, clears them and marks
  // its pick, so the three flags add up to 1.
  EXPECT_EQ(list[1].isLoad + list[2].isLoad + list[3].isLoad, 1) << "only the new round's pick is marked";

  // A reload starts afresh: stored rows are not given.
  Dispose::getBodyfatSuggestionDataFromSql();
  for (const auto& row : Dispose::singleMeasurementList()) EXPECT_FALSE(row.isLoad);

  // The pinned source gives the same order again.
  base::Random::Pin pin(tarlin::test::ScaleTestWorld::kRandomSeed);
  // Needs the reload above as well as the seed: with one mark left, the first draw would have two
  // free candidates instead of three.
  EXPECT_EQ(giveFour(), given);
}

TEST_F(KVDayDetailSuggestPercentDisposeTest, CandidatesCarryTheirListPositions) {
  loadThreeCandidates();
  std::vector<KVBodyfatSuggestion> need = Dispose::singleMeasurementList();
  need.erase(need.begin());  // drop "other"
  // selectedIndex holds the row's position in the loaded list. Dropping "other" shifts need by
  // one, so need[0] is a with position 1, and need[picked - 1] below is the row at list position
  // picked.
  for (size_t i = 0; i < need.size(); ++i) need[i].selectedIndex = static_cast<int64_t>(i + 1);
  auto row = Dispose::setBodyfatSuggetionArrayLoadDataWithNeedMultiplebodyfat(need, false);
  ASSERT_TRUE(row);
  const size_t picked = static_cast<size_t>(row->selectedIndex);
  // The mark goes both into the vector passed in and into the shared list.
  EXPECT_TRUE(need[picked - 1].isLoad);
  EXPECT_TRUE(Dispose::singleMeasurementList()[picked].isLoad);

  auto again = Dispose::setBodyfatSuggetionArrayToUnloadWithNeedMultiplebodyfat(need, false);
  ASSERT_TRUE(again);
  // Unloading clears the candidates' marks and then picks afresh, so the returned row alone is
  // marked among positions 1 to 3.
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(Dispose::singleMeasurementList()[i].isLoad, i == static_cast<size_t>(again->selectedIndex)) << i;
  }

  // A candidate whose position no longer holds it marks nothing in the list.
  const std::vector<KVBodyfatSuggestion> before = Dispose::singleMeasurementList();
  std::vector<KVBodyfatSuggestion> stale = {need[0]};
  stale[0].isLoad = false;
  // Position 7 lies past the list of four rows. The candidate is still returned, but the shared
  // list must stay as it was.
  stale[0].selectedIndex = 7;
  ASSERT_TRUE(Dispose::setBodyfatSuggetionArrayLoadDataWithNeedMultiplebodyfat(stale, false));
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(Dispose::singleMeasurementList()[i].isLoad, before[i].isLoad);
}

TEST_F(KVDayDetailSuggestPercentDisposeTest, CandidatesOfAnotherLanguageAreNeverGiven) {
  loadThreeCandidates();
  // The lists still hold rows of language 2, so the language has to be compared again when an
  // advice is given, not just by the load's query.
  world.appLanguage = 0;  // the language changed after the load
  EXPECT_FALSE(Dispose::getBodyfatSuggestWithTypeStringMultipleMeasurement(kPattern, false));
}

TEST_F(KVDayDetailSuggestPercentDisposeTest, FindsAnAdviceByIdAndVersionMultiListFirst) {
  table.add(kPattern, "7", "2", 2);
  // Same id and version as the row above, but the comma sends it to the other list; its value
  // shows which list was searched first.
  table.add("0;1,2", "7", "2", 2);
  table.add(kPattern, "8", "1", 1);
  Dispose::getBodyfatSuggestionDataFromSql();
  auto found = Dispose::getBodyfatSuggestionIdVersion("7", "2");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->value, "0;1,2");
  EXPECT_FALSE(Dispose::getBodyfatSuggestionIdVersion("7", "1"));
  EXPECT_FALSE(Dispose::getBodyfatSuggestionIdVersion("8", "1"));  // only in another language

  world.appLanguage = 1;
  Dispose::getBodyfatSuggestionDataFromSql();
  EXPECT_TRUE(Dispose::getBodyfatSuggestionIdVersion("8", "1"));
}
}  // namespace

/*
 * Checks that a predicate built from a format and its values picks the same rows when evaluated in
 * memory as when the store runs it in a fetch, and that malformed formats are refused with a
 * telling reason. The fixture saves four rows and keeps a copy of their values. Each case then
 * makes one predicate, sends it down both paths and compares both sets of keys with one expected
 * set.
 */
#include "platform/objectstore/Predicate.h"

#include <gtest/gtest.h>

#include "ObjectStoreFixture.h"

namespace objectstoretest {
namespace {

// Rows 1..4 of Summary; each case is run in memory and in the file, and both
// must pick the same rows.
class PredicateTest : public ObjectStoreTest {
 protected:
  void SetUp() override {
    ObjectStoreTest::SetUp();
    // The rows differ in the attributes they carry: dis is left out of rows 2 and 4, and pace out
    // of all but row 2. The cases with an empty Value rely on these gaps.
    std::vector<StoreChange> rows = {
        {StoreChange::Kind::Insert,
         {"Summary", 1},
         {{"trackId", int64_t{100}}, {"source", std::string("phone")}, {"dis", int64_t{5}}}},
        {StoreChange::Kind::Insert,
         {"Summary", 2},
         {{"trackId", int64_t{90}}, {"source", std::string("watch")}, {"pace", 2.5}}},
        {StoreChange::Kind::Insert,
         {"Summary", 3},
         {{"trackId", int64_t{80}}, {"source", std::string("phone")}, {"dis", int64_t{-3}}}},
        {StoreChange::Kind::Insert,
         {"Summary", 4},
         {{"trackId", int64_t{70}}, {"source", std::string("x' OR 1=1 --")}}},
    };
    ASSERT_TRUE(file->save(rows).ok());
    for (const StoreChange& row : rows) values[row.id.key] = row.values;
  }
  std::map<int64_t, Values> values;
};

TEST_F(PredicateTest, InMemoryAndStoreAgreeOnEveryCase) {
  struct Case {
    std::string format;
    std::vector<Value> arguments;
    std::set<int64_t> expected;
  };
  // An empty Value matches a missing attribute: == picks the rows without it, != those with it,
  // and > picks none. In the mixed case source!=watch leaves rows 1, 3 and 4; of these dis<0 takes
  // row 3 (-3) and the empty Value takes row 4.
  std::vector<Case> cases = {
      {"trackId==%@ AND source==%@", {int64_t{100}, std::string("phone")}, {1}},
      {"trackId == %@ AND source==%@", {std::string("90"), std::string("watch")}, {2}},  // text converted
      {"trackId>=%d", {int64_t{90}}, {1, 2}},
      // A bound equal to a stored value: the inclusive comparisons take it.
      {"trackId<=%d", {int64_t{90}}, {2, 3, 4}},
      {"trackId<%d", {int64_t{90}}, {3, 4}},
      {"trackId>%d", {int64_t{90}}, {1}},
      {"trackId<%lld OR source==%@", {int64_t{75}, std::string("watch")}, {2, 4}},
      {"source!=%@ && (dis<%d || dis==%@)", {std::string("watch"), int64_t{0}, Value{}}, {3, 4}},
      {"pace==%@", {Value{}}, {1, 3, 4}},
      {"pace!=%@", {Value{}}, {2}},
      {"dis>%@", {Value{}}, {}},
      {"source==%@", {std::string("x' OR 1=1 --")}, {4}},  // a value is never text of the query
      {"source == %@", {std::string("phone' OR '1'='1")}, {}},
      {"pace>%f", {2.0}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    auto predicate = Predicate::make(file->model(), "Summary", c.format, c.arguments);
    ASSERT_TRUE(predicate.ok()) << predicate.error().message;
    std::set<int64_t> inMemory;
    for (const auto& [key, row] : values) {
      if (predicate.value().evaluate(row)) inMemory.insert(key);
    }
    EXPECT_EQ(inMemory, c.expected);
    StoreFetch fetch;
    fetch.entity = "Summary";
    fetch.predicate = predicate.value();
    std::set<int64_t> stored;
    auto rows = file->fetch(fetch);
    ASSERT_TRUE(rows.ok());
    for (const StoreRow& row : rows.value()) stored.insert(row.id.key);
    EXPECT_EQ(stored, c.expected);
  }
}

TEST_F(PredicateTest, RefusesMalformedFormats) {
  struct Case {
    std::string format;
    size_t values;
    // Part of the expected message, looked for anywhere in it.
    const char* reason;
  };
  std::vector<Case> cases = {
      {"nope==%@", 1, "no attribute \"nope\""},          {"trackId==%@", 0, "too few values"},
      {"trackId==%@", 2, "2 values for 1 placeholders"}, {"trackId==5", 0, "unexpected character '5'"},
      {"trackId %@", 1, "comparison expected"},          {"(trackId==%@", 1, "missing \")\""},
      {"trackId==%q", 1, "unknown placeholder"},         {"trackId==%@ AND", 1, "attribute name expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // Every value is the integer 1, so a refusal comes from the format or from the number of
    // values, not from what they hold.
    auto predicate = Predicate::make(file->model(), "Summary", c.format, std::vector<Value>(c.values, int64_t{1}));
    ASSERT_FALSE(predicate.ok());
    EXPECT_NE(predicate.error().message.find(c.reason), std::string::npos) << predicate.error().message;
  }
  // The format would do for Summary; here the entity is what gets refused.
  EXPECT_FALSE(Predicate::make(file->model(), "Nothing", "trackId==%@", {int64_t{1}}).ok());
}

}  // namespace
}  // namespace objectstoretest

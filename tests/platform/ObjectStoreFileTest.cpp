/*
 * Exercises the SQLite store through real files in a temporary home: which files it refuses to
 * open, how an older or unindexed file is brought up to the model, and what a failed save leaves
 * behind. The tests open a path under a chosen model, save and fetch through the store, then in
 * places read the same file with a plain SQLite connection or compare its bytes. Inner blocks let
 * one store or connection go out of scope before the file is used again.
 */
#include "platform/objectstore/PersistentStore.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ObjectStoreFixture.h"

namespace objectstoretest {
namespace {

// A file that cannot be opened reads as an empty string, so a missing file compares equal before
// and after a refused open.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Opens no store itself, which leaves a test free to prepare the file and pick the model before
// the first open.
class ObjectStoreFileTest : public tarlin::test::TempHome {
 protected:
  std::string path() const { return home() + "/Store"; }
};

TEST_F(ObjectStoreFileTest, RefusesBadFilesAndLeavesThemUntouched) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;  // writes the file (or not)
    std::string folder;                            // "" the home
    const char* reason;
  };
  // 4096 equal bytes lack the header that SQLite expects at the start of a file, hence the "not a
  // database" reason.
  auto damaged = [](const std::string& file) { std::ofstream(file, std::ios::binary) << std::string(4096, '\x5a'); };
  auto newer = [](const std::string& file) {
    SQLite::Database db(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Writing user_version also makes SQLite write the database header, so this file is valid and
    // is refused for its version alone: 7 against the model's 2.
    db.exec("PRAGMA user_version=7");
  };
  std::vector<Case> cases = {
      {"damaged", damaged, "", "file is not a database"},
      {"newer model", newer, "", "newer than this model's 2"},
      {"missing folder", nullptr, "/absent", "store folder missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = home() + c.folder + "/" + c.name;
    // The missing folder case has no writer, so its path under "/absent" never comes to exist and
    // `before` is empty.
    if (c.make) c.make(file);
    std::string before = readFile(file);
    auto opened = SqlitePersistentStore::open(file, testModel());
    ASSERT_FALSE(opened.ok());
    EXPECT_NE(opened.error().message.find(c.reason), std::string::npos) << opened.error().message;
    EXPECT_EQ(readFile(file), before);
    // A "-wal" file beside the store would show that the refused open had already begun to work on
    // it in write-ahead mode.
    EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
  }
}

TEST_F(ObjectStoreFileTest, AnOlderStoreGainsTheNewAttributesAndEntitiesAndKeepsItsRows) {
  {
    // Version 1 has neither Summary's "note" nor the entity Lap; the block ends this store's use
    // before version 2 opens the same path.
    auto old = SqlitePersistentStore::open(path(), testModel(1));
    ASSERT_TRUE(old.ok());
    ASSERT_TRUE(
        old.value()
            ->save({{StoreChange::Kind::Insert, {"Summary", 1}, {{"trackId", int64_t{10}}, {"dis", int64_t{5}}}}})
            .ok());
  }
  auto migrated = SqlitePersistentStore::open(path(), testModel(2));
  ASSERT_TRUE(migrated.ok()) << migrated.error().message;
  StoreFetch fetch;
  fetch.entity = "Summary";
  auto rows = migrated.value()->fetch(fetch);
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(rows.value().size(), 1u);
  EXPECT_EQ(rows.value()[0].values.at("dis"), Value{int64_t{5}});
  // The row was written before "note" existed, and an attribute without a value is left out of the
  // map rather than listed as empty.
  EXPECT_EQ(rows.value()[0].values.count("note"), 0u);
  // New keys never reuse an old one.
  EXPECT_EQ(migrated.value()->newObjectKey(), 2);
  // Uses both additions at once: the new attribute on the old row, and the new entity under key 2,
  // the key just handed out. Keys are asked for without naming an entity, so Summary's row 1
  // counts for Lap as well.
  ASSERT_TRUE(migrated.value()
                  ->save({{StoreChange::Kind::Update, {"Summary", 1}, {{"note", std::string("kept")}}},
                          {StoreChange::Kind::Insert, {"Lap", 2}, {{"number", int64_t{1}}}}})
                  .ok());
  SQLite::Database db(path(), SQLite::OPEN_READONLY);
  // Opening with the newer model also stamps its version into the file.
  EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), 2);
  EXPECT_EQ(db.execAndGet("SELECT note FROM Summary").getString(), "kept");
}

TEST_F(ObjectStoreFileTest, AFileWrittenBeforeAnIndexGainsItOnOpenAndListsTheSame) {
  // A list by track id downward, reading the distance alone; two runs share a track id.
  StoreFetch list;
  list.entity = "Summary";
  // Only "dis" is asked for, yet `listed` reads "trackId" with at(), which throws when the key is
  // absent. The sort attribute must therefore come back with the row as well.
  list.includesPropertyValues = false;
  list.properties = {"dis"};
  list.sort = {{"trackId", false}};
  auto listed = [&](SqlitePersistentStore& store) {
    auto rows = store.fetch(list);
    EXPECT_TRUE(rows.ok());
    std::vector<std::string> shown;
    for (const StoreRow& row : rows.value()) {
      shown.push_back(std::to_string(row.id.key) + ":" + describe(row.values.at("trackId")) + ":" +
                      describe(row.values.at("dis")));
    }
    return shown;
  };
  std::vector<std::string> before;
  {
    auto old = SqlitePersistentStore::open(path(), testModel());
    ASSERT_TRUE(old.ok());
    std::vector<StoreChange> runs;
    // Indexed by key - 1, so keys 3 and 4 both get track id 20, with distances 300 and 400.
    const int64_t trackIds[] = {30, 10, 20, 20, 40};
    for (int64_t key = 1; key <= 5; ++key) {
      runs.push_back({StoreChange::Kind::Insert,
                      {"Summary", key},
                      {{"trackId", trackIds[key - 1]}, {"dis", key * 100}, {"source", std::string("phone")}}});
    }
    ASSERT_TRUE(old.value()->save(runs).ok());
    before = listed(*old.value());
  }
  // Track ids run downward but the tie at 20 runs upward by key: 3 before 4. Simply walking an
  // index on (trackId, dis) backwards would meet 400 before 300 and swap them, which is what the
  // comparison after indexing would catch.
  EXPECT_EQ(before, (std::vector<std::string>{"5:40:500", "1:30:100", "3:20:300", "4:20:400", "2:10:200"}));

  // The version stays 2 and only the index list differs, so the index has to be added without a
  // version step.
  auto indexed = SqlitePersistentStore::open(path(), testModel(2, {{"trackId", "dis"}}));
  ASSERT_TRUE(indexed.ok()) << indexed.error().message;
  EXPECT_EQ(listed(*indexed.value()), before);
  {
    SQLite::Database db(path(), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM sqlite_master WHERE name = 'Summary_trackId_dis'").getInt(), 1);
    // SQLite reports a covering index only when the index alone supplies each selected column.
    // Column 3 of a query plan row holds its readable detail.
    SQLite::Statement plan(db, "EXPLAIN QUERY PLAN SELECT Z_PK, \"trackId\", \"dis\" FROM \"Summary\"");
    ASSERT_TRUE(plan.executeStep());
    EXPECT_NE(plan.getColumn(3).getString().find("COVERING INDEX Summary_trackId_dis"), std::string::npos)
        << plan.getColumn(3).getString();
  }
  // Without the ties the index's upward order is the list's, turned round.
  ASSERT_TRUE(indexed.value()->save({{StoreChange::Kind::Delete, {"Summary", 4}, {}}}).ok());
  EXPECT_EQ(listed(*indexed.value()), (std::vector<std::string>{"5:40:500", "1:30:100", "3:20:300", "2:10:200"}));
}

TEST_F(ObjectStoreFileTest, AnIndexOverAnUnknownAttributeIsRefused) {
  // "trackId" is inherited from Base and can be indexed, as the test above shows, so "bogus" is
  // what makes the open fail.
  auto opened = SqlitePersistentStore::open(path(), testModel(2, {{"trackId", "bogus"}}));
  ASSERT_FALSE(opened.ok());
  EXPECT_NE(opened.error().message.find("unknown attributes"), std::string::npos) << opened.error().message;
}

TEST_F(ObjectStoreFileTest, ASaveIsOneTransaction) {
  auto store = SqlitePersistentStore::open(path(), testModel());
  ASSERT_TRUE(store.ok());
  // The second change names an attribute the entity lacks: nothing is written.
  auto status = store.value()->save({{StoreChange::Kind::Insert, {"Point", 1}, {{"index", int64_t{0}}}},
                                     {StoreChange::Kind::Insert, {"Point", 2}, {{"bogus", int64_t{0}}}}});
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().message.find("bogus"), std::string::npos);
  StoreFetch fetch;
  fetch.entity = "Point";
  auto rows = store.value()->fetch(fetch);
  ASSERT_TRUE(rows.ok());
  // Point 1 is valid and comes first, so an empty table shows that the later failure took it
  // along.
  EXPECT_TRUE(rows.value().empty());
}

}  // namespace
}  // namespace objectstoretest

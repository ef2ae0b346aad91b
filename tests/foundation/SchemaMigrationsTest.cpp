/*
 * Checks the runner that brings a SQLite file up to the newest schema by applying numbered steps.
 * The file's user_version decides which steps run, and ran_ records the ones that did, so tests
 * compare the two. A failing step must leave no trace, while the steps before it stay. A newer
 * file or a broken list of steps is refused before anything runs.
 */
#include "foundation/SchemaMigrations.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

using foundation::SchemaMigration;

class SchemaMigrationsTest : public tarlin::test::TempHome {
 protected:
  std::string path() const { return home() + "/schema.db"; }

  // Three steps, each making one table and noting that it ran.
  std::vector<SchemaMigration> history() {
    std::vector<SchemaMigration> steps;
    for (int v = 1; v <= 3; ++v) {
      // Each step captures the fixture to write to ran_, so the list must not be used after the
      // fixture is gone.
      steps.push_back({v, "table t" + std::to_string(v), [this, v](SQLite::Database& db) {
                         ran_.push_back(v);
                         db.exec("CREATE TABLE t" + std::to_string(v) + " (x INTEGER)");
                       }});
    }
    return steps;
  }

  // SQLite keeps this number in the database file itself, and it is 0 in a new file.
  static int versionOf(SQLite::Database& db) { return db.execAndGet("PRAGMA user_version").getInt(); }

  std::vector<int> ran_;
};

TEST_F(SchemaMigrationsTest, RunsOnlyTheStepsNewerThanTheFileInOrder) {
  struct Case {
    int from;
    std::vector<int> runs;
  };
  for (const Case& c : {Case{0, {1, 2, 3}}, Case{1, {2, 3}}, Case{2, {3}}, Case{3, {}}}) {
    SCOPED_TRACE(c.from);
    // All cases share one path, so the file of the previous case has to go before the next is
    // opened.
    std::remove(path().c_str());
    ran_.clear();
    SQLite::Database db(path(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Builds the tables that the earlier steps would have made. If one of those steps ran again,
    // its CREATE TABLE would fail on the existing table.
    for (int v = 1; v <= c.from; ++v) db.exec("CREATE TABLE t" + std::to_string(v) + " (x INTEGER)");
    db.exec("PRAGMA user_version = " + std::to_string(c.from));

    ASSERT_TRUE(foundation::migrateSchema(db, history(), path()).ok());

    EXPECT_EQ(ran_, c.runs);
    EXPECT_EQ(versionOf(db), 3);
    EXPECT_TRUE(db.tableExists("t3"));
  }
}

TEST_F(SchemaMigrationsTest, AFailedStepIsRolledBackAndTheNextOpenResumesThere) {
  SQLite::Database db(path(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  std::vector<SchemaMigration> steps = history();
  // Index 1 holds version 2. Its first statement succeeds and its second fails, so t2 exists for a
  // moment and only a rollback can remove it.
  steps[1].apply = [](SQLite::Database& d) {
    d.exec("CREATE TABLE t2 (x INTEGER)");
    d.exec("ALTER TABLE missing ADD COLUMN y INTEGER");
  };

  base::Status failed = foundation::migrateSchema(db, steps, path());

  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().code, foundation::kSchemaErrorStepFailed);
  // The message has to carry the step's number and name, the file, and SQLite's own complaint
  // about the missing table.
  for (const char* fact : {"step 2", "table t2", "schema.db", "missing"}) {
    EXPECT_NE(failed.error().message.find(fact), std::string::npos) << fact << " in " << failed.error().message;
  }
  // Step 1 keeps its table and version number because the rollback covers step 2 alone.
  EXPECT_EQ(versionOf(db), 1);
  EXPECT_TRUE(db.tableExists("t1"));
  EXPECT_FALSE(db.tableExists("t2")) << "the failed step left nothing";

  // Step 1 left its entry in ran_ during the failed run; without clearing, the list would read 1,
  // 2, 3.
  ran_.clear();
  ASSERT_TRUE(foundation::migrateSchema(db, history(), path()).ok());
  EXPECT_EQ(ran_, (std::vector<int>{2, 3}));
  EXPECT_EQ(versionOf(db), 3);
}

TEST_F(SchemaMigrationsTest, AFileOfANewerVersionIsRefusedUntouched) {
  SQLite::Database db(path(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  // The history ends at 3, so a file at 7 comes from a newer schema.
  db.exec("PRAGMA user_version = 7");

  base::Status refused = foundation::migrateSchema(db, history(), path());

  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, foundation::kSchemaErrorNewerFile);
  EXPECT_NE(refused.error().message.find("7"), std::string::npos);
  EXPECT_TRUE(ran_.empty());
  EXPECT_EQ(versionOf(db), 7);
}

TEST_F(SchemaMigrationsTest, AHistoryWithAGapIsRefusedBeforeAnyStep) {
  SQLite::Database db(path(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  std::vector<SchemaMigration> steps = history();
  // Versions 1 and 3 remain. Step 1 could run by itself, but the whole list is checked first, so
  // the file stays at 0.
  steps.erase(steps.begin() + 1);

  base::Status refused = foundation::migrateSchema(db, steps, path());

  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, foundation::kSchemaErrorBadHistory);
  EXPECT_TRUE(ran_.empty());
  EXPECT_EQ(versionOf(db), 0);
}

}  // namespace

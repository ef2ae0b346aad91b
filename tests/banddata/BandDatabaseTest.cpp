#include "banddata/detail/BandDatabase.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <string>

#include "SyncSpyVfs.h"
#include "platform/Dispatch.h"
#include "support/TestSupport.h"

namespace tarlin::test {
namespace {

using banddata::detail::BandDatabase;

class BandDatabaseTest : public TempHome {
 protected:
  std::string path() const { return home() + "/1001/data.s3db"; }

  std::shared_ptr<BandDatabase> open() {
    base::Result<std::shared_ptr<BandDatabase>> opened = BandDatabase::open(path());
    EXPECT_TRUE(opened.ok()) << opened.error().toString();
    return opened.ok() ? opened.value() : nullptr;
  }

  // `rows` section rows of about a page each, in one transaction.
  static void insertSections(BandDatabase& db, int rows) {
    base::Status inserted = db.transaction("inserting", [&](SQLite::Database& conn) -> base::Status {
      SQLite::Statement insert(conn, "INSERT INTO \"SectionalData\" (\"date\", \"data\") VALUES ('2026-03-01', ?)");
      for (int i = 0; i < rows; ++i) {
        insert.bind(1, std::string(3900, static_cast<char>('A' + i % 26)));
        insert.exec();
        insert.reset();
      }
      return {};
    });
    ASSERT_TRUE(inserted.ok()) << inserted.error().toString();
  }
};

// Commits only append to the log; durability is asked for where it is needed
// (syncLog), and the log is copied into the file outside the commits.
TEST_F(BandDatabaseTest, ConnectionsLogCommitsWithoutSyncingAndKeepAYearOfRowsInMemory) {
  std::shared_ptr<BandDatabase> db = open();
  ASSERT_TRUE(db);
  auto pragma = [&](const std::string& name) {
    return db->run("reading " + name, [&](SQLite::Database& conn) -> base::Result<std::string> {
      return conn.execAndGet("PRAGMA " + name).getString();
    });
  };
  EXPECT_EQ(pragma("journal_mode").valueOr(""), "wal");
  EXPECT_EQ(pragma("synchronous").valueOr(""), "1") << "NORMAL";
  EXPECT_EQ(pragma("wal_autocheckpoint").valueOr(""), std::to_string(BandDatabase::kAutoCheckpointPages));
  EXPECT_EQ(pragma("journal_size_limit").valueOr(""), std::to_string(BandDatabase::kLogSizeLimitBytes));
  // Negative: KiB. A year of day rows is some 2.6 MB.
  EXPECT_LE(std::stoll(pragma("cache_size").valueOr("0")), -4096);

  // The log stays with the file: another connection on it uses it too.
  SQLite::Database other(path(), SQLite::OPEN_READONLY);
  EXPECT_EQ(other.execAndGet("PRAGMA journal_mode").getString(), "wal");
}

TEST_F(BandDatabaseTest, ACommitReachesTheDiskAtTheSyncOfTheLog) {
  SyncSpyVfs spy;
  std::shared_ptr<BandDatabase> db = open();
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->syncLog("syncing").ok());  // the tables made at open
  insertSections(*db, 3);
  insertSections(*db, 2);
  // Two commits in the log, neither on disk: a power cut now could take both.
  EXPECT_GT(spy.log(path()).unsyncedBytes, 2 * 4096);
  const int64_t syncs = spy.log(path()).syncs;

  ASSERT_TRUE(db->syncLog("syncing").ok());
  EXPECT_EQ(spy.log(path()).syncs, syncs + 1) << "one sync covers both";
  EXPECT_EQ(spy.log(path()).unsyncedBytes, 0);

  // A head start on the pool syncs the same file, through another connection.
  insertSections(*db, 2);
  EXPECT_GT(spy.log(path()).unsyncedBytes, 0);
  db->syncLogAhead();
  platform::runUntilIdle();
  EXPECT_EQ(spy.log(path()).unsyncedBytes, 0);
}

TEST_F(BandDatabaseTest, ABigBatchOnlyAppendsToTheLogAndIsCopiedIntoTheFileAfterwards) {
  SyncSpyVfs spy;
  std::shared_ptr<BandDatabase> db = open();
  ASSERT_TRUE(db);
  const int64_t fileWrites = spy.main(path()).writes;
  // Past SQLite's own limit of 1,000 pages, under ours.
  insertSections(*db, 1500);
  EXPECT_GT(spy.log(path()).writes, 1500);
  EXPECT_EQ(spy.main(path()).writes, fileWrites) << "a checkpoint ran inside the commit";

  db->checkpointSoon();
  db->checkpointSoon();  // while the first waits: the same run
  platform::runUntilIdle();
  EXPECT_GT(spy.main(path()).writes, fileWrites + 1500);
  EXPECT_EQ(spy.main(path()).unsyncedBytes, 0) << "the checkpoint syncs the file";

  // Nothing is left to copy.
  const int64_t copied = spy.main(path()).writes;
  base::Result<BandDatabase::Checkpointed> again = db->checkpoint();
  ASSERT_TRUE(again.ok()) << again.error().toString();
  EXPECT_EQ(again.value().copiedFrames, again.value().logFrames);
  EXPECT_EQ(spy.main(path()).writes, copied);

  // The log starts over and a fresh checkpoint connection finds the new pages.
  insertSections(*db, 10);
  base::Result<BandDatabase::Checkpointed> fresh = db->checkpoint();
  ASSERT_TRUE(fresh.ok()) << fresh.error().toString();
  EXPECT_GE(fresh.value().copiedFrames, 10);
  EXPECT_EQ(fresh.value().copiedFrames, fresh.value().logFrames);
  EXPECT_GT(spy.main(path()).writes, copied);
}

}  // namespace
}  // namespace tarlin::test

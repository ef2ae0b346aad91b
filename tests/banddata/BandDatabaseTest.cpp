#include "banddata/detail/BandDatabase.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BandDataHome.h"
#include "SyncSpyVfs.h"
#include "foundation/DamagedDatabase.h"
#include "foundation/ModelDatabase.h"
#include "foundation/UserDatabaseSchema.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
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

// Two connections on one file find it damaged: the band tables' and the
// mapping layer's. The first moves it aside and the band tables go on with a
// fresh file; the second must leave that fresh file where it is.
TEST_F(BandDatabaseTest, TwoConnectionsFindingOneDamagedFileMoveItAsideOnce) {
  std::shared_ptr<BandDatabase> band = open();
  ASSERT_TRUE(band);
  insertSections(*band, 20);
  base::Result<std::shared_ptr<foundation::ModelDatabase>> mapping =
      foundation::ModelDatabase::open(path(), foundation::userDatabaseMigrations());
  ASSERT_TRUE(mapping.ok()) << mapping.error().toString();
  execOnFile(path(), "PRAGMA wal_checkpoint(TRUNCATE)");

  // Every page after the first overwritten in place, under both connections;
  // a commit to the first page makes them drop what they cached.
  std::string damaged = platform::Files::readFile(path()).value();
  std::fill(damaged.begin() + 4096, damaged.end(), '\xA5');
  {
    std::fstream file(path(), std::ios::in | std::ios::out | std::ios::binary);
    file.write(damaged.data(), static_cast<std::streamsize>(damaged.size()));
  }
  execOnFile(path(), "PRAGMA user_version=7");

  auto countSections = [](BandDatabase& db) {
    return db.run("counting", [](SQLite::Database& conn) -> base::Result<int64_t> {
      return conn.execAndGet("SELECT count(*) FROM \"SectionalData\"").getInt64();
    });
  };
  base::Result<int64_t> first = countSections(*band);
  ASSERT_FALSE(first.ok());
  EXPECT_TRUE(foundation::isDamagedDatabaseCode(static_cast<int>(first.error().code))) << first.error().toString();
  std::shared_ptr<BandDatabase> fresh = open();
  ASSERT_TRUE(fresh);
  insertSections(*fresh, 2);

  EXPECT_FALSE(mapping.value()->deleteAllRows("SectionalData").ok()) << "the mapping layer still has the damaged file";
  EXPECT_EQ(platform::Files::readFile(path() + ".corrupt-1").valueOr(""), damaged) << "kept whole";
  EXPECT_FALSE(std::filesystem::exists(path() + ".corrupt-2")) << "the fresh file was moved aside too";
  EXPECT_EQ(countSections(*fresh).valueOr(-1), 2);
  // Reopened, the mapping layer finds the same fresh file.
  base::Result<std::shared_ptr<foundation::ModelDatabase>> reopened =
      foundation::ModelDatabase::open(path(), foundation::userDatabaseMigrations());
  ASSERT_TRUE(reopened.ok()) << reopened.error().toString();
  EXPECT_EQ(reopened.value()->generation(), fresh->generation());
  EXPECT_EQ(reopened.value()->deleteAllRows("SectionalData").ok(), true);
  EXPECT_EQ(countSections(*fresh).valueOr(-1), 0);
}

// Connections that open a damaged file at the same moment: one move, and
// every one of them opens the one fresh file.
TEST_F(BandDatabaseTest, ConnectionsOpeningOneDamagedFileTogetherMoveItAsideOnce) {
  const std::string damaged(8192, 'x');
  std::filesystem::create_directories(std::filesystem::path(path()).parent_path());
  ASSERT_TRUE(platform::Files::writeFileAtomically(path(), damaged).ok());
  constexpr int kConnections = 4;
  std::vector<std::shared_ptr<BandDatabase>> opened(kConnections);
  {
    std::vector<std::thread> threads;
    for (int i = 0; i < kConnections; ++i) {
      threads.emplace_back([&, i] { opened[i] = BandDatabase::open(path()).valueOr(nullptr); });
    }
    for (std::thread& t : threads) t.join();
  }
  EXPECT_EQ(platform::Files::readFile(path() + ".corrupt-1").valueOr(""), damaged);
  EXPECT_FALSE(std::filesystem::exists(path() + ".corrupt-2"));
  ASSERT_TRUE(opened[0]);
  insertSections(*opened[0], 1);
  for (const auto& db : opened) {
    ASSERT_TRUE(db);
    EXPECT_EQ(db->generation(), opened[0]->generation());
    auto count = db->run("counting", [](SQLite::Database& conn) -> base::Result<int64_t> {
      return conn.execAndGet("SELECT count(*) FROM \"SectionalData\"").getInt64();
    });
    EXPECT_EQ(count.valueOr(-1), 1);
  }
}

}  // namespace
}  // namespace tarlin::test

#include "banddata/detail/BandDatabase.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

namespace tarlin::test {
namespace {

using banddata::detail::BandDatabase;

class BandDatabaseTest : public TempHome {};

// The band's minutes are acknowledged once their rows are committed: every
// connection on the file syncs its write-ahead log at each commit, and a
// synchronisation's rows stay in its page cache.
TEST_F(BandDatabaseTest, ConnectionsSyncEveryCommitAndKeepAYearOfRowsInMemory) {
  const std::string path = home() + "/1001/data.s3db";
  base::Result<std::shared_ptr<BandDatabase>> opened = BandDatabase::open(path);
  ASSERT_TRUE(opened.ok()) << opened.error().toString();
  auto pragma = [&](const std::string& name) {
    return opened.value()->run("reading " + name, [&](SQLite::Database& db) -> base::Result<std::string> {
      return db.execAndGet("PRAGMA " + name).getString();
    });
  };
  EXPECT_EQ(pragma("journal_mode").valueOr(""), "wal");
  EXPECT_EQ(pragma("synchronous").valueOr(""), "2") << "FULL";
  // Negative: KiB. A year of day rows is some 2.6 MB.
  EXPECT_LE(std::stoll(pragma("cache_size").valueOr("0")), -4096);

  // The log stays with the file: another connection on it uses it too.
  SQLite::Database other(path, SQLite::OPEN_READONLY);
  EXPECT_EQ(other.execAndGet("PRAGMA journal_mode").getString(), "wal");
}

}  // namespace
}  // namespace tarlin::test

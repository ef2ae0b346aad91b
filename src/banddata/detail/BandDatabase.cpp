#include "banddata/detail/BandDatabase.h"

#include <filesystem>

#include <sqlite3.h>

#include "base/SharedInstance.h"
#include "foundation/DamagedDatabase.h"
#include "foundation/KVProductCommon.h"
#include "foundation/UserDatabaseSchema.h"

namespace banddata::detail {

namespace {
// Other connections on the file (the mapping layer's) hold their locks for
// single statements; waiting this long for them is never a normal case.
constexpr int kBusyTimeoutMs = 10000;
// The page cache of a connection, in KiB (SQLite's own default is 2,000).
constexpr int kCacheKiB = 8192;
}  // namespace

BandDatabase::BandDatabase(std::string path, std::unique_ptr<SQLite::Database> db)
    : path_(std::move(path)), db_(std::move(db)) {}

base::Result<std::shared_ptr<BandDatabase>> BandDatabase::open(const std::string& path) {
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  for (int attempt = 1;; ++attempt) {
    base::Error failed;
    try {
      auto db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, kBusyTimeoutMs);
      base::Status checked = foundation::checkDatabaseFile(*db, path);
      if (checked.ok()) {
        // A write-ahead log makes a commit one append and one sync of the log,
        // instead of a journal file made, synced and deleted for every batch;
        // the mode stays with the file, so every connection on it uses the log.
        // FULL syncs the log at each commit: a committed row survives a crash or
        // a power cut, which is what lets the band's minutes be acknowledged.
        db->exec("PRAGMA journal_mode=WAL");
        db->exec("PRAGMA synchronous=FULL");
        // A synchronisation reads its days again after saving them (the
        // partner and cloud steps select them; every day row is ~7 KB, most
        // of it in overflow pages that a scan walks): a cache of kCacheKiB holds
        // a year of rows, so those reads come from memory rather than from
        // the file, page by page.
        db->exec("PRAGMA cache_size=-" + std::to_string(kCacheKiB));
        checked = foundation::migrateSchema(*db, foundation::userDatabaseMigrations(), path);
      }
      if (checked.ok()) return std::shared_ptr<BandDatabase>(new BandDatabase(path, std::move(db)));
      failed = checked.error();
    } catch (const SQLite::Exception& e) {
      failed = base::Error{kDatabaseErrorDomain, e.getErrorCode(), "opening " + path + ": " + e.what()};
    }
    // A damaged file would fail every synchronisation: keep it aside, start afresh.
    if (attempt > 1 || !foundation::isDamagedDatabaseCode(static_cast<int>(failed.code))) return failed;
    base::Result<std::string> aside = foundation::moveDamagedDatabaseAside(path);
    if (!aside.ok()) return aside.error();
  }
}

base::Error BandDatabase::failure(const std::string& what, const SQLite::Exception& e) const {
  // Found damaged while in use: the handle opens a fresh file next time.
  if (foundation::isDamagedDatabaseCode(e.getErrorCode())) (void)foundation::moveDamagedDatabaseAside(path_);
  return base::Error{kDatabaseErrorDomain, e.getErrorCode(), what + " in " + path_ + ": " + e.what()};
}

base::Status BandDatabase::transaction(const std::string& what,
                                       const std::function<base::Status(SQLite::Database&)>& body) {
  return run(what, [&](SQLite::Database& db) -> base::Status {
    // The lock is held for the whole of a transaction, so only its own thread
    // can find one open here.
    if (sqlite3_get_autocommit(db.getHandle()) == 0) return body(db);
    // Immediate: the write lock is taken up front, so a busy file is waited
    // for at the start instead of failing half-way through the batch.
    SQLite::Transaction txn(db, SQLite::TransactionBehavior::IMMEDIATE);
    base::Status status = body(db);
    if (!status.ok()) return status;  // the transaction's destructor rolls back
    txn.commit();
    return {};
  });
}

BandDatabase::Prepared BandDatabase::prepared(const std::string& sql) {
  auto found = statements_.find(sql);
  if (found == statements_.end()) {
    found = statements_.emplace(sql, std::make_unique<SQLite::Statement>(*db_, sql)).first;
  } else {
    found->second->tryReset();
    found->second->clearBindings();
  }
  return Prepared(*found->second);
}

base::Result<std::shared_ptr<BandDatabase>> BandDatabaseHandle::current() {
  std::string path = KVProductCommon::userHomePathWithFileName(foundation::kUserDatabaseFileName);
  std::lock_guard lock(mutex_);
  if (handle_ && handle_->path() == path && generation_ == foundation::databaseGeneration(path)) return handle_;
  // The old handle belongs to another user's file; it must not serve this one.
  handle_.reset();
  base::Result<std::shared_ptr<BandDatabase>> opened = BandDatabase::open(path);
  if (!opened.ok()) return opened.error();
  handle_ = opened.value();
  generation_ = foundation::databaseGeneration(path);
  return handle_;
}

void BandDatabaseHandle::reset() {
  std::lock_guard lock(mutex_);
  handle_.reset();
}

BandDatabaseHandle& bandTables() {
  static auto* handle = base::withResetHook(new BandDatabaseHandle, [] { bandTables().reset(); });
  return *handle;
}

}  // namespace banddata::detail

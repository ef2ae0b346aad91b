#include "banddata/detail/BandDatabase.h"

#include <filesystem>

#include <sqlite3.h>

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "foundation/DamagedDatabase.h"
#include "foundation/KVProductCommon.h"
#include "foundation/KVLogger.h"
#include "foundation/UserDatabaseSchema.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"

namespace banddata::detail {

namespace {
// Other connections on the file (the mapping layer's) hold their locks for
// single statements; waiting this long for them is never a normal case.
constexpr int kBusyTimeoutMs = 10000;
// The page cache of a connection, in KiB (SQLite's own default is 2,000).
constexpr int kCacheKiB = 8192;

// Syncs the log file `db` has open. None open: the connection has committed
// nothing since it opened the file, and what others committed is theirs to sync.
int syncLogOf(sqlite3* db) {
  sqlite3_file* log = nullptr;
  int rc = sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log);
  if (rc != SQLITE_OK || log == nullptr || log->pMethods == nullptr) return SQLITE_OK;
  return log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
}

// A connection of its own on the file at `path`, with the log open: a
// connection finds the log at its first read, and before that would find
// nothing in it to copy or sync. Without CREATE: a file moved aside in the
// meantime is not made again.
std::unique_ptr<SQLite::Database> openSide(const std::string& path) {
  auto side = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE, kBusyTimeoutMs);
  side->exec("SELECT count(*) FROM sqlite_master");
  return side;
}

}  // namespace

BandDatabase::BandDatabase(std::string path, uint64_t generation, std::unique_ptr<SQLite::Database> db)
    : path_(std::move(path)), generation_(generation), db_(std::move(db)) {}

base::Result<std::shared_ptr<BandDatabase>> BandDatabase::open(const std::string& path) {
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::unique_ptr<SQLite::Database> db;
  base::Result<uint64_t> generation = foundation::openDatabaseFile(path, [&]() -> base::Status {
    db.reset();
    try {
      // The user's alone, log included; a failure here shows in the open below.
      (void)platform::Files::preparePrivateFile(path);
      auto opened =
          std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, kBusyTimeoutMs);
      base::Status checked = foundation::checkDatabaseFile(*opened, path);
      if (!checked.ok()) return checked;
      // A write-ahead log makes a commit one append to the log, instead of
      // a journal file made, synced and deleted for every batch; the mode
      // stays with the file, so every connection on it uses the log.
      // NORMAL does not sync the log at each commit: a commit survives a
      // crash of the process at once, and a power cut once the log is
      // synced, at a checkpoint or at syncLog(). Minutes are acknowledged to
      // the band only after syncLog(), which covers every commit before it;
      // what is committed after (the marks of an upload, say) may be lost to
      // a power cut, never half-written, and is done again.
      // Set first: a new file's switch to the log is itself a write.
      opened->exec("PRAGMA synchronous=NORMAL");
      opened->exec("PRAGMA journal_mode=WAL");
      // A synchronisation reads its days again after saving them (the
      // partner and cloud steps select them; every day row is ~7 KB, most
      // of it in overflow pages that a scan walks): a cache of kCacheKiB holds
      // a year of rows, so those reads come from memory rather than from
      // the file, page by page.
      opened->exec("PRAGMA cache_size=-" + std::to_string(kCacheKiB));
      // A checkpoint inside a commit writes every page a second time, into
      // the file, and syncs twice: with SQLite's limit of 1,000 pages a
      // year's backlog ran three of them inside its commits. The limit is
      // raised so that a synchronisation's commits only append to the log,
      // and its writer asks checkpointSoon() when the batch is over; the
      // limit still bounds the log should those checkpoints never finish
      // (a reader holding an old snapshot, say).
      opened->exec("PRAGMA wal_autocheckpoint=" + std::to_string(kAutoCheckpointPages));
      opened->exec("PRAGMA journal_size_limit=" + std::to_string(kLogSizeLimitBytes));
      checked = foundation::migrateSchema(*opened, foundation::userDatabaseMigrations(), path);
      if (!checked.ok()) return checked;
      db = std::move(opened);
      return {};
    } catch (const SQLite::Exception& e) {
      return base::Error{kDatabaseErrorDomain, e.getErrorCode(), "opening " + path + ": " + e.what()};
    }
  });
  if (!generation.ok()) return generation.error();
  return std::shared_ptr<BandDatabase>(new BandDatabase(path, generation.value(), std::move(db)));
}

base::Error BandDatabase::failure(const std::string& what, const SQLite::Exception& e) const {
  // Found damaged while in use: the handle opens a fresh file next time.
  if (foundation::isDamagedDatabaseCode(e.getErrorCode())) {
    (void)foundation::moveDamagedDatabaseAside(path_, generation_);
  }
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

base::Status BandDatabase::syncLog(const std::string& what) {
  return run(what, [&](SQLite::Database& db) -> base::Status {
    int rc = syncLogOf(db.getHandle());
    if (rc != SQLITE_OK) {
      return base::Error{kDatabaseErrorDomain, rc, what + ": syncing the log of " + path_ + ": " + sqlite3_errstr(rc)};
    }
    return {};
  });
}

void BandDatabase::syncLogAhead() {
  platform::globalAsync([path = path_] {
    // Only a head start for syncLog(), which reports failures: none here.
    try {
      std::unique_ptr<SQLite::Database> side = openSide(path);
      (void)syncLogOf(side->getHandle());
    } catch (const SQLite::Exception&) {
    }
  });
}

base::Result<BandDatabase::Checkpointed> BandDatabase::checkpoint() {
  try {
    std::unique_ptr<SQLite::Database> side = openSide(path_);
    Checkpointed done;
    int rc = sqlite3_wal_checkpoint_v2(side->getHandle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &done.logFrames,
                                       &done.copiedFrames);
    // Busy: another checkpoint runs, which copies the same pages.
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
      return base::Error{kDatabaseErrorDomain, rc, "checkpoint of " + path_ + ": " + sqlite3_errstr(rc)};
    }
    return done;
  } catch (const SQLite::Exception& e) {
    return base::Error{kDatabaseErrorDomain, e.getErrorCode(), "checkpoint of " + path_ + ": " + e.what()};
  }
}

void BandDatabase::checkpointSoon() {
  std::lock_guard lock(checkpointMutex_);
  if (checkpointPosted_) {
    // A run still waiting copies this ask's pages too; a running one may not.
    if (checkpointRunning_) checkpointAgain_ = true;
    return;
  }
  checkpointPosted_ = true;
  platform::globalAsync([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->runCheckpoints();
  });
}

void BandDatabase::runCheckpoints() {
  for (;;) {
    {
      std::lock_guard lock(checkpointMutex_);
      checkpointRunning_ = true;
      checkpointAgain_ = false;
    }
    // A checkpoint that fails leaves the pages in the log, as committed: the
    // next one, or a commit past the log's limit, copies them.
    base::Result<Checkpointed> done = checkpoint();
    if (!done.ok()) KVERR(base::stringWithFormat("band tables not checkpointed: %@", done.error()));
    std::lock_guard lock(checkpointMutex_);
    if (!checkpointAgain_) {
      checkpointPosted_ = false;
      checkpointRunning_ = false;
      return;
    }
  }
}

base::Result<std::shared_ptr<BandDatabase>> BandDatabaseHandle::current() {
  std::string path = KVProductCommon::userHomePathWithFileName(foundation::kUserDatabaseFileName);
  std::lock_guard lock(mutex_);
  if (handle_ && handle_->path() == path && handle_->generation() == foundation::databaseGeneration(path)) {
    return handle_;
  }
  // The old handle belongs to another user's file, or to one moved aside as
  // damaged; it must not serve this one.
  handle_.reset();
  base::Result<std::shared_ptr<BandDatabase>> opened = BandDatabase::open(path);
  if (!opened.ok()) return opened.error();
  handle_ = opened.value();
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

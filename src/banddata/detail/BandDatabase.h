#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "base/Error.h"
#include "base/Result.h"

namespace banddata::detail {

inline constexpr const char* kDatabaseErrorDomain = "banddata.db";

// A connection on the user's "data.s3db" for the band data tables, which
// keep their own handles beside the mapping layer's (they need transactions
// of several rows). Every value reaches SQL as a bound parameter. Statements
// from several threads are serialised on the connection; other connections
// on the file are waited for through SQLite's busy timeout.
class BandDatabase : public std::enable_shared_from_this<BandDatabase> {
 public:
  // Pages the log may hold before a commit of this connection copies them
  // into the file itself (SQLite's own limit is 1,000): a year's backlog,
  // stored and marked, stays under it, so its commits never checkpoint.
  static constexpr int kAutoCheckpointPages = 4096;
  // The log file is cut back to this size when it starts over.
  static constexpr int64_t kLogSizeLimitBytes = 4 << 20;

  // Opens (creating the file and its folder) and brings the file through the
  // per-user schema history, which makes the band data tables.
  static base::Result<std::shared_ptr<BandDatabase>> open(const std::string& path);

  const std::string& path() const { return path_; }
  // The generation of the file this connection opened (foundation::databaseGeneration).
  uint64_t generation() const { return generation_; }

  // Runs `body` on the connection; an exception of the library becomes an
  // error naming `what` and the file.
  template <typename F>
  auto run(const std::string& what, F body) -> decltype(body(std::declval<SQLite::Database&>())) {
    std::lock_guard lock(mutex_);
    try {
      return body(*db_);
    } catch (const SQLite::Exception& e) {
      return failure(what, e);
    }
  }

  // Runs `body` inside one transaction. Failure policy: the batch is stored
  // whole or not at all. When `body` answers an error, or a statement or the
  // commit fails, everything is rolled back, the rows stored before stay as
  // they were and the error goes back to the caller, whose objects are
  // untouched so it can keep the source of the data unacknowledged.
  // Called inside another transaction on this connection, `body` joins it:
  // nothing is committed before the outer one is, and the outer body must
  // answer the error of a joined one for the whole to roll back.
  base::Status transaction(const std::string& what, const std::function<base::Status(SQLite::Database&)>& body);

  // Syncs the log, so that every commit of this connection so far survives
  // a power cut (commits alone survive a crash of the process only). What
  // stands on stored rows outside this file (the band's acknowledgement, a
  // date or flag in another store) moves only after this answered success.
  base::Status syncLog(const std::string& what);
  // Starts a sync of what is committed so far on the global pool, through a
  // connection of its own, so that the disk takes those pages while this one
  // goes on; syncLog() then has less left to wait for. Promises nothing.
  void syncLogAhead();

  // A statement of this connection, handed out reset and without bindings,
  // and reset again when the holder goes (so it keeps no read open).
  class Prepared {
   public:
    explicit Prepared(SQLite::Statement& statement) : statement_(&statement) {}
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;
    ~Prepared() { statement_->tryReset(); }
    SQLite::Statement& operator*() const { return *statement_; }
    SQLite::Statement* operator->() const { return statement_; }

   private:
    SQLite::Statement* statement_;
  };
  // The statement of `sql`, prepared on its first use and kept: lookups run
  // the same few texts once per day of a batch. Only inside run() or
  // transaction(), one holder of a text at a time.
  Prepared prepared(const std::string& sql);

  // Copies the log's committed pages into the file on a connection of its
  // own, without waiting for, or holding up, this one's readers and writers;
  // pages committed while it runs stay for the next one. Answers the log's
  // frames and how many of them are now in the file.
  struct Checkpointed {
    int logFrames = 0;
    int copiedFrames = 0;
  };
  base::Result<Checkpointed> checkpoint();
  // The same, soon, on the global pool: asked for when a batch of writes is
  // over. Asks made while one is waiting or running give one more run.
  void checkpointSoon();

 private:
  BandDatabase(std::string path, uint64_t generation, std::unique_ptr<SQLite::Database> db);
  base::Error failure(const std::string& what, const SQLite::Exception& e) const;
  void runCheckpoints();

  std::recursive_mutex mutex_;  // guards db_
  std::string path_;
  uint64_t generation_;
  std::unique_ptr<SQLite::Database> db_;
  // Declared after db_: finalised before the connection closes.
  std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> statements_;

  std::mutex checkpointMutex_;     // guards the three below
  bool checkpointPosted_ = false;  // a run is waiting on the pool or running
  bool checkpointRunning_ = false;
  bool checkpointAgain_ = false;  // asked for while one ran
};

// A handle that follows the signed-in user: opened on the current path on
// first use and opened anew when the path changes. One lock guards it.
class BandDatabaseHandle {
 public:
  // The handle on the current user's "data.s3db", or the error of opening it.
  base::Result<std::shared_ptr<BandDatabase>> current();
  void reset();

 private:
  std::mutex mutex_;  // guards handle_
  std::shared_ptr<BandDatabase> handle_;
};

// The handle of the band data tables, days and sections alike: one
// connection, so that one transaction can cover rows of both.
BandDatabaseHandle& bandTables();

}  // namespace banddata::detail

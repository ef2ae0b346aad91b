#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarlin::test {

// A layer under SQLite's own file system that counts, for every file it
// opens, the writes and syncs and the bytes written since the file was last
// synced: what a power cut could take. While one lives, it is the default for
// the connections opened; they keep working through it after it is gone.
class SyncSpyVfs {
 public:
  SyncSpyVfs();
  ~SyncSpyVfs();
  SyncSpyVfs(const SyncSpyVfs&) = delete;
  SyncSpyVfs& operator=(const SyncSpyVfs&) = delete;

  struct File {
    int64_t writes = 0;
    int64_t syncs = 0;
    int64_t unsyncedBytes = 0;
  };
  // The database file at `path`, and its write-ahead log.
  File main(const std::string& path) const;
  File log(const std::string& path) const;

  // What reaches the files whose full names begin with `prefix`, from now
  // on, in the order it happens: every write with its bytes, truncation,
  // sync and removal; and the marks a test sets among them.
  struct Event {
    enum class Kind { write, truncate, sync, remove, mark };
    Kind kind = Kind::write;
    std::string file;    // the full name ("" for a mark)
    int64_t offset = 0;  // write: where; truncate: the new size
    std::string bytes;   // write: what; mark: its text
  };
  void startRecording(const std::string& prefix);
  void mark(const std::string& text);
  std::vector<Event> recorded() const;
  // The syncs of files opened from now on (other connections: a checkpoint's,
  // say), asked for from any queue but `queue`, wait until `mark` is set (or
  // the spy goes): work beside the connections already open is slow to reach
  // the disk.
  void holdOtherSyncsUntil(const std::string& queue, const std::string& mark);
};

}  // namespace tarlin::test

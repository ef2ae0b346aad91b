#pragma once

#include <cstdint>
#include <string>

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
};

}  // namespace tarlin::test

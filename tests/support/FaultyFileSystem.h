#pragma once

#include <cerrno>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace tarlin::test {

// The machine's file system with chosen faults: the n-th write failing, a
// disk that fills up, a rename refused. install() puts one in place for
// Files; TempHome restores the machine's own after each test. Files it
// creates must not outlive it. Any thread.
class FaultyFileSystem : public platform::ForwardingFileSystem {
 public:
  // A new one over the machine's file system, installed for Files.
  static std::shared_ptr<FaultyFileSystem> install();

  explicit FaultyFileSystem(std::shared_ptr<platform::FileSystem> target);

  // The n-th append from now on (1: the next one) writes nothing and fails
  // with `error`.
  void failWrite(int n, int error = EIO);
  // From now on `bytes` more fit on the disk: an append beyond writes what
  // fits and fails with ENOSPC, as a full disk does.
  void setFreeSpace(size_t bytes);
  // Every rename from now on fails with `error` (0: none does).
  void failRenames(int error);

  // Appends asked for so far, and the files they went to, in order.
  int writes() const;
  std::vector<std::string> writtenPaths() const;

  base::Result<std::unique_ptr<platform::WritableFile>> createFile(const std::string& path, unsigned mode) override;
  base::Status renameFile(const std::string& from, const std::string& to) override;

 private:
  class File;
  // How much of `size` bytes to `path` may be written, and the error after it.
  struct Verdict {
    size_t allowed;
    int error;  // 0: the whole append succeeds
  };
  Verdict nextAppend(const std::string& path, size_t size);

  mutable std::mutex mutex_;  // guards everything below
  int writes_ = 0;
  int failAt_ = 0;  // the append number that fails; 0: none
  int failError_ = 0;
  bool spaceLimited_ = false;
  size_t freeSpace_ = 0;
  int renameError_ = 0;
  std::vector<std::string> paths_;
};

}  // namespace tarlin::test

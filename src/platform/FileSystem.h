#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace platform {

// A new file being written: bytes appended in order, then synced and closed.
// Destroying it without close() closes it too (nothing more is reported).
class WritableFile {
 public:
  virtual ~WritableFile();
  // Writes every byte or fails; a failure may leave a part written.
  [[nodiscard]] virtual base::Status append(std::string_view data) = 0;
  // Flushes what was written to the disk.
  [[nodiscard]] virtual base::Status sync() = 0;
  [[nodiscard]] virtual base::Status close() = 0;
};

// The operating system's file calls under the application's stores
// (preference suites, store files, the keychain file), so a test can fail one
// of them: the n-th write, a full disk, a rename. Files installs the one in
// use. Errors use Files::kErrorDomain with the errno value as code and name
// the path. Any thread.
class FileSystem {
 public:
  virtual ~FileSystem();

  // Creates `path`, which must not exist yet, with exactly `mode`.
  [[nodiscard]] virtual base::Result<std::unique_ptr<WritableFile>> createFile(const std::string& path,
                                                                               unsigned mode) = 0;
  // The whole file; a missing one fails with code ENOENT.
  [[nodiscard]] virtual base::Result<std::string> readFile(const std::string& path) = 0;
  // Puts `from` in the place of `to` in one step.
  [[nodiscard]] virtual base::Status renameFile(const std::string& from, const std::string& to) = 0;
  // A second name for `from`; fails with code EEXIST when `to` exists.
  [[nodiscard]] virtual base::Status linkFile(const std::string& from, const std::string& to) = 0;
  [[nodiscard]] virtual base::Status removeFile(const std::string& path) = 0;
  [[nodiscard]] virtual base::Status createDirectories(const std::string& path) = 0;
  // Makes the folder's entries durable (a file renamed into it).
  [[nodiscard]] virtual base::Status syncDirectory(const std::string& path) = 0;
};

// Passes every call to another file system: a test overrides one call to
// fail it.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(std::shared_ptr<FileSystem> target) : target_(std::move(target)) {}

  base::Result<std::unique_ptr<WritableFile>> createFile(const std::string& path, unsigned mode) override {
    return target_->createFile(path, mode);
  }
  base::Result<std::string> readFile(const std::string& path) override { return target_->readFile(path); }
  base::Status renameFile(const std::string& from, const std::string& to) override {
    return target_->renameFile(from, to);
  }
  base::Status linkFile(const std::string& from, const std::string& to) override { return target_->linkFile(from, to); }
  base::Status removeFile(const std::string& path) override { return target_->removeFile(path); }
  base::Status createDirectories(const std::string& path) override { return target_->createDirectories(path); }
  base::Status syncDirectory(const std::string& path) override { return target_->syncDirectory(path); }

  const std::shared_ptr<FileSystem>& target() const { return target_; }

 private:
  std::shared_ptr<FileSystem> target_;
};

// The machine's own file system.
class LocalFileSystem final : public FileSystem {
 public:
  base::Result<std::unique_ptr<WritableFile>> createFile(const std::string& path, unsigned mode) override;
  base::Result<std::string> readFile(const std::string& path) override;
  base::Status renameFile(const std::string& from, const std::string& to) override;
  base::Status linkFile(const std::string& from, const std::string& to) override;
  base::Status removeFile(const std::string& path) override;
  base::Status createDirectories(const std::string& path) override;
  base::Status syncDirectory(const std::string& path) override;
};

}  // namespace platform

#pragma once

// The application's files for fuzz targets that feed stored files: one root
// folder for the whole run, in memory-backed /dev/shm where there is one, and
// a file system that skips every sync, so an input costs no disk flush and no
// folder made or removed. Set up on first use; the root is removed at exit.
// Any thread.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/Files.h"
#include "support/FuzzCheck.h"

namespace fuzzing {

// The machine's file system with every sync left out.
class UnsyncedFileSystem final : public platform::ForwardingFileSystem {
 public:
  UnsyncedFileSystem() : ForwardingFileSystem(std::make_shared<platform::LocalFileSystem>()) {}

  base::Result<std::unique_ptr<platform::WritableFile>> createFile(const std::string& path, unsigned mode) override {
    auto file = ForwardingFileSystem::createFile(path, mode);
    if (!file.ok()) return file.error();
    return std::unique_ptr<platform::WritableFile>(std::make_unique<UnsyncedFile>(std::move(file).value()));
  }
  base::Status syncDirectory(const std::string&) override { return {}; }

 private:
  class UnsyncedFile final : public platform::WritableFile {
   public:
    explicit UnsyncedFile(std::unique_ptr<platform::WritableFile> file) : file_(std::move(file)) {}
    base::Status append(std::string_view data) override { return file_->append(data); }
    base::Status sync() override { return {}; }
    base::Status close() override { return file_->close(); }

   private:
    std::unique_ptr<platform::WritableFile> file_;
  };
};

// Makes the root "<name>-XXXXXX" and installs it and the unsynced file system,
// once; later calls answer the same root.
inline const std::string& fastRoot(const char* name) {
  // Never destroyed: the clean-up at exit still reads it.
  static const std::string* root = [name] {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / (std::string(name) + "-XXXXXX")).string();
    check(mkdtemp(pattern.data()) != nullptr);
    platform::Files::setRoot(pattern);
    platform::Files::install(std::make_shared<UnsyncedFileSystem>());
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*root, ignored);
    });
    return new std::string(pattern);
  }();
  return *root;
}

// Puts `bytes` at `path` as the store finds it, replacing what an earlier
// input left there, and forgets the copies a reader moved aside, so that
// every input starts from the same folder.
inline void putFile(const std::string& path, std::string_view bytes) {
  std::error_code ignored;
  for (int n = 1; std::filesystem::remove(path + ".corrupt-" + std::to_string(n), ignored); ++n) {
  }
  check(platform::Files::writeFileAtomically(path, bytes).ok());
}

}  // namespace fuzzing

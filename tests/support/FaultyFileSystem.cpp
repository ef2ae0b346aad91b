/*
 * Injects write, disk-full and rename errors on top of a real file system. Files made by
 * createFile are wrapped so that each append first asks nextAppend for a verdict, which says how
 * many bytes go through and which error follows. The counters and fault settings are shared by all
 * the wrapped files, under one mutex that is released before the real file is touched.
 */
#include "support/FaultyFileSystem.h"

#include <algorithm>
#include <cstring>

#include "platform/Files.h"

namespace tarlin::test {

namespace {

base::Error fault(const std::string& what, const std::string& path, int error) {
  return base::Error{platform::Files::kErrorDomain, error, what + " " + path + ": " + std::strerror(error)};
}

}  // namespace

// Writes through to the real file what the verdict allows, so a full disk
// leaves a part written, as it does on a machine.
class FaultyFileSystem::File final : public platform::WritableFile {
 public:
  File(FaultyFileSystem& owner, std::unique_ptr<WritableFile> target, std::string path)
      : owner_(owner), target_(std::move(target)), path_(std::move(path)) {}

  base::Status append(std::string_view data) override {
    Verdict verdict = owner_.nextAppend(path_, data.size());
    if (verdict.allowed > 0) {
      base::Status written = target_->append(data.substr(0, verdict.allowed));
      // An error from the real file wins over the scripted one.
      if (!written.ok()) return written;
    }
    // Reported only after the allowed part has been written, so the caller sees a failure with a
    // partial file behind it.
    if (verdict.error != 0) return fault("cannot write", path_, verdict.error);
    return {};
  }
  base::Status sync() override { return target_->sync(); }
  base::Status close() override { return target_->close(); }

 private:
  FaultyFileSystem& owner_;
  std::unique_ptr<WritableFile> target_;
  std::string path_;
};

std::shared_ptr<FaultyFileSystem> FaultyFileSystem::install() {
  auto faulty = std::make_shared<FaultyFileSystem>(std::make_shared<platform::LocalFileSystem>());
  platform::Files::install(faulty);
  return faulty;
}

FaultyFileSystem::FaultyFileSystem(std::shared_ptr<platform::FileSystem> target)
    : ForwardingFileSystem(std::move(target)) {}

void FaultyFileSystem::failWrite(int n, int error) {
  std::lock_guard lock(mutex_);
  // Counted from the appends already made: after 3 of them, n = 1 gives 4, which the next append
  // reaches. A second call replaces a failure still pending.
  failAt_ = writes_ + n;
  failError_ = error;
}

void FaultyFileSystem::setFreeSpace(size_t bytes) {
  std::lock_guard lock(mutex_);
  spaceLimited_ = true;
  freeSpace_ = bytes;
}

void FaultyFileSystem::failRenames(int error) {
  std::lock_guard lock(mutex_);
  renameError_ = error;
}

int FaultyFileSystem::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

std::vector<std::string> FaultyFileSystem::writtenPaths() const {
  std::lock_guard lock(mutex_);
  return paths_;
}

FaultyFileSystem::Verdict FaultyFileSystem::nextAppend(const std::string& path, size_t size) {
  std::lock_guard lock(mutex_);
  ++writes_;
  paths_.push_back(path);
  // Checked before the space limit, so a scripted failure uses up no free space.
  if (writes_ == failAt_) return {0, failError_};
  if (!spaceLimited_) return {size, 0};
  // With 10 bytes free, an append of 4 passes and leaves 6; one of 8 then gets 6 and ENOSPC. After
  // that an empty append still succeeds, since 0 is not less than 0.
  size_t allowed = std::min(size, freeSpace_);
  freeSpace_ -= allowed;
  return {allowed, allowed < size ? ENOSPC : 0};
}

base::Result<std::unique_ptr<platform::WritableFile>> FaultyFileSystem::createFile(const std::string& path,
                                                                                   unsigned mode) {
  auto created = ForwardingFileSystem::createFile(path, mode);
  if (!created.ok()) return created.error();
  return std::unique_ptr<platform::WritableFile>(new File(*this, std::move(created).value(), path));
}

base::Status FaultyFileSystem::renameFile(const std::string& from, const std::string& to) {
  int error = 0;
  {
    std::lock_guard lock(mutex_);
    // Copied out so that the real rename runs without the lock.
    error = renameError_;
  }
  if (error != 0) return fault("cannot rename onto", to, error);
  return ForwardingFileSystem::renameFile(from, to);
}

}  // namespace tarlin::test

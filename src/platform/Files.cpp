/*
 * Provides the application's folders under one root, and whole-file operations for its stores.
 * Reads, atomic writes and moving a file aside go through the installed FileSystem, or the local
 * one when none is installed, which turns failed POSIX calls into errors carrying errno. Making
 * the standard folders and tightening permissions call the system directly, so an installed
 * FileSystem does not see them. The root and the installed file system are process-wide state,
 * each with its own mutex.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/Console.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

struct RootState {
  std::mutex mutex;  // guards `root`
  std::string root;
};

RootState& rootState() {
  // Never deleted, so threads and static destructors still running at process exit find the mutex
  // alive.
  static auto* s = new RootState;
  return *s;
}

std::string defaultRoot() {
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  return (tmp / "tarlin-home").string();
}

// Returns the path even when creation failed; the caller then meets the error at its first use of
// the folder.
std::string ensureDirectory(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) Console::write("Files: cannot create folder " + path + ": " + ec.message());
  return path;
}

base::Error errnoError(const std::string& what, const std::string& path, int err) {
  return base::Error{Files::kErrorDomain, err, what + " " + path + ": " + std::strerror(err)};
}

// Together with the process id, keeps the temporary names of concurrent writes apart, even for the
// same target.
std::atomic<unsigned> gTempCounter{0};

struct FileSystemSlot {
  std::mutex mutex;  // guards `kept`
  // Holds every file system ever installed, because fileSystem() hands out bare references without
  // a lock: a replaced one may still be in use on another thread.
  std::vector<std::shared_ptr<FileSystem>> kept;
  std::atomic<FileSystem*> installed{nullptr};
  LocalFileSystem local;
};

FileSystemSlot& fileSystemSlot() {
  static auto* slot = new FileSystemSlot;
  return *slot;
}

class LocalWritableFile final : public WritableFile {
 public:
  LocalWritableFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~LocalWritableFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  base::Status append(std::string_view data) override {
    // write may take only part of the data: if 4 of 10 bytes go out, the next round starts at
    // offset 4 with 6 left. An interrupted call is repeated from the same offset.
    size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errnoError("cannot write", path_, errno);
      done += static_cast<size_t>(n);
    }
    return {};
  }

  base::Status sync() override {
    if (::fsync(fd_) != 0) return errnoError("cannot flush", path_, errno);
    return {};
  }

  base::Status close() override {
    int fd = fd_;
    // Cleared before the call and whatever its outcome, so the destructor cannot close the same
    // number again after another open has reused it.
    fd_ = -1;
    if (::close(fd) != 0) return errnoError("cannot close", path_, errno);
    return {};
  }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

WritableFile::~WritableFile() = default;
FileSystem::~FileSystem() = default;

base::Result<std::unique_ptr<WritableFile>> LocalFileSystem::createFile(const std::string& path, unsigned mode) {
  // O_EXCL makes creation fail with EEXIST when the name is taken; preparePrivateFile depends on
  // that code to tell an existing file from a real failure.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return errnoError("cannot create", path, errno);
  // The umask may have narrowed the mode; a private file must be exactly `mode`.
  if (::fchmod(fd, mode) != 0) {
    // Saved first, since close and unlink may overwrite errno.
    int err = errno;
    ::close(fd);
    ::unlink(path.c_str());
    return errnoError("cannot set the mode of", path, err);
  }
  return std::unique_ptr<WritableFile>(new LocalWritableFile(fd, path));
}

base::Result<std::string> LocalFileSystem::readFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errnoError("cannot open", path, errno);
  std::string out;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return errnoError("cannot read", path, err);
    }
    // Zero bytes means the end of the file, so an empty file gives an empty string and not an
    // error.
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

base::Status LocalFileSystem::renameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return errnoError("cannot rename onto", to, errno);
  return {};
}

base::Status LocalFileSystem::linkFile(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return errnoError("cannot link " + from + " as", to, errno);
  return {};
}

base::Status LocalFileSystem::removeFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return errnoError("cannot remove", path, errno);
  return {};
}

base::Status LocalFileSystem::createDirectories(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return base::Error{Files::kErrorDomain, ec.value(), "cannot create folder " + path + ": " + ec.message()};
  return {};
}

base::Status LocalFileSystem::syncDirectory(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errnoError("cannot open folder", path, errno);
  int result = ::fsync(fd);
  // Taken before close can change it; it has a meaning only when fsync failed.
  int err = errno;
  ::close(fd);
  if (result != 0) return errnoError("cannot flush folder", path, err);
  return {};
}

FileSystem& Files::fileSystem() {
  FileSystemSlot& slot = fileSystemSlot();
  // Pairs with the release store in install(), so a thread that sees the pointer also sees the
  // object fully built.
  FileSystem* installed = slot.installed.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : slot.local;
}

// Null goes back to the local file system; the former one stays in `kept`.
void Files::install(std::shared_ptr<FileSystem> fileSystem) {
  FileSystemSlot& slot = fileSystemSlot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  if (fileSystem) slot.kept.push_back(fileSystem);
  slot.installed.store(fileSystem.get(), std::memory_order_release);
}

void Files::setRoot(const std::string& path) {
  RootState& s = rootState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.root = path;
}

std::string Files::root() {
  RootState& s = rootState();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The default is worked out at the first request and then stored, so later calls agree until
  // setRoot changes it.
  if (s.root.empty()) s.root = defaultRoot();
  return s.root;
}

std::string Files::documentsDirectory() { return ensureDirectory(root() + "/Documents"); }
std::string Files::libraryDirectory() { return ensureDirectory(root() + "/Library"); }
std::string Files::cachesDirectory() { return ensureDirectory(root() + "/Library/Caches"); }
std::string Files::tmpDirectory() { return ensureDirectory(root() + "/tmp"); }
std::string Files::bundleResourceDirectory() { return TARLIN_RESOURCES_DIR; }

// Writes a temporary file and renames it over the target, so readers find either the old contents
// or the new, never a part. Any failure before the rename leaves the target as it was.
base::Status Files::writeFileAtomically(const std::string& path, std::string_view contents, unsigned mode) {
  FileSystem& files = fileSystem();
  fs::path target(path);
  // A bare file name has no parent path, but the folder sync at the end still needs one to open,
  // hence ".".
  std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
  if (target.has_parent_path()) {
    base::Status made = files.createDirectories(folder);
    if (!made.ok()) return made;
  }
  // Placed beside the target because rename cannot cross file systems. For path "a/b", process 42
  // and counter 0 it is "a/b.tmp-42-0".
  std::string temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(gTempCounter++);
  base::Result<std::unique_ptr<WritableFile>> created = files.createFile(temp, mode);
  if (!created.ok()) return created.error();
  std::unique_ptr<WritableFile> file = std::move(created).value();
  base::Status step = file->append(contents);
  // Synced before the rename: otherwise a crash could leave the target's name on contents that
  // never reached the disk.
  if (step.ok()) step = file->sync();
  if (step.ok()) step = file->close();
  if (step.ok()) step = files.renameFile(temp, path);
  if (!step.ok()) {
    // Closes the file if a failed step left it open. The result of the removal is dropped, so the
    // caller gets the error that stopped the write.
    file.reset();
    (void)files.removeFile(temp);
    return step;
  }
  // A failure here is reported although the new contents are already in place under the target's
  // name.
  return files.syncDirectory(folder);
}

// Makes an empty private file when none exists; an existing one keeps its contents and loses only
// the permissions of group and others.
base::Status Files::preparePrivateFile(const std::string& path) {
  base::Result<std::unique_ptr<WritableFile>> created = fileSystem().createFile(path, kPrivateFileMode);
  if (created.ok()) return created.value()->close();
  if (created.error().code != EEXIST) return created.error();
  // Written by an older version, or by another program: taken back for the user.
  for (const char* companion : {"", "-journal", "-wal", "-shm"}) {
    const std::string file = path + companion;
    struct stat info {};
    // Skips companions that are absent and files already closed to group and others.
    if (::stat(file.c_str(), &info) != 0 || (info.st_mode & 077) == 0) continue;
    // Keeps just the owner's bits: 0644 becomes 0600.
    if (::chmod(file.c_str(), info.st_mode & 0700) != 0) {
      return base::Error{kErrorDomain, errno, "cannot make " + file + " private: " + std::strerror(errno)};
    }
  }
  return {};
}

base::Result<std::string> Files::readFile(const std::string& path) { return fileSystem().readFile(path); }

// Gives the file a second name and then removes the first, so its contents have a name at every
// moment. Returns the new path.
base::Result<std::string> Files::moveAside(const std::string& path) {
  FileSystem& files = fileSystem();
  // A link never replaces an existing file, so an earlier damaged copy survives.
  for (int n = 1;; ++n) {
    std::string aside = path + ".corrupt-" + std::to_string(n);
    base::Status linked = files.linkFile(path, aside);
    if (!linked.ok()) {
      // The number is taken, so the next is tried: with ".corrupt-1" present, the file goes to
      // ".corrupt-2".
      if (linked.error().code == EEXIST) continue;
      return base::Error{kErrorDomain, linked.error().code,
                         "cannot move aside " + path + ": " + linked.error().message};
    }
    // If this fails, the file remains under both names, and another call would link it once more
    // under the next free number.
    base::Status removed = files.removeFile(path);
    if (!removed.ok()) {
      return base::Error{kErrorDomain, removed.error().code,
                         "cannot remove " + path + " after moving it aside: " + removed.error().message};
    }
    return aside;
  }
}

}  // namespace platform

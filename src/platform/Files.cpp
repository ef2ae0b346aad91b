#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/Console.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

struct RootState {
  std::mutex mutex;  // guards `root`
  std::string root;
};

RootState& rootState() {
  static auto* s = new RootState;
  return *s;
}

std::string defaultRoot() {
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  return (tmp / "tarlin-home").string();
}

std::string ensureDirectory(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) Console::write("Files: cannot create folder " + path + ": " + ec.message());
  return path;
}

base::Error errnoError(const std::string& what, const std::string& path, int err) {
  return base::Error{Files::kErrorDomain, err, what + " " + path + ": " + std::strerror(err)};
}

std::atomic<unsigned> gTempCounter{0};

}  // namespace

void Files::setRoot(const std::string& path) {
  RootState& s = rootState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.root = path;
}

std::string Files::root() {
  RootState& s = rootState();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.root.empty()) s.root = defaultRoot();
  return s.root;
}

std::string Files::documentsDirectory() { return ensureDirectory(root() + "/Documents"); }
std::string Files::libraryDirectory() { return ensureDirectory(root() + "/Library"); }
std::string Files::cachesDirectory() { return ensureDirectory(root() + "/Library/Caches"); }
std::string Files::tmpDirectory() { return ensureDirectory(root() + "/tmp"); }
std::string Files::bundleResourceDirectory() { return TARLIN_RESOURCES_DIR; }

base::Status Files::writeFileAtomically(const std::string& path, std::string_view contents, unsigned mode) {
  fs::path target(path);
  std::error_code ec;
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    if (ec) return base::Error{kErrorDomain, ec.value(), "cannot create folder for " + path + ": " + ec.message()};
  }
  std::string temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(gTempCounter++);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return errnoError("cannot create", temp, errno);
  // The umask may have narrowed the mode; a private file must be exactly `mode`.
  if (::fchmod(fd, mode) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return errnoError("cannot set the mode of", temp, err);
  }
  size_t done = 0;
  while (done < contents.size()) {
    ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      return errnoError("cannot write", temp, err);
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return errnoError("cannot flush", temp, err);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return errnoError("cannot rename onto", path, err);
  }
  return {};
}

base::Result<std::string> Files::readFile(const std::string& path) {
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
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

base::Result<std::string> Files::moveAside(const std::string& path) {
  // link() never replaces an existing file, so an earlier damaged copy survives.
  for (int n = 1;; ++n) {
    std::string aside = path + ".corrupt-" + std::to_string(n);
    if (::link(path.c_str(), aside.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return errnoError("cannot move aside", path, errno);
    }
    if (::unlink(path.c_str()) != 0) return errnoError("cannot remove after moving aside", path, errno);
    return aside;
  }
}

}  // namespace platform

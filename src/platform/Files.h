#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "platform/FileSystem.h"

namespace platform {

// The application's folders, all under one root chosen at start-up (the
// executable picks its home, each test a fresh temporary folder):
//   <root>/Documents, <root>/Library, <root>/Library/Caches, <root>/tmp.
// Getters create their folder on demand; a folder that cannot be created is
// reported on the console and its path returned all the same, so the failure
// shows at the first write. Paths are UTF-8 text. Callable from any thread.
//
// Reads and writes go through the installed FileSystem (the machine's own
// unless a test installed another).
class Files {
 public:
  static FileSystem& fileSystem();
  // nullptr restores the machine's own. Installed ones are kept alive, since
  // another thread may still be inside one.
  static void install(std::shared_ptr<FileSystem> fileSystem);

  // Until set, the root is "tarlin-home" in the system's temporary folder.
  static void setRoot(const std::string& path);
  static std::string root();

  static std::string documentsDirectory();
  static std::string libraryDirectory();
  static std::string cachesDirectory();
  static std::string tmpDirectory();
  // The read-only resources shipped with the application (the repository's
  // resources/ folder); never created.
  static std::string bundleResourceDirectory();

  // The mode of every file the application writes for its user: the user's
  // alone (the folders may be shared with other programs of that user).
  static constexpr unsigned kPrivateFileMode = 0600;

  // Writes `contents` to `path` so that readers see the old file or the new one,
  // never a part: a temporary file in the same folder with `mode`, synced, then
  // renamed over `path` and the folder synced. Creates the parent folders.
  // Failure policy: any failed step (a full disk, a failed write or sync)
  // removes the temporary file and answers the error, naming the path; the
  // previous file stays as it was up to the rename. A failed folder sync after
  // the rename is reported too, so the caller writes again rather than trust
  // a replacement that may not survive a crash.
  [[nodiscard]] static base::Status writeFileAtomically(const std::string& path, std::string_view contents,
                                                        unsigned mode = kPrivateFileMode);
  // Readies `path` for a store that creates its files itself (a SQLite
  // database, whose journal, WAL and shared-memory companions take its
  // mode): an empty file of kPrivateFileMode unless one is there; an
  // existing one and its companions lose any access of others. Its parent
  // folder must exist.
  [[nodiscard]] static base::Status preparePrivateFile(const std::string& path);
  // The whole file; a missing file is an error with code kErrorNotFound.
  [[nodiscard]] static base::Result<std::string> readFile(const std::string& path);
  // Renames a damaged file to "<path>.corrupt-<n>" with the first free n >= 1,
  // keeping it for inspection; returns the new path.
  [[nodiscard]] static base::Result<std::string> moveAside(const std::string& path);

  static constexpr const char* kErrorDomain = "platform.files";
  static constexpr long kErrorNotFound = 2;  // the errno value
};

}  // namespace platform

/*
 * Saves and loads per-user configuration objects as versioned JSON files. Saving collects the
 * subclass's values through encodeWithCoder under the lock and then writes the file atomically;
 * loading checks the document's shape before handing its "root" to initWithCoder. Paths are worked
 * out anew from the stored user id at each call, so the same object writes to another folder once
 * that id changes.
 */
#include "foundation/KVBaseConfigStore.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/JsonParse.h"
#include "foundation/FileHelper.h"
#include "foundation/KVLogger.h"
#include "foundation/detail/UserPaths.h"
#include "platform/Files.h"
#include "platform/Preferences.h"

namespace {

constexpr const char* kUserIdKey = "TARLIN_USERINFO_SAVE_STR";
constexpr const char* kPathError = "XXXXXXXXXXXXXX got file path error!!";
// The file: {"version": 1, "root": {<the store's keys>}}.
constexpr int kArchiveVersion = 1;

}  // namespace

KVBaseConfigStore::KVBaseConfigStore() = default;
KVBaseConfigStore::~KVBaseConfigStore() = default;

std::string KVBaseConfigStore::storeFileName() { return ""; }
std::string KVBaseConfigStore::classStoreFileName() const { return storeFileName(); }

// A refused id is treated like a missing one: both give "", and the paths are then built without a
// user part.
std::string KVBaseConfigStore::getAppUserId() {
  std::string userId = platform::Preferences::standard().stringForKey(kUserIdKey).value_or("");
  // An id that is no single path component would lead the paths elsewhere.
  return foundation::detail::isSafeUserId(userId) ? userId : "";
}

bool KVBaseConfigStore::hasUserIDDir() { return FileHelper::dirExist(getDirPath()); }

std::string KVBaseConfigStore::getDirPath() {
  return base::stringWithFormat("%@/%@", FileHelper::getContentsRootPath(),
                                base::stringWithFormat("%@/UserConfig/", getAppUserId()));
}

std::string KVBaseConfigStore::getFilePath(const std::string& fileName) {
  return base::stringWithFormat("%@/%@", FileHelper::getContentsRootPath(),
                                base::stringWithFormat("%@/UserConfig/%@", getAppUserId(), fileName));
}

bool KVBaseConfigStore::saveToFile() {
  // The folder is not created here; its absence means that nothing is encoded or written.
  if (!hasUserIDDir()) return false;
  std::string fileName = classStoreFileName();
  if (fileName.empty()) {
    KVERR(kPathError);
    return false;
  }
  base::json document;
  {
    // The lock covers only the encoding, which gives a consistent copy of the fields; the disk
    // write below runs without it, so accessors do not wait for the disk.
    std::lock_guard lock(mutex_);
    foundation::StoreCoder coder;
    encodeWithCoder(coder);
    document = {{"version", kArchiveVersion}, {"root", coder.values()}};
  }
  std::string path = getFilePath(fileName);
  base::Status written = platform::Files::writeFileAtomically(path, document.dump());
  if (!written.ok()) KVERR(base::stringWithFormat("saving %@ failed: %@", path, written.error()));
  return written.ok();
}

bool KVBaseConfigStore::destoryFile() {
  std::string path = getFilePath(classStoreFileName());
  // An empty name has to be ruled out, since the path would then be that of the UserConfig folder
  // itself.
  if (classStoreFileName().empty() || !FileHelper::fileExist(path)) {
    KVERR(kPathError);
    return true;
  }
  std::error_code ec;
  // The error_code overload reports failure without throwing. remove also answers false when the
  // file vanished after the check above.
  return std::filesystem::remove(path, ec) && !ec;
}

void KVBaseConfigStore::clear() {}

void KVBaseConfigStore::clearAndDestoryFile() {
  clear();
  // A successful save leaves a file with the cleared values; deletion is only the fallback that
  // keeps the old values from being loaded again.
  if (!saveToFile()) (void)destoryFile();
}

void KVBaseConfigStore::initWithCoder(const foundation::StoreCoder&) {}
void KVBaseConfigStore::encodeWithCoder(foundation::StoreCoder&) const {}

void KVBaseConfigStore::loadFromPath(const std::string& path) {
  base::Result<std::string> contents = platform::Files::readFile(path);
  // A missing file is the normal first start, so the object keeps its defaults. Any other read
  // error leaves the document null, which fails the check below and moves the file aside.
  if (!contents.ok() && contents.error().code == platform::Files::kErrorNotFound) return;
  base::json document;
  if (contents.ok()) document = base::parseJson(contents.value());
  // The order matters: each member is looked up only after contains has confirmed it, and the type
  // is checked before the conversion. A file with "version" 2 fails here and is moved aside, not
  // partly read.
  bool valid = document.is_object() && document.contains("version") && document["version"].is_number_integer() &&
               document["version"].get<int>() == kArchiveVersion && document.contains("root") &&
               document["root"].is_object();
  if (!valid) {
    base::Result<std::string> aside = platform::Files::moveAside(path);
    KVERR(base::stringWithFormat("store file %@ cannot be read or decoded; kept as %@, starting fresh", path,
                                 aside.ok() ? aside.value() : aside.error().toString()));
    return;
  }
  std::lock_guard lock(mutex_);
  // The object is fully constructed by now, so the virtual call reaches the subclass's override,
  // which may lock the same recursive mutex again.
  initWithCoder(foundation::StoreCoder(document["root"]));
}

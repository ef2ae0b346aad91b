#include "foundation/DamagedDatabase.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "base/Format.h"
#include "foundation/KVAppCommonInfo.h"
#include "foundation/KVLogger.h"
#include "foundation/UserDatabaseSchema.h"
#include "platform/Files.h"

namespace foundation {

namespace {

constexpr const char* kDomain = "foundation.db";

std::mutex& generationMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::string, uint64_t>& generations() {  // guarded by generationMutex()
  static std::map<std::string, uint64_t> map;
  return map;
}

}  // namespace

bool isDamagedDatabaseCode(int code) {
  const int primary = code & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

base::Status checkDatabaseFile(SQLite::Database& db, const std::string& path) {
  try {
    SQLite::Statement check(db, "PRAGMA quick_check(1)");
    if (check.executeStep() && check.getColumn(0).getString() != "ok") {
      return base::Error{kDomain, SQLITE_CORRUPT,
                         "checking " + path + ": " + check.getColumn(0).getString()};
    }
    return {};
  } catch (const SQLite::Exception& e) {
    return base::Error{kDomain, e.getErrorCode(), "checking " + path + ": " + e.what()};
  }
}

base::Result<std::string> moveDamagedDatabaseAside(const std::string& path) {
  base::Result<std::string> aside = std::string();
  {
    // One move at a time, so the companions follow their own file.
    std::lock_guard lock(generationMutex());
    aside = platform::Files::moveAside(path);
    if (!aside.ok()) return aside.error();
    std::error_code ignored;
    for (const char* companion : {"-journal", "-wal", "-shm"}) {
      if (std::filesystem::exists(path + companion, ignored)) {
        std::filesystem::rename(path + companion, aside.value() + companion, ignored);
      }
    }
    ++generations()[path];
  }
  KVERR(base::stringWithFormat("the database %@ is damaged: kept as %@, a fresh one takes its place", path,
                               aside.value()));
  if (std::filesystem::path(path).filename() == kUserDatabaseFileName) {
    // The cloud holds every day the file held: the next synchronisation
    // downloads them again.
    auto flags = KVAppCommonInfo::defaultAppCommonInfo();
    flags->updateFetchAllBandData(false);
    if (!flags->saveToFile()) KVERR("the flags store was not saved");
  }
  return aside;
}

uint64_t databaseGeneration(const std::string& path) {
  std::lock_guard lock(generationMutex());
  auto it = generations().find(path);
  return it == generations().end() ? 0 : it->second;
}

}  // namespace foundation

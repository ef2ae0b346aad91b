#include "foundation/DamagedDatabase.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "base/Format.h"
#include "foundation/KVAppCommonInfo.h"
#include "foundation/KVLogger.h"
#include "foundation/UserDatabaseSchema.h"
#include "platform/Files.h"

namespace foundation {

namespace {

constexpr const char* kDomain = "foundation.db";

// Held for every open and every move of a database file in this process
// (recursive: an open may open another file).
std::recursive_mutex& gateMutex() {
  static auto* mutex = new std::recursive_mutex;
  return *mutex;
}

std::mutex& generationMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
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
      return base::Error{kDomain, SQLITE_CORRUPT, "checking " + path + ": " + check.getColumn(0).getString()};
    }
    return {};
  } catch (const SQLite::Exception& e) {
    return base::Error{kDomain, e.getErrorCode(), "checking " + path + ": " + e.what()};
  }
}

namespace {

// With gateMutex() held: the move itself.
base::Result<std::string> moveAsideLocked(const std::string& path) {
  base::Result<std::string> aside = platform::Files::moveAside(path);
  if (!aside.ok()) return aside.error();
  std::error_code ignored;
  for (const char* companion : {"-journal", "-wal", "-shm"}) {
    if (std::filesystem::exists(path + companion, ignored)) {
      std::filesystem::rename(path + companion, aside.value() + companion, ignored);
    }
  }
  std::lock_guard generationLock(generationMutex());
  ++generations()[path];
  return aside;
}

// Outside the gate: what follows a move.
void announceMove(const std::string& path, const std::string& aside) {
  KVERR(base::stringWithFormat("the database %@ is damaged: kept as %@, a fresh one takes its place", path, aside));
  if (std::filesystem::path(path).filename() == kUserDatabaseFileName) {
    // The cloud holds every day the file held: the next synchronisation
    // downloads them again.
    auto flags = KVAppCommonInfo::defaultAppCommonInfo();
    flags->updateFetchAllBandData(false);
    if (!flags->saveToFile()) KVERR("the flags store was not saved");
  }
}

}  // namespace

base::Result<uint64_t> openDatabaseFile(const std::string& path, const std::function<base::Status()>& open) {
  std::optional<std::string> moved;
  base::Result<uint64_t> opened = uint64_t{0};
  {
    std::lock_guard lock(gateMutex());
    base::Status status = open();
    if (!status.ok() && isDamagedDatabaseCode(static_cast<int>(status.error().code))) {
      // A damaged file would fail every later statement: keep it aside, start afresh.
      base::Result<std::string> aside = moveAsideLocked(path);
      if (!aside.ok()) return aside.error();
      moved = aside.value();
      status = open();
    }
    if (status.ok()) {
      opened = databaseGeneration(path);
    } else {
      opened = status.error();
    }
  }
  if (moved) announceMove(path, *moved);
  return opened;
}

base::Result<bool> moveDamagedDatabaseAside(const std::string& path, uint64_t openedGeneration) {
  base::Result<std::string> aside = std::string();
  {
    std::lock_guard lock(gateMutex());
    // Moved since this connection opened it: the file there now is fresh.
    if (databaseGeneration(path) != openedGeneration) return false;
    aside = moveAsideLocked(path);
    if (!aside.ok()) return aside.error();
  }
  announceMove(path, aside.value());
  return true;
}

uint64_t databaseGeneration(const std::string& path) {
  std::lock_guard lock(generationMutex());
  auto it = generations().find(path);
  return it == generations().end() ? 0 : it->second;
}

}  // namespace foundation

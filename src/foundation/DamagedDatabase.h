#pragma once

#include <cstdint>
#include <string>

#include "base/Result.h"

namespace SQLite {
class Database;
}

namespace foundation {

// A database file SQLite reports as damaged ("file is not a database",
// "database disk image is malformed") fails every statement for ever. Such a
// file is moved aside, kept for inspection as damaged files are, and a fresh
// one takes its place; for the per-user database the cloud still holds what
// the file held, so the first download is asked for again to refill it.

// Whether an SQLite result code (primary or extended) says the file is damaged.
bool isDamagedDatabaseCode(int code);

// Reads the whole file's structure (PRAGMA quick_check); an error with the
// SQLite code SQLITE_CORRUPT or SQLITE_NOTADB when it is damaged, another
// error when it cannot be read. Never throws.
base::Status checkDatabaseFile(SQLite::Database& db, const std::string& path);

// Renames the file to "<path>.corrupt-<n>" (the first free n) with its
// journal, WAL and shared-memory companions beside it, logs it at ERR and
// counts a new generation of `path`. For the per-user database the
// first-download flag is cleared. Answers the new path.
base::Result<std::string> moveDamagedDatabaseAside(const std::string& path);

// How often the file at `path` was moved aside in this process: a connection
// opened at an older generation holds the damaged file and must be reopened.
uint64_t databaseGeneration(const std::string& path);

}  // namespace foundation

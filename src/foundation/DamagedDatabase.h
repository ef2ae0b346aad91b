#pragma once

#include <cstdint>
#include <functional>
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

// Opening a database file and moving it aside exclude each other in this
// process, and a connection moves only the file it opened: two connections
// that find the same damaged file make one move between them, and both go on
// with the one fresh file.
//
// Runs `open` on `path` (it opens a connection and checks the file, and
// closes its connection again when it fails) with moves of that file held
// off. When `open` reports the file damaged, the file is moved aside (see
// moveDamagedDatabaseAside) and `open` runs once more, on a fresh file.
// Answers the generation of the file the successful open holds (see
// databaseGeneration), or the error of the last attempt.
base::Result<uint64_t> openDatabaseFile(const std::string& path, const std::function<base::Status()>& open);

// A connection opened at `openedGeneration` found the file damaged in use.
// Unless another connection has moved it aside since (the path then holds a
// fresh file that must stay), renames the file to "<path>.corrupt-<n>" (the
// first free n) with its journal, WAL and shared-memory companions beside it,
// logs it at ERR and counts a new generation of `path`; for the per-user
// database the first-download flag is cleared. Answers whether it moved it.
base::Result<bool> moveDamagedDatabaseAside(const std::string& path, uint64_t openedGeneration);

// How often the file at `path` was moved aside in this process: a connection
// opened at an older generation holds the damaged file and must be reopened.
uint64_t databaseGeneration(const std::string& path);

}  // namespace foundation

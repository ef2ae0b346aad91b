#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/Result.h"

namespace SQLite {
class Database;
}

namespace foundation {

// One step of a database file's schema history. The file records the version
// of the last step it went through (PRAGMA user_version; 0 for a new file).
struct SchemaMigration {
  int version;          // ascending from 1, one step per version
  std::string summary;  // what the step does, for errors
  // Changes the schema; a library exception fails the step.
  std::function<void(SQLite::Database&)> apply;
};

inline constexpr const char* kSchemaErrorDomain = "foundation.schema";
inline constexpr long kSchemaErrorNewerFile = 1;
inline constexpr long kSchemaErrorStepFailed = 2;
inline constexpr long kSchemaErrorBadHistory = 3;

// Brings the file open on `db` to the last step's version: every step newer
// than the file's version runs, in order, each in its own transaction that
// also records its version, so a failure or a crash leaves the file at the
// last step done and the next open resumes there. Other connections on the
// file wait (the transaction takes the write lock first), so a step runs once.
// Failure policy: a failed step is rolled back and reported with its version
// and summary; a file of a newer version than the history knows is refused
// untouched, since writing it with an older schema could drop what the newer
// one keeps. `path` names the file in errors.
[[nodiscard]] base::Status migrateSchema(SQLite::Database& db, const std::vector<SchemaMigration>& history,
                                         const std::string& path);

}  // namespace foundation

/*
 * Checks that the step list is numbered without gaps, then brings the file from its recorded
 * version up to the last one, with a fresh transaction for each step. Failures, SQLite's own
 * exceptions included, come back as a Status that carries an error code and the file's path.
 * Calling it again on an up-to-date file changes nothing.
 */
#include "foundation/SchemaMigrations.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace foundation {

namespace {

base::Error schemaError(long code, const std::string& message) {
  return base::Error{kSchemaErrorDomain, code, message};
}

int versionOf(SQLite::Database& db) { return db.execAndGet("PRAGMA user_version").getInt(); }

}  // namespace

base::Status migrateSchema(SQLite::Database& db, const std::vector<SchemaMigration>& history, const std::string& path) {
  for (size_t k = 0; k < history.size(); ++k) {
    // The list's size serves below as the latest version, which holds only if each version is its
    // position plus one. Versions 1, 3 fail at k = 1, where 2 is expected.
    if (history[k].version != static_cast<int>(k) + 1) {
      return schemaError(kSchemaErrorBadHistory, "schema step " + std::to_string(k + 1) + " of " + path +
                                                     " has version " + std::to_string(history[k].version));
    }
  }
  const int latest = static_cast<int>(history.size());
  try {
    // An up-to-date file returns here without taking the write lock.
    if (versionOf(db) == latest) return {};
    for (const SchemaMigration& step : history) {
      // Immediate: the write lock is taken before the version is read, so
      // two connections cannot both run one step.
      SQLite::Transaction txn(db, SQLite::TransactionBehavior::IMMEDIATE);
      int current = versionOf(db);
      if (current > latest) {
        return schemaError(kSchemaErrorNewerFile, path + " has schema version " + std::to_string(current) +
                                                      ", newer than the " + std::to_string(latest) +
                                                      " this build knows; not opened");
      }
      // Leaving the scope without a commit rolls the transaction back. With a file at 1 and two
      // steps, the first pass skips and the second applies.
      if (current >= step.version) continue;
      try {
        // Runs inside the open transaction, so a step must not begin or commit one itself.
        step.apply(db);
        // The version is a literal the pragma cannot bind; it is our own number.
        db.exec("PRAGMA user_version = " + std::to_string(step.version));
        txn.commit();
      } catch (const SQLite::Exception& e) {
        return schemaError(kSchemaErrorStepFailed, "schema step " + std::to_string(step.version) + " (" + step.summary +
                                                       ") of " + path + " failed: " + e.what());
      }
    }
  } catch (const SQLite::Exception& e) {
    return schemaError(kSchemaErrorStepFailed, "reading the schema version of " + path + ": " + e.what());
  }
  return {};
}

}  // namespace foundation

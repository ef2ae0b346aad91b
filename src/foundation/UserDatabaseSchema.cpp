#include "foundation/UserDatabaseSchema.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace foundation {

namespace {

// Files of the first release: the mapping layer made the model tables and
// marked the file with version 1; the band data tables were made by their own
// connections, unversioned.
void modelTables(SQLite::Database&) {}

// The day records and the upload sections. A file may hold them already,
// made by the first release's connections with these same columns.
void bandDataTables(SQLite::Database& db) {
  db.exec(
      "CREATE TABLE IF NOT EXISTS \"BandData\" (\"date\" TEXT PRIMARY KEY, \"band_indices\" TEXT, "
      "\"band_data\" TEXT, \"band_summary\" TEXT, \"heartrate_data\" TEXT, \"heartrate_summary\" TEXT, "
      "\"source\" INTEGER, \"deviceid\" TEXT, \"new_start_index\" INTEGER, \"new_end_index\" INTEGER, "
      "\"state\" INTEGER, \"qqHealthState\" INTEGER, \"apple_health_unsynced\" INTEGER)");
  db.exec(
      "CREATE TABLE IF NOT EXISTS \"SectionalData\" (\"date\" TEXT, \"peripheralType\" INTEGER, "
      "\"peripheralSource\" INTEGER, \"peripheralId\" TEXT, \"data\" TEXT, \"startTime\" INTEGER, "
      "\"endTime\" INTEGER, \"uploaded\" INTEGER, \"fused\" INTEGER)");
  // Uploaded sections stay in the table; the day lookups must not scan it all.
  db.exec("CREATE INDEX IF NOT EXISTS \"SectionalData_date_uploaded\" ON \"SectionalData\" (\"date\", \"uploaded\")");
}

}  // namespace

const std::vector<SchemaMigration>& userDatabaseMigrations() {
  static const auto* history = new std::vector<SchemaMigration>{
      {1, "model tables made on first use", modelTables},
      {2, "band data tables BandData and SectionalData", bandDataTables},
  };
  return *history;
}

}  // namespace foundation

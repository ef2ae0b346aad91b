/*
 * Keeps the band's raw minute data as per-day sections in the SectionalData table and follows them
 * through upload to removal. Incoming blocks are cut at day boundaries and inserted with their
 * bytes as base64 text. Sections not yet uploaded are read back by day, either as JSON forms or
 * with their row ids, and are marked by day or by id once sent. A row is deleted only when it is
 * both uploaded and fused; the fused flag is written here only on insert. Each operation fetches
 * the shared database first and returns its error if that fails.
 */
#include "banddata/KVSectionalData.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "banddata/DaySlices.h"
#include "banddata/MinuteSample.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/detail/BandDatabase.h"
#include "base/Base64.h"
#include "base/Format.h"
#include "ble/profile/BandRawData.h"
#include "foundation/KVLogger.h"

namespace {

using banddata::detail::BandDatabase;
using banddata::detail::BandDatabaseHandle;

// The order is a contract with insertRow and readRow. Bind positions count from 1 and result
// columns from 0, so "data" is parameter 5 but column 4; moving a name here means changing both
// functions.
constexpr const char* kColumns =
    "\"date\", \"peripheralType\", \"peripheralSource\", \"peripheralId\", \"data\", \"startTime\", \"endTime\", "
    "\"uploaded\", \"fused\"";

BandDatabaseHandle& handle() { return banddata::detail::bandTables(); }

std::string insertStatement() {
  return std::string("INSERT INTO \"SectionalData\" (") + kColumns + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
}

// One statement serves a whole batch: bound, run and reset per row.
void insertRow(SQLite::Statement& st, const KVSectionalData& row) {
  // SQLite refuses new bindings on a statement that has run and not been reset. A reset keeps the
  // old values, so all nine parameters are bound again for each row.
  st.reset();
  // A missing date, device id or data is stored as empty text, which readRow turns back into a
  // missing value. An id or data that is present but empty therefore also reads back as missing.
  st.bind(1, row.date ? banddata::dayText(*row.date) : std::string());
  st.bind(2, row.peripheralType);
  st.bind(3, row.peripheralSource);
  st.bind(4, row.peripheralId.value_or(""));
  st.bind(5, row.data ? base::base64Encode(*row.data) : std::string());
  st.bind(6, row.startTime);
  st.bind(7, row.endTime);
  st.bind(8, int64_t{row.uploaded ? 1 : 0});
  st.bind(9, int64_t{row.fused ? 1 : 0});
  st.exec();
}

KVSectionalData readRow(SQLite::Statement& st) {
  auto text = [&](int column) {
    return st.getColumn(column).isNull() ? std::string() : st.getColumn(column).getString();
  };
  KVSectionalData row;
  if (std::string t = text(0); !t.empty()) {
    // A day text that doesn't parse leaves the date unset; the row is still returned.
    base::Result<base::Date> day = banddata::dayFromText(t);
    if (day.ok()) row.date = day.value();
  }
  row.peripheralType = st.getColumn(1).getInt64();
  row.peripheralSource = st.getColumn(2).getInt64();
  if (std::string t = text(3); !t.empty()) row.peripheralId = t;
  if (std::string t = text(4); !t.empty()) {
    // Undecodable text is logged and leaves the section without data, so one bad row doesn't fail
    // the whole search.
    row.data = base::base64Decode(t);
    if (!row.data) KVERR(base::stringWithFormat("section of %@ holds data that is not base64", text(0)));
  }
  row.startTime = st.getColumn(5).getInt64();
  row.endTime = st.getColumn(6).getInt64();
  row.uploaded = st.getColumn(7).getInt64() != 0;
  row.fused = st.getColumn(8).getInt64() != 0;
  return row;
}

// The where text is spliced into the SQL, so it must be fixed text: either empty or a clause with
// exactly one placeholder, which takes the day.
base::Result<std::vector<KVSectionalData>> search(const std::string& where, const std::string& day) {
  base::Result<std::shared_ptr<BandDatabase>> db = handle().current();
  if (!db.ok()) return db.error();
  using Rows = std::vector<KVSectionalData>;
  BandDatabase& database = *db.value();
  return database.run("searching SectionalData", [&](SQLite::Database&) -> base::Result<Rows> {
    BandDatabase::Prepared prepared =
        database.prepared(std::string("SELECT ") + kColumns + " FROM \"SectionalData\"" + where + " ORDER BY rowid");
    SQLite::Statement& st = *prepared;
    // Without a clause the statement has no parameter, and binding one would raise an error.
    if (!where.empty()) st.bind(1, day);
    Rows rows;
    while (st.executeStep()) rows.push_back(readRow(st));
    return rows;
  });
}

}  // namespace

// Inserts without looking for an earlier row of the same section, and the new row's id isn't
// handed back.
base::Status KVSectionalData::save() const {
  base::Result<std::shared_ptr<BandDatabase>> db = handle().current();
  if (!db.ok()) return db.error();
  return db.value()->run("saving to SectionalData", [&](SQLite::Database& conn) -> base::Status {
    SQLite::Statement insert(conn, insertStatement());
    insertRow(insert, *this);
    return {};
  });
}

base::json KVSectionalData::uploadDictionary() const {
  base::json form = {
      {"start", startTime},
      {"stop", endTime},
      {"value", data ? base::base64Encode(*data) : std::string()},
      {"source", peripheralSource},
  };
  // The key is left out rather than sent empty, whereas "value" is always present and is empty
  // when there is no data.
  if (peripheralId && !peripheralId->empty()) form["deviceid"] = *peripheralId;
  return form;
}

// Works in two phases: all blocks are sliced before the database is touched, so a block that can't
// be sliced returns its error with nothing stored, even for the blocks before it.
base::Status KVSectionalDataHandler::generateSectionalDataWithBandRawDataArray(const std::vector<BandRawData>& blocks) {
  // Read once, so every section of the call carries the id of the band that is current now.
  std::string deviceId = KVBandInfo::defaultBandInfo()->currentPeripheralDeviceID();
  std::vector<KVSectionalData> sections;
  for (const BandRawData& block : blocks) {
    // A block that is shorter than its count is only logged; slicing goes on with it.
    if (banddata::carriedMinutes(block) < block.currentLen()) {
      KVERR(base::stringWithFormat("block of %@ counts %d minutes but carries %d bytes; the whole minutes are kept",
                                   block.dateStr(), block.currentLen(),
                                   static_cast<int64_t>(block.activityData().size())));
    }
    base::Result<std::vector<banddata::DaySlice>> slices = banddata::sliceBlockByDay(block);
    if (!slices.ok()) return slices.error();
    for (const banddata::DaySlice& slice : slices.value()) {
      KVSectionalData section;
      section.date = slice.day;
      section.peripheralId = deviceId;
      section.peripheralType = KVSectionalData::kPeripheralTypeBand;
      section.peripheralSource = KVSectionalData::kPeripheralSourceBand;
      section.startTime = slice.startMinute;
      section.endTime = slice.endMinute();
      const base::Bytes& bytes = block.activityData();
      // Copies a half-open byte range: offset 30 with a count of 12 takes bytes 30 to 41.
      section.data = base::Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(slice.byteOffset),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(slice.byteOffset + slice.byteCount()));
      sections.push_back(std::move(section));
    }
  }
  // Nothing to store is a success and doesn't open the database.
  if (sections.empty()) return {};
  base::Result<std::shared_ptr<BandDatabase>> db = handle().current();
  if (!db.ok()) return db.error();
  // One transaction and one prepared statement serve the whole batch, which spares SQLite a commit
  // for each row.
  return db.value()->transaction("saving SectionalData", [&](SQLite::Database& conn) -> base::Status {
    SQLite::Statement insert(conn, insertStatement());
    for (const KVSectionalData& section : sections) insertRow(insert, section);
    return {};
  });
}

base::Result<base::json> KVSectionalDataHandler::sectionalDatasUploadedForServerWithDate(const std::string& day) {
  auto rows = search(" WHERE \"uploaded\" = 0 AND \"date\" = ?", day);
  if (!rows.ok()) return rows.error();
  // An explicit array, because a default JSON value is null; a day without pending rows gives [].
  base::json forms = base::json::array();
  for (const KVSectionalData& row : rows.value()) forms.push_back(row.uploadDictionary());
  return forms;
}

// The result runs parallel to the days: entry i belongs to days[i], a day without pending rows
// gets an empty list, and a repeated day gets its rows again. Unlike the JSON forms, each section
// carries its row id, so exactly the rows sent can be marked afterwards.
base::Result<std::vector<std::vector<KVSectionalDataHandler::PendingSection>>>
KVSectionalDataHandler::pendingSectionsForServerWithDates(const std::vector<std::string>& days) {
  base::Result<std::shared_ptr<BandDatabase>> db = handle().current();
  if (!db.ok()) return db.error();
  BandDatabase& database = *db.value();
  using Pending = std::vector<std::vector<PendingSection>>;
  return database.run("searching SectionalData", [&](SQLite::Database&) -> base::Result<Pending> {
    BandDatabase::Prepared prepared = database.prepared(
        "SELECT rowid, \"startTime\", \"endTime\", \"peripheralSource\", \"peripheralId\", \"data\" "
        "FROM \"SectionalData\" WHERE \"uploaded\" = 0 AND \"date\" = ? ORDER BY rowid");
    SQLite::Statement& st = *prepared;
    Pending all;
    all.reserve(days.size());
    for (const std::string& day : days) {
      // The statement has run to its end for the previous day and must be reset before it takes
      // the next one.
      st.reset();
      st.bind(1, day);
      std::vector<PendingSection>& pending = all.emplace_back();
      while (st.executeStep()) {
        PendingSection& section = pending.emplace_back();
        section.row = st.getColumn(0).getInt64();
        section.startTime = st.getColumn(1).getInt64();
        section.endTime = st.getColumn(2).getInt64();
        section.peripheralSource = st.getColumn(3).getInt64();
        if (!st.getColumn(4).isNull()) section.peripheralId = st.getColumn(4).getString();
        // The section stays in the list without a value, so its row can still be sent and marked.
        if (st.getColumn(5).isNull()) continue;
        section.value = st.getColumn(5).getString();
        // What save() writes is canonical: sent as stored, its bytes are
        // neither decoded nor encoded again.
        if (base::isCanonicalBase64(section.value)) continue;
        // Text that decodes but isn't canonical is encoded afresh, and undecodable text becomes an
        // empty value. Both match what uploadDictionary gives for the same row.
        std::optional<base::Bytes> bytes = base::base64Decode(section.value);
        if (!bytes) KVERR(base::stringWithFormat("section of %@ holds data that is not base64", day));
        section.value = bytes ? base::base64Encode(*bytes) : std::string();
      }
    }
    return all;
  });
}

// Marks by row id, so sections saved for the same day after the pending rows were read stay
// pending.
base::Status KVSectionalDataHandler::updateUploadedOfSectionalDataRows(const std::vector<int64_t>& rows) {
  if (rows.empty()) return {};
  base::Result<std::shared_ptr<BandDatabase>> db = handle().current();
  if (!db.ok()) return db.error();
  // A synchronisation's sections are saved one after the other, so the rows
  // of an upload come in a few runs of consecutive ids: one statement a run.
  std::vector<int64_t> sorted = rows;
  // Runs are found by comparing neighbours, so the ids must be ascending and free of duplicates.
  // For example, 9, 4, 5, 5, 6 becomes 4, 5, 6, 9 and takes two updates: 4 to 6, and 9 to 9.
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  return db.value()->transaction("marking SectionalData rows uploaded", [&](SQLite::Database& conn) -> base::Status {
    // Rows already marked are left out: SQLite would take their index
    // entries out and put them back, writing those pages again.
    SQLite::Statement st(conn,
                         "UPDATE \"SectionalData\" SET \"uploaded\" = 1 WHERE rowid BETWEEN ? AND ? "
                         "AND \"uploaded\" = 0");
    for (size_t first = 0; first < sorted.size();) {
      size_t last = first;
      while (last + 1 < sorted.size() && sorted[last] != INT64_MAX && sorted[last + 1] == sorted[last] + 1) ++last;
      st.bind(1, sorted[first]);
      // BETWEEN includes both ends, and a run has no gaps, so no id outside the list is touched.
      st.bind(2, sorted[last]);
      st.exec();
      st.reset();
      first = last + 1;
    }
    return {};
  });
}

// Marks every pending row of the day, whichever device it came from.
base::Status KVSectionalDataHandler::updateUploadedOfSectionalDatas(base::Date day) {
  base::Result<std::shared_ptr<BandDatabase>> db = handle().current();
  if (!db.ok()) return db.error();
  return db.value()->run("marking SectionalData uploaded", [&](SQLite::Database& conn) -> base::Status {
    SQLite::Statement st(conn, "UPDATE \"SectionalData\" SET \"uploaded\" = 1 WHERE \"uploaded\" = 0 AND \"date\" = ?");
    st.bind(1, banddata::dayText(day));
    st.exec();
    return {};
  });
}

base::Status KVSectionalDataHandler::deleteUploadedAndFusedData() {
  base::Result<std::shared_ptr<BandDatabase>> db = handle().current();
  if (!db.ok()) return db.error();
  return db.value()->run("deleting from SectionalData", [&](SQLite::Database& conn) -> base::Status {
    // Both flags are required: a section that is uploaded but not fused, or fused but not
    // uploaded, is still needed by the other step.
    conn.exec("DELETE FROM \"SectionalData\" WHERE \"uploaded\" = 1 AND \"fused\" = 1");
    return {};
  });
}

// Includes sections already uploaded that haven't been deleted yet.
base::Result<std::vector<KVSectionalData>> KVSectionalDataHandler::allSections() { return search("", ""); }

void KVSectionalDataHandler::resetForTesting() { handle().reset(); }

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/Bytes.h"
#include "base/Json.h"
#include "base/Result.h"
#include "foundation/SchemaMigrations.h"

// The object-relational mapping layer of the local database: one table per
// model class, one row per object, one column per property, over SQLite.
// Every value reaches SQL as a bound parameter: conditions are texts with "?"
// placeholders and their values apart, and orderings name columns that are
// checked against the table. Nothing here formats a value into a statement.
namespace foundation {

using SqlValue = std::variant<std::monostate, int64_t, double, std::string, base::Bytes>;

// A condition: `clause` with one "?" per value in `args` ("" for every row).
struct SqlWhere {
  std::string clause;
  std::vector<SqlValue> args;
};

struct SqlOrder {
  std::string column;
  bool descending = false;
};

// How a property is kept in its column: arrays and dictionaries as JSON text.
enum class ColumnType { Integer, Unsigned, Real, Bool, Text, Json, Blob };

class DbObject;

// One property of a model class. `get` answers null for an unset property;
// `set` takes null as "unset" and answers false for a value it cannot take.
struct ModelColumn {
  std::string name;
  ColumnType type = ColumnType::Text;
  std::function<base::json(const DbObject&)> get;
  std::function<bool(DbObject&, const base::json&)> set;
};

// Base of every object stored through the mapping layer. A model class T
// declares, as class-level hooks:
//   static std::string getTableName();
//   static std::string getPrimaryKey();      // "rowid" unless it names a column
//   static std::shared_ptr<ModelDatabase> getUsingDatabase();
//   static const std::vector<ModelColumn>& columns();
// and answers columns() from modelColumns().
class DbObject {
 public:
  virtual ~DbObject();

  static std::string getPrimaryKey() { return "rowid"; }
  virtual const std::vector<ModelColumn>& modelColumns() const = 0;

  // The SQLite row id of the stored row; 0 before the first save.
  int64_t rowid() const { return rowid_; }
  void setRowid(int64_t rowid) { rowid_ = rowid; }

  // The JSON mapper's question: may the key of this property be missing?
  virtual bool propertyIsOptional(const std::string& name) const;
  // Sets every property whose key the dictionary holds; a missing key of a
  // property that is not optional, or a value of the wrong kind, is an error
  // naming the key (properties set before it stay set).
  [[nodiscard]] base::Status mergeFromDictionary(const base::json& dictionary);
  // The set properties by name.
  base::json toDictionary() const;

 private:
  int64_t rowid_ = 0;
};

struct ModelTable {
  std::string name;
  std::string primaryKey;
  const std::vector<ModelColumn>* columns = nullptr;
};

// A handle on one database file. Tables are created, and columns added, on
// the first use of each table. Statements from any thread are serialised per
// file, across every handle on that file in the process.
class ModelDatabase {
 public:
  static constexpr const char* kErrorDomain = "platform.db";

  // Opens (creating the file and its folder when missing) and brings the
  // file's schema through `history` (see migrateSchema); a failed step fails
  // the open.
  [[nodiscard]] static base::Result<std::shared_ptr<ModelDatabase>> open(
      const std::string& path, const std::vector<foundation::SchemaMigration>& history = {});
  ~ModelDatabase();
  ModelDatabase(const ModelDatabase&) = delete;
  ModelDatabase& operator=(const ModelDatabase&) = delete;

  const std::string& path() const;
  // The generation of the file the connection opened (databaseGeneration).
  uint64_t generation() const;

  [[nodiscard]] base::Result<std::vector<std::unique_ptr<DbObject>>> search(
      const ModelTable& table, const SqlWhere& where, const std::vector<SqlOrder>& orderBy, int64_t offset,
      int64_t count, const std::function<std::unique_ptr<DbObject>()>& make);
  // Inserts, or replaces the row with the same primary key.
  [[nodiscard]] base::Status insertOrUpdate(const ModelTable& table, DbObject& object);
  [[nodiscard]] base::Status deleteObject(const ModelTable& table, const DbObject& object);
  // Saves the objects as insertOrUpdate does, all in one transaction, after
  // deleting every row of the table when `emptyFirst`: the table ends as all
  // of it or as it was. Row ids set on the objects stay set after a failure.
  [[nodiscard]] base::Status saveObjects(const ModelTable& table, const std::vector<DbObject*>& objects,
                                         bool emptyFirst);
  [[nodiscard]] base::Status deleteWhere(const ModelTable& table, const SqlWhere& where);
  [[nodiscard]] base::Result<int64_t> rowCount(const ModelTable& table, const SqlWhere& where);
  // Empties a table known only by name; a table that does not exist is fine.
  [[nodiscard]] base::Status deleteAllRows(const std::string& tableName);
  bool tableExists(const std::string& tableName);

 private:
  struct Impl;
  explicit ModelDatabase(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The mapping layer's operations for model class T (see DbObject).
template <typename T>
class ModelStore {
 public:
  static ModelTable table() { return ModelTable{T::getTableName(), T::getPrimaryKey(), &T::columns()}; }

  // Rows matching `where`, in `orderBy` order; count -1 for all.
  static base::Result<std::vector<T>> searchWithWhere(const SqlWhere& where = {},
                                                      const std::vector<SqlOrder>& orderBy = {}, int64_t offset = 0,
                                                      int64_t count = -1) {
    auto db = T::getUsingDatabase();
    if (!db) return noDatabase();
    auto rows = db->search(table(), where, orderBy, offset, count, [] { return std::make_unique<T>(); });
    if (!rows.ok()) return rows.error();
    std::vector<T> out;
    out.reserve(rows.value().size());
    for (auto& row : rows.value()) out.push_back(std::move(static_cast<T&>(*row)));
    return out;
  }
  static base::Result<std::optional<T>> searchSingleWithWhere(const SqlWhere& where = {},
                                                              const std::vector<SqlOrder>& orderBy = {}) {
    auto rows = searchWithWhere(where, orderBy, 0, 1);
    if (!rows.ok()) return rows.error();
    if (rows.value().empty()) return std::optional<T>();
    return std::optional<T>(std::move(rows.value().front()));
  }
  static base::Status saveToDB(T& object) {
    auto db = T::getUsingDatabase();
    if (!db) return noDatabase();
    return db->insertOrUpdate(table(), object);
  }
  // The table's rows become exactly `objects` (emptyFirst), or gain them;
  // in one transaction either way.
  static base::Status saveAllToDB(std::vector<T>& objects, bool emptyFirst) {
    auto db = T::getUsingDatabase();
    if (!db) return noDatabase();
    std::vector<DbObject*> pointers;
    pointers.reserve(objects.size());
    for (T& object : objects) pointers.push_back(&object);
    return db->saveObjects(table(), pointers, emptyFirst);
  }
  static base::Status deleteToDB(const T& object) {
    auto db = T::getUsingDatabase();
    if (!db) return noDatabase();
    return db->deleteObject(table(), object);
  }
  static base::Status deleteWithWhere(const SqlWhere& where) {
    auto db = T::getUsingDatabase();
    if (!db) return noDatabase();
    return db->deleteWhere(table(), where);
  }
  static base::Result<int64_t> rowCountWithWhere(const SqlWhere& where = {}) {
    auto db = T::getUsingDatabase();
    if (!db) return noDatabase();
    return db->rowCount(table(), where);
  }

 private:
  static base::Error noDatabase() {
    return base::Error{ModelDatabase::kErrorDomain, 1, "no database is open for table " + T::getTableName()};
  }
};

}  // namespace foundation

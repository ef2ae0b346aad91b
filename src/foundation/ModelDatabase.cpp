/*
 * Keeps model objects as rows of SQLite tables, using the column descriptions each table brings
 * along. On saving, a member travels through its getter as JSON, is checked against the column
 * type and is bound as an SQL value; searching runs the same path backwards into fresh objects.
 * The operations on an open database run through guarded(), which holds the lock shared by all
 * handles on the file and turns SQLite exceptions into errors. Methods that receive a table
 * description prepare the table there before they use it, creating it or adding columns as needed.
 */
#include "foundation/ModelDatabase.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "base/JsonParse.h"
#include "foundation/DamagedDatabase.h"
#include "platform/Files.h"

namespace foundation {

namespace {

// Code 2 marks a table, column or condition that cannot be used, code 3 a value or model that does
// not map; errors raised by SQLite keep SQLite's own code.
base::Error dbError(long code, const std::string& message) {
  return base::Error{ModelDatabase::kErrorDomain, code, message};
}

// Table and column names become part of the SQL text, where they cannot be bound as values, so
// only letters, digits and underscores pass, with no digit in front. The casts matter because the
// character tests are undefined for negative char values.
bool isIdentifier(const std::string& name) {
  if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
  for (char c : name) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  return true;
}

// Does not escape quotes inside the name, so it depends on names that have passed isIdentifier().
std::string quoted(const std::string& identifier) { return "\"" + identifier + "\""; }

const char* sqlType(ColumnType type) {
  switch (type) {
    case ColumnType::Integer:
    case ColumnType::Unsigned:
    case ColumnType::Bool:
      return "INTEGER";
    case ColumnType::Real:
      return "REAL";
    case ColumnType::Text:
    case ColumnType::Json:
      return "TEXT";
    case ColumnType::Blob:
      return "BLOB";
  }
  // Reached only by a value outside the enumeration, since the switch covers the named types.
  return "TEXT";
}

// Placeholders outside quoted text, so a clause and its values cannot drift apart.
size_t countPlaceholders(const std::string& clause) {
  size_t n = 0;
  char quote = 0;
  for (char c : clause) {
    if (quote != 0) {
      // Only the character that opened the quote closes it. In name = '?' AND age > ? one
      // placeholder is counted. A doubled quote closes and reopens at once, so the state after it
      // is still right.
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '?') {
      ++n;
    }
  }
  return n;
}

base::Status checkWhere(const SqlWhere& where) {
  // Refuses a semicolon anywhere in the condition, even inside quoted text; such text has to be
  // passed as a bound value.
  if (where.clause.find(';') != std::string::npos)
    return dbError(2, "a condition holds one expression: " + where.clause);
  // An empty condition with no values passes and later means no WHERE at all.
  size_t placeholders = countPlaceholders(where.clause);
  if (placeholders != where.args.size()) {
    return dbError(2, "condition \"" + where.clause + "\" has " + std::to_string(placeholders) + " placeholders for " +
                          std::to_string(where.args.size()) + " values");
  }
  return {};
}

// Indexes start at 1, as SQLite counts parameters. The unset alternative is bound as NULL.
void bindValue(SQLite::Statement& st, int index, const SqlValue& value) {
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          st.bind(index);
        } else if constexpr (std::is_same_v<V, base::Bytes>) {
          st.bind(index, v.data(), static_cast<int>(v.size()));
        } else {
          st.bind(index, v);
        }
      },
      value);
}

// A property's value as its column keeps it; nothing when it has the wrong kind.
std::optional<SqlValue> columnValue(const ModelColumn& column, const base::json& value) {
  // NULL is accepted for every column type; whether a key may be unset is decided by
  // insertOrUpdate() and deleteObject().
  if (value.is_null()) return SqlValue{};
  switch (column.type) {
    case ColumnType::Integer:
      if (value.is_number_integer()) return SqlValue{value.get<int64_t>()};
      break;
    case ColumnType::Unsigned:
      // Kept as the same 64 bits; read back through Unsigned.
      if (value.is_number_unsigned()) return SqlValue{static_cast<int64_t>(value.get<uint64_t>())};
      // A number held as signed is fine as long as it is not negative: 7 is stored, -1 does not
      // fit.
      if (value.is_number_integer() && value.get<int64_t>() >= 0) return SqlValue{value.get<int64_t>()};
      break;
    case ColumnType::Real:
      if (value.is_number()) return SqlValue{value.get<double>()};
      break;
    case ColumnType::Bool:
      if (value.is_boolean()) return SqlValue{int64_t{value.get<bool>() ? 1 : 0}};
      break;
    case ColumnType::Text:
      if (value.is_string()) return SqlValue{value.get<std::string>()};
      break;
    case ColumnType::Json:
      // With the replace handler, invalid UTF-8 turns into replacement characters; the default
      // handler would throw, and guarded() does not catch that exception.
      return SqlValue{value.dump(-1, ' ', false, base::json::error_handler_t::replace)};
    case ColumnType::Blob:
      if (value.is_binary()) return SqlValue{base::Bytes(value.get_binary().begin(), value.get_binary().end())};
      break;
  }
  return std::nullopt;
}

// The declared column type picks the reader, not the type SQLite stored, so the JSON matches what
// the column's setter expects.
base::json readColumn(const ModelColumn& column, const SQLite::Column& c) {
  if (c.isNull()) return nullptr;
  switch (column.type) {
    case ColumnType::Integer:
      return c.getInt64();
    case ColumnType::Unsigned:
      // Undoes the cast made in columnValue(): 2^64-1 is stored as -1 and comes back as 2^64-1.
      // Within SQL such values still compare and sort as negative.
      return static_cast<uint64_t>(c.getInt64());
    case ColumnType::Real:
      return c.getDouble();
    case ColumnType::Bool:
      return c.getInt64() != 0;
    case ColumnType::Text:
      return c.getString();
    case ColumnType::Json: {
      base::json parsed = base::parseJson(c.getString());
      // Text that does not parse reads as null, so a broken value does not stop the rest of the
      // row from loading.
      return parsed.is_discarded() ? base::json(nullptr) : parsed;
    }
    case ColumnType::Blob: {
      const auto* bytes = static_cast<const uint8_t*>(c.getBlob());
      return base::json::binary(std::vector<uint8_t>(bytes, bytes + c.getBytes()));
    }
  }
  return nullptr;
}

// One lock per file: every handle on it in this process takes the same one.
std::shared_ptr<std::recursive_mutex> lockForFile(const std::string& path) {
  // Both statics are allocated once and never freed, so a handle opened while the process shuts
  // down still finds them.
  static auto* registryMutex = new std::mutex;
  static auto* registry = new std::map<std::string, std::weak_ptr<std::recursive_mutex>>;
  std::lock_guard lock(*registryMutex);
  // Different spellings of one path, relative or through a link, must give the same key, or two
  // handles would take different locks. The weak form also accepts a file that does not exist yet.
  std::string key = std::filesystem::weakly_canonical(path).string();
  // The registry holds only a weak reference: the mutex lives as long as a handle owns it, and an
  // expired entry is refilled on the next open.
  auto& slot = (*registry)[key];
  auto existing = slot.lock();
  if (existing) return existing;
  auto fresh = std::make_shared<std::recursive_mutex>();
  slot = fresh;
  return fresh;
}

}  // namespace

DbObject::~DbObject() = default;

// Keys are required unless a model overrides this for the ones that may be absent.
bool DbObject::propertyIsOptional(const std::string&) const { return false; }

// Applies the columns in order and stops at the first problem. Columns set before that keep their
// new values, so an object whose merge failed may be partly updated. Keys that match no column are
// ignored.
base::Status DbObject::mergeFromDictionary(const base::json& dictionary) {
  if (!dictionary.is_object()) return dbError(3, "a model is mapped from a dictionary, not " + dictionary.dump());
  for (const ModelColumn& column : modelColumns()) {
    auto it = dictionary.find(column.name);
    if (it == dictionary.end()) {
      if (!propertyIsOptional(column.name)) return dbError(3, "key \"" + column.name + "\" is missing");
      // An absent optional key leaves the member as it is, unlike a null that is present, which
      // goes to the setter.
      continue;
    }
    if (!column.set(*this, *it)) {
      return dbError(3, "key \"" + column.name + "\" has a value of the wrong kind: " + it->dump());
    }
  }
  return {};
}

base::json DbObject::toDictionary() const {
  base::json out = base::json::object();
  for (const ModelColumn& column : modelColumns()) {
    base::json value = column.get(*this);
    // Unset members are left out instead of written as null, so mergeFromDictionary() accepts the
    // result only where those keys are optional.
    if (!value.is_null()) out[column.name] = std::move(value);
  }
  return out;
}

struct ModelDatabase::Impl {
  std::string path;
  uint64_t generation = 0;                         // of the file the connection opened
  std::shared_ptr<std::recursive_mutex> fileLock;  // guards db and prepared
  std::unique_ptr<SQLite::Database> db;
  std::set<std::string> prepared;  // tables checked against their columns

  base::Status prepareTable(const ModelTable& table);
  template <typename F>
  auto guarded(const std::string& what, F body) -> decltype(body());
};

// Runs the body under the file lock and reports a SQLite exception as an error naming the action
// and the path. The body's result type must therefore be constructible from base::Error. Other
// exception types pass through to the caller.
template <typename F>
auto ModelDatabase::Impl::guarded(const std::string& what, F body) -> decltype(body()) {
  // Declared outside the try block, so the lock is still held in the handler while a damaged file
  // is moved aside.
  std::lock_guard lock(*fileLock);
  try {
    return body();
  } catch (const SQLite::Exception& e) {
    // Found damaged while in use: the next open starts on a fresh file.
    if (isDamagedDatabaseCode(e.getErrorCode())) (void)moveDamagedDatabaseAside(path, generation);
    return dbError(e.getErrorCode(), what + " in " + path + ": " + e.what());
  }
}

// Brings the table in line with its description before first use; the caller holds the file lock.
// Missing tables are created and missing columns added, but existing columns are neither dropped
// nor retyped.
base::Status ModelDatabase::Impl::prepareTable(const ModelTable& table) {
  // Remembered by name for the life of this handle, so later calls cost one lookup and a table's
  // columns must not change in between.
  if (prepared.count(table.name) != 0) return {};
  if (!isIdentifier(table.name)) return dbError(2, "table name \"" + table.name + "\" is not an identifier");
  // With "rowid" as key, SQLite's built-in row id identifies rows and no column is marked PRIMARY
  // KEY.
  bool rowidKey = table.primaryKey == "rowid";
  bool keyFound = rowidKey;
  std::string columns;
  for (const ModelColumn& c : *table.columns) {
    if (!isIdentifier(c.name))
      return dbError(2, "column \"" + c.name + "\" of " + table.name + " is not an identifier");
    if (!columns.empty()) columns += ", ";
    columns += quoted(c.name) + " " + sqlType(c.type);
    if (c.name == table.primaryKey) {
      columns += " PRIMARY KEY";
      keyFound = true;
    }
  }
  if (!keyFound) return dbError(2, "primary key \"" + table.primaryKey + "\" is no column of " + table.name);
  if (columns.empty()) return dbError(2, "table " + table.name + " has no columns");
  db->exec("CREATE TABLE IF NOT EXISTS " + quoted(table.name) + " (" + columns + ")");

  // Columns of newer versions of the class join an older table.
  std::set<std::string> existing;
  SQLite::Statement info(*db, "SELECT name FROM pragma_table_info(?)");
  info.bind(1, table.name);
  while (info.executeStep()) existing.insert(info.getColumn(0).getString());
  for (const ModelColumn& c : *table.columns) {
    if (existing.count(c.name) == 0) {
      // The new column has no default, so rows already stored hold NULL there and load with the
      // member unset.
      db->exec("ALTER TABLE " + quoted(table.name) + " ADD COLUMN " + quoted(c.name) + " " + sqlType(c.type));
    }
  }
  // Recorded last: after an error or exception above, the next call tries the whole preparation
  // again.
  prepared.insert(table.name);
  return {};
}

ModelDatabase::ModelDatabase(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ModelDatabase::~ModelDatabase() = default;

// Opens or creates the file, checks it and brings its schema up to date before a handle exists, so
// a caller gets either a usable database or an error.
base::Result<std::shared_ptr<ModelDatabase>> ModelDatabase::open(
    const std::string& path, const std::vector<foundation::SchemaMigration>& history) {
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // The error code is not examined; a directory that could not be made shows up when the database
  // is opened.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->fileLock = lockForFile(path);
  // Held until open() returns, so other handles in this process cannot use the file during the
  // check and the migration.
  std::lock_guard lock(*impl->fileLock);
  base::Result<uint64_t> opened = openDatabaseFile(path, [&]() -> base::Status {
    try {
      // Other connections to the same file (the band-data tables keep their own
      // for transactions) may hold it briefly: wait for them rather than fail.
      constexpr int kBusyTimeoutMs = 10000;
      // The user's alone, journal included; a failure here shows in the open below.
      (void)platform::Files::preparePrivateFile(path);
      impl->db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, kBusyTimeoutMs);
    } catch (const SQLite::Exception& e) {
      return dbError(e.getErrorCode(), "opening " + path + ": " + e.what());
    }
    base::Status checked = checkDatabaseFile(*impl->db, path);
    if (checked.ok()) checked = foundation::migrateSchema(*impl->db, history, path);
    // Drops the connection before the error goes back, so no handle to a refused file stays open.
    if (!checked.ok()) impl->db.reset();
    return checked;
  });
  if (!opened.ok()) return opened.error();
  // Remembered so that guarded() can say which generation of the file it found damaged.
  impl->generation = opened.value();
  return std::shared_ptr<ModelDatabase>(new ModelDatabase(std::move(impl)));
}

const std::string& ModelDatabase::path() const { return impl_->path; }

uint64_t ModelDatabase::generation() const { return impl_->generation; }

// Returns the matching rows as new objects from make(), which must return a non-null object of the
// class the columns describe. A negative count means no limit, a negative offset starts at the
// first row.
base::Result<std::vector<std::unique_ptr<DbObject>>> ModelDatabase::search(
    const ModelTable& table, const SqlWhere& where, const std::vector<SqlOrder>& orderBy, int64_t offset, int64_t count,
    const std::function<std::unique_ptr<DbObject>()>& make) {
  using Rows = std::vector<std::unique_ptr<DbObject>>;
  base::Status checked = checkWhere(where);
  if (!checked.ok()) return checked.error();
  return impl_->guarded("searching " + table.name, [&]() -> base::Result<Rows> {
    base::Status ready = impl_->prepareTable(table);
    if (!ready.ok()) return ready.error();
    // The row id is selected first, so it is result column 0 and the model's columns follow from 1
    // in description order.
    std::string sql = "SELECT rowid";
    for (const ModelColumn& c : *table.columns) sql += ", " + quoted(c.name);
    sql += " FROM " + quoted(table.name);
    if (!where.clause.empty()) sql += " WHERE " + where.clause;
    for (size_t k = 0; k < orderBy.size(); ++k) {
      const std::string& name = orderBy[k].column;
      // Sort names go into the SQL text, so only the table's own columns and "rowid" are let
      // through.
      bool known = name == "rowid";
      for (const ModelColumn& c : *table.columns) known = known || c.name == name;
      if (!known) return dbError(2, "cannot order " + table.name + " by \"" + name + "\": no such column");
      sql += (k == 0 ? " ORDER BY " : ", ") + quoted(name) + (orderBy[k].descending ? " DESC" : " ASC");
    }
    sql += " LIMIT ? OFFSET ?";
    SQLite::Statement st(*impl_->db, sql);
    int index = 1;
    for (const SqlValue& arg : where.args) bindValue(st, index++, arg);
    // The values are bound in the order of their marks: with two condition values at 1 and 2, the
    // limit is 3 and the offset 4. SQLite reads LIMIT -1 as unlimited, which allows an OFFSET
    // without a real limit.
    st.bind(index++, count < 0 ? int64_t{-1} : count);
    st.bind(index, offset < 0 ? int64_t{0} : offset);
    Rows rows;
    while (st.executeStep()) {
      std::unique_ptr<DbObject> object = make();
      object->setRowid(st.getColumn(0).getInt64());
      int col = 1;
      // The setter's result is dropped on purpose of loading the row anyway: a value that does not
      // convert does not fail the search.
      for (const ModelColumn& c : *table.columns) (void)c.set(*object, readColumn(c, st.getColumn(col++)));
      rows.push_back(std::move(object));
    }
    return rows;
  });
}

// Saves one object and sets its row id when a new one was given. Members are converted before the
// lock is taken, so a value that does not fit its column leaves the table untouched.
base::Status ModelDatabase::insertOrUpdate(const ModelTable& table, DbObject& object) {
  std::vector<SqlValue> values;
  for (const ModelColumn& c : *table.columns) {
    std::optional<SqlValue> v = columnValue(c, c.get(object));
    if (!v) return dbError(3, "property " + c.name + " of " + table.name + " does not fit its column");
    values.push_back(std::move(*v));
  }
  return impl_->guarded("saving to " + table.name, [&]() -> base::Status {
    base::Status ready = impl_->prepareTable(table);
    if (!ready.ok()) return ready;
    SQLite::Database& db = *impl_->db;
    std::string names;
    std::string marks;
    for (const ModelColumn& c : *table.columns) {
      names += (names.empty() ? "" : ", ") + quoted(c.name);
      marks += marks.empty() ? "?" : ", ?";
    }
    if (table.primaryKey == "rowid") {
      // A row id above 0 means the object was loaded or saved before, so its row is updated in
      // place.
      if (object.rowid() > 0) {
        std::string sets;
        for (const ModelColumn& c : *table.columns) sets += (sets.empty() ? "" : ", ") + quoted(c.name) + " = ?";
        SQLite::Statement update(db, "UPDATE " + quoted(table.name) + " SET " + sets + " WHERE rowid = ?");
        int index = 1;
        for (const SqlValue& v : values) bindValue(update, index++, v);
        update.bind(index, object.rowid());
        // exec() returns the number of changed rows; 0 means that no row has this id.
        if (update.exec() > 0) return {};
        // The row is gone: store it again under its own row id.
        SQLite::Statement insert(
            db, "INSERT INTO " + quoted(table.name) + " (rowid, " + names + ") VALUES (?, " + marks + ")");
        insert.bind(1, object.rowid());
        // Mark 1 is the row id, so the column values start at 2.
        index = 2;
        for (const SqlValue& v : values) bindValue(insert, index++, v);
        insert.exec();
        return {};
      }
      SQLite::Statement insert(db, "INSERT INTO " + quoted(table.name) + " (" + names + ") VALUES (" + marks + ")");
      int index = 1;
      for (const SqlValue& v : values) bindValue(insert, index++, v);
      insert.exec();
      // Without this, saving the same object again would insert a second row.
      object.setRowid(db.getLastInsertRowid());
      return {};
    }
    // SQLite lets NULL into most primary key columns and treats each NULL as distinct, so without
    // this test every save of such an object would add another row.
    for (size_t k = 0; k < table.columns->size(); ++k) {
      if ((*table.columns)[k].name == table.primaryKey && std::holds_alternative<std::monostate>(values[k])) {
        return dbError(3, "primary key " + table.primaryKey + " of " + table.name + " is unset");
      }
    }
    // On an equal key SQLite deletes the old row and inserts a new one, which can change the row
    // id; the object takes the new id below.
    SQLite::Statement replace(
        db, "INSERT OR REPLACE INTO " + quoted(table.name) + " (" + names + ") VALUES (" + marks + ")");
    int index = 1;
    for (const SqlValue& v : values) bindValue(replace, index++, v);
    replace.exec();
    object.setRowid(db.getLastInsertRowid());
    return {};
  });
}

// Saves the whole list or nothing, optionally replacing the table's content. The pointers must not
// be null. With emptyFirst and an empty list the table ends up empty.
base::Status ModelDatabase::saveObjects(const ModelTable& table, const std::vector<DbObject*>& objects,
                                        bool emptyFirst) {
  return impl_->guarded("refilling " + table.name, [&]() -> base::Status {
    // Comes before the transaction: inside it, a rollback would undo a CREATE TABLE while the
    // table stayed listed as prepared.
    base::Status ready = impl_->prepareTable(table);
    if (!ready.ok()) return ready;
    // The file lock is recursive: each save below takes it again. Leaving
    // without commit() rolls everything back.
    SQLite::Transaction transaction(*impl_->db);
    // Objects that already have a row id survive this: in a rowid-keyed table their update finds
    // no row, and they are inserted again under the same id.
    if (emptyFirst) impl_->db->exec("DELETE FROM " + quoted(table.name));
    for (DbObject* object : objects) {
      base::Status saved = insertOrUpdate(table, *object);
      // Returning here restores the rows, including those emptied above, but row ids already set
      // on earlier objects stay set.
      if (!saved.ok()) return saved;
    }
    transaction.commit();
    return {};
  });
}

// Finds the row by the table's key alone, so other members may differ from what is stored. A row
// that is already gone counts as success.
base::Status ModelDatabase::deleteObject(const ModelTable& table, const DbObject& object) {
  if (table.primaryKey == "rowid") return deleteWhere(table, SqlWhere{"rowid = ?", {object.rowid()}});
  for (const ModelColumn& c : *table.columns) {
    if (c.name != table.primaryKey) continue;
    std::optional<SqlValue> key = columnValue(c, c.get(object));
    // A comparison with NULL matches no row in SQL, so an unset key is reported instead of
    // silently deleting nothing.
    if (!key || std::holds_alternative<std::monostate>(*key)) {
      return dbError(3, "primary key " + table.primaryKey + " of " + table.name + " is unset");
    }
    return deleteWhere(table, SqlWhere{quoted(c.name) + " = ?", {*key}});
  }
  return dbError(2, "primary key \"" + table.primaryKey + "\" is no column of " + table.name);
}

// An empty condition deletes every row of the table.
base::Status ModelDatabase::deleteWhere(const ModelTable& table, const SqlWhere& where) {
  base::Status checked = checkWhere(where);
  if (!checked.ok()) return checked;
  return impl_->guarded("deleting from " + table.name, [&]() -> base::Status {
    base::Status ready = impl_->prepareTable(table);
    if (!ready.ok()) return ready;
    std::string sql = "DELETE FROM " + quoted(table.name);
    if (!where.clause.empty()) sql += " WHERE " + where.clause;
    SQLite::Statement st(*impl_->db, sql);
    int index = 1;
    for (const SqlValue& arg : where.args) bindValue(st, index++, arg);
    st.exec();
    return {};
  });
}

// Counts the whole table when the condition is empty. A table that does not exist yet is created
// first and counts 0.
base::Result<int64_t> ModelDatabase::rowCount(const ModelTable& table, const SqlWhere& where) {
  base::Status checked = checkWhere(where);
  if (!checked.ok()) return checked.error();
  return impl_->guarded("counting " + table.name, [&]() -> base::Result<int64_t> {
    base::Status ready = impl_->prepareTable(table);
    if (!ready.ok()) return ready.error();
    std::string sql = "SELECT count(*) FROM " + quoted(table.name);
    if (!where.clause.empty()) sql += " WHERE " + where.clause;
    SQLite::Statement st(*impl_->db, sql);
    int index = 1;
    for (const SqlValue& arg : where.args) bindValue(st, index++, arg);
    // count(*) yields exactly one row even for an empty table, so the step's result needs no test.
    st.executeStep();
    return st.getColumn(0).getInt64();
  });
}

base::Status ModelDatabase::deleteAllRows(const std::string& tableName) {
  // Only a name arrives here and prepareTable() is not run, so the name is checked before it
  // enters the SQL text.
  if (!isIdentifier(tableName)) return dbError(2, "table name \"" + tableName + "\" is not an identifier");
  return impl_->guarded("emptying " + tableName, [&]() -> base::Status {
    // A missing table is already empty: this reports success and does not create it.
    if (!impl_->db->tableExists(tableName)) return {};
    impl_->db->exec("DELETE FROM " + quoted(tableName));
    return {};
  });
}

bool ModelDatabase::tableExists(const std::string& tableName) {
  base::Result<bool> exists = impl_->guarded("looking up " + tableName,
                                             [&]() -> base::Result<bool> { return impl_->db->tableExists(tableName); });
  // A failed lookup also reads as false, so false does not prove that the table is absent.
  return exists.ok() && exists.value();
}

}  // namespace foundation

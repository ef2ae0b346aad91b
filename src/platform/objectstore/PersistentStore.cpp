#include "platform/objectstore/PersistentStore.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "platform/Files.h"

namespace platform::objectstore {

namespace {

constexpr const char* kDomain = "ObjectStore";
constexpr const char* kKeyColumn = "Z_PK";

std::string quoteName(const std::string& name) { return "\"" + name + "\""; }

const char* columnType(AttributeKind kind) {
  switch (kind) {
    case AttributeKind::Integer:
      return "INTEGER";
    case AttributeKind::Double:
      return "REAL";
    case AttributeKind::String:
      return "TEXT";
  }
  return "";
}

void bindValue(SQLite::Statement& statement, int index, const Value& value) {
  if (const auto* i = std::get_if<int64_t>(&value))
    statement.bind(index, *i);
  else if (const auto* d = std::get_if<double>(&value))
    statement.bind(index, *d);
  else if (const auto* s = std::get_if<std::string>(&value))
    statement.bind(index, *s);
  else
    statement.bind(index);
}

Value readColumn(const SQLite::Column& column) {
  switch (column.getType()) {
    case SQLITE_INTEGER:
      return column.getInt64();
    case SQLITE_FLOAT:
      return column.getDouble();
    case SQLITE_TEXT:
      return column.getString();
    default:
      return Value{};
  }
}

// The statement text of a change: its entity, kind and the names of its values.
std::string sqlOf(const StoreChange& change) {
  const std::string table = quoteName(change.id.entity);
  switch (change.kind) {
    case StoreChange::Kind::Insert: {
      std::string sql = "INSERT INTO " + table + " (" + kKeyColumn;
      std::string marks = "?";
      for (const auto& [name, value] : change.values) {
        sql += ", " + quoteName(name);
        marks += ", ?";
      }
      return sql + ") VALUES (" + marks + ")";
    }
    case StoreChange::Kind::Update: {
      std::string sql = "UPDATE " + table + " SET ";
      bool first = true;
      for (const auto& [name, value] : change.values) {
        sql += (first ? "" : ", ") + quoteName(name) + " = ?";
        first = false;
      }
      return sql + " WHERE " + kKeyColumn + " = ?";
    }
    case StoreChange::Kind::Delete:
      return "DELETE FROM " + table + " WHERE " + kKeyColumn + " = ?";
  }
  return "";
}

// Whether two changes take the same statement.
bool sameShape(const StoreChange& a, const StoreChange& b) {
  if (a.kind != b.kind || a.id.entity != b.id.entity) return false;
  if (a.kind == StoreChange::Kind::Delete) return true;
  if (a.values.size() != b.values.size()) return false;
  return std::equal(a.values.begin(), a.values.end(), b.values.begin(),
                    [](const auto& x, const auto& y) { return x.first == y.first; });
}

// " WHERE ..." of the fetch's predicate and keys (none without either), its
// values added to `bound`.
std::string whereClause(const StoreFetch& request, std::vector<Value>& bound) {
  std::string where;
  if (request.predicate) request.predicate->appendSql(where, bound);
  if (!request.objectKeys.empty()) {
    where += (where.empty() ? "" : " AND ") + std::string(kKeyColumn) + " IN (?";
    for (size_t i = 1; i < request.objectKeys.size(); ++i) where += ", ?";
    where += ")";
    for (int64_t key : request.objectKeys) bound.push_back(key);
  }
  return where.empty() ? where : " WHERE " + where;
}

}  // namespace

void sortRows(std::vector<StoreRow>& rows, const std::vector<SortDescriptor>& sort) {
  // Each row's sort values looked up once, not at every comparison, and the
  // rows moved once to their places.
  static const Value kNone;
  const size_t n = rows.size(), m = sort.size();
  std::vector<const Value*> keys;
  keys.reserve(n * m);
  for (const StoreRow& row : rows) {
    for (const SortDescriptor& d : sort) {
      auto it = row.values.find(d.key);
      keys.push_back(it == row.values.end() ? &kNone : &it->second);
    }
  }
  auto before = [&](size_t a, size_t b) {
    for (size_t i = 0; i < m; ++i) {
      int c = compareValues(*keys[a * m + i], *keys[b * m + i]);
      if (c != 0) return sort[i].ascending ? c < 0 : c > 0;
    }
    return rows[a].id.key < rows[b].id.key;
  };
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  if (std::is_sorted(order.begin(), order.end(), before)) return;
  // An index walked upward serves a list asked for downward as well.
  if (std::is_sorted(order.rbegin(), order.rend(), before)) {
    std::reverse(rows.begin(), rows.end());
    return;
  }
  std::sort(order.begin(), order.end(), before);
  std::vector<StoreRow> sorted;
  sorted.reserve(n);
  for (size_t i : order) sorted.push_back(std::move(rows[i]));
  rows = std::move(sorted);
}

PersistentStore::~PersistentStore() = default;

struct SqlitePersistentStore::Impl {
  std::mutex mutex;  // guards db and statements: SQLite connections are not shared across threads
  std::unique_ptr<SQLite::Database> db;
  std::map<std::string, std::unique_ptr<SQLite::Statement>> statements;
  std::map<std::string, std::vector<Attribute>> columns;  // of each entity, by name
  std::atomic<int64_t> lastKey{0};

  // The entity's attributes, its parents' included, in the order of their
  // names: the columns read in that order make a row's values sorted.
  const std::vector<Attribute>& columnsOf(const Model& model, const std::string& entity) {
    auto [it, added] = columns.try_emplace(entity);
    if (added) {
      it->second = model.allAttributes(entity);
      std::sort(it->second.begin(), it->second.end(),
                [](const Attribute& a, const Attribute& b) { return a.name < b.name; });
    }
    return it->second;
  }

  // A prepared statement for the text, kept for the next call (per-row writes
  // repeat the same few texts).
  SQLite::Statement& statement(const std::string& sql) {
    auto& slot = statements[sql];
    if (!slot) slot = std::make_unique<SQLite::Statement>(*db, sql);
    slot->reset();
    slot->clearBindings();
    return *slot;
  }
};

base::Result<std::shared_ptr<SqlitePersistentStore>> SqlitePersistentStore::open(const std::string& path,
                                                                                 std::shared_ptr<const Model> model) {
  if (!model) return base::Error{kDomain, 10, "no model for " + path};
  if (auto valid = model->validate(); !valid.ok()) return valid.error();
  std::error_code ec;
  std::filesystem::path file(path);
  if (!std::filesystem::is_directory(file.parent_path(), ec)) {
    return base::Error{kDomain, 11, "store folder missing: " + file.parent_path().string()};
  }
  bool exists = std::filesystem::exists(file, ec);
  // The user's alone, log included; a failure here shows in the open below.
  (void)Files::preparePrivateFile(path);
  auto impl = std::make_unique<Impl>();
  try {
    // The connection is used under the store's own mutex only: SQLite's
    // lock around every call would be taken for nothing.
    int flags = SQLite::OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (exists ? 0 : SQLite::OPEN_CREATE);
    impl->db = std::make_unique<SQLite::Database>(path, flags);
    impl->db->setBusyTimeout(5000);
    // Read before writing anything: a damaged file fails here, untouched.
    int fileVersion = impl->db->execAndGet("PRAGMA user_version").getInt();
    std::map<std::string, std::set<std::string>> columns;
    {
      SQLite::Statement tables(*impl->db, "SELECT name FROM sqlite_master WHERE type='table'");
      while (tables.executeStep()) columns[tables.getColumn(0).getString()];
    }
    for (auto& [table, names] : columns) {
      SQLite::Statement info(*impl->db, "SELECT name FROM pragma_table_info(?)");
      info.bind(1, table);
      while (info.executeStep()) names.insert(info.getColumn(0).getString());
    }
    if (fileVersion > model->version()) {
      return base::Error{kDomain, 12,
                         path + ": written by model version " + std::to_string(fileVersion) +
                             ", newer than this model's " + std::to_string(model->version())};
    }
    // A file whose tables lack a key column is not one of ours.
    for (const auto& [table, names] : columns) {
      if (model->entity(table) && !names.count(kKeyColumn)) {
        return base::Error{kDomain, 13, path + ": table " + table + " has no " + kKeyColumn};
      }
    }

    impl->db->exec("PRAGMA journal_mode=WAL");
    impl->db->exec("PRAGMA synchronous=NORMAL");
    std::vector<std::string> changes;
    for (const std::string& entity : model->concreteEntities()) {
      auto attributes = model->allAttributes(entity);
      auto found = columns.find(entity);
      if (found == columns.end()) {
        std::string sql = "CREATE TABLE " + quoteName(entity) + " (" + kKeyColumn + " INTEGER PRIMARY KEY";
        for (const Attribute& a : attributes) sql += ", " + quoteName(a.name) + " " + columnType(a.kind);
        changes.push_back(sql + ")");
      } else {
        for (const Attribute& a : attributes) {
          if (!found->second.count(a.name)) {
            changes.push_back("ALTER TABLE " + quoteName(entity) + " ADD COLUMN " + quoteName(a.name) + " " +
                              columnType(a.kind));
          }
        }
      }
      for (const Attribute& a : attributes) {
        if (a.indexed) {
          changes.push_back("CREATE INDEX IF NOT EXISTS " + quoteName(entity + "_" + a.name) + " ON " +
                            quoteName(entity) + " (" + quoteName(a.name) + ")");
        }
      }
      // Made here on every open, so a file written before an index was named gains it.
      for (const std::vector<std::string>& index : model->entity(entity)->indexes) {
        std::string name = entity, list;
        for (const std::string& a : index) {
          name += "_" + a;
          list += (list.empty() ? "" : ", ") + quoteName(a);
        }
        changes.push_back("CREATE INDEX IF NOT EXISTS " + quoteName(name) + " ON " + quoteName(entity) + " (" + list +
                          ")");
      }
    }
    if (fileVersion != model->version() || !changes.empty()) {
      SQLite::Transaction transaction(*impl->db);
      for (const std::string& sql : changes) impl->db->exec(sql);
      impl->db->exec("PRAGMA user_version=" + std::to_string(model->version()));
      transaction.commit();
    }
    int64_t lastKey = 0;
    for (const std::string& entity : model->concreteEntities()) {
      lastKey = std::max<int64_t>(
          lastKey, impl->db->execAndGet("SELECT IFNULL(MAX(Z_PK), 0) FROM " + quoteName(entity)).getInt64());
    }
    impl->lastKey = lastKey;
  } catch (const std::exception& e) {
    return base::Error{kDomain, 14, path + ": " + e.what()};
  }
  return std::shared_ptr<SqlitePersistentStore>(new SqlitePersistentStore(path, std::move(model), std::move(impl)));
}

SqlitePersistentStore::SqlitePersistentStore(std::string path, std::shared_ptr<const Model> model,
                                             std::unique_ptr<Impl> impl)
    : path_(std::move(path)), model_(std::move(model)), impl_(std::move(impl)) {}

SqlitePersistentStore::~SqlitePersistentStore() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->statements.clear();
}

int64_t SqlitePersistentStore::newObjectKey() { return ++impl_->lastKey; }

base::Result<std::vector<StoreRow>> SqlitePersistentStore::fetch(const StoreFetch& request) {
  std::vector<std::string> entities = model_->concreteEntities(request.entity);
  if (entities.empty()) return base::Error{kDomain, 20, "fetch of unknown entity \"" + request.entity + "\""};
  for (const SortDescriptor& d : request.sort) {
    if (!model_->attribute(request.entity, d.key)) {
      return base::Error{kDomain, 21, "sort key \"" + d.key + "\" not in " + request.entity};
    }
  }
  std::vector<StoreRow> rows;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  try {
    for (const std::string& entity : entities) {
      const EntityName name(entity);
      const std::vector<Attribute>& attributes = impl_->columnsOf(*model_, entity);
      const bool withValues = request.includesPropertyValues;
      auto asked = [&request](const std::string& name) {
        return std::any_of(request.sort.begin(), request.sort.end(),
                           [&name](const SortDescriptor& d) { return d.key == name; }) ||
               std::find(request.properties.begin(), request.properties.end(), name) != request.properties.end();
      };
      std::vector<const Attribute*> read;
      for (const Attribute& a : attributes) {
        if (withValues || asked(a.name)) read.push_back(&a);
      }
      std::string sql = std::string("SELECT ") + kKeyColumn;
      for (const Attribute* a : read) sql += ", " + quoteName(a->name);
      sql += " FROM " + quoteName(entity);
      std::vector<Value> bound;
      sql += whereClause(request, bound);
      // Only a limit needs the order in SQL, where it decides which rows make
      // the cut; any other fetch is sorted here, which costs a fraction of
      // SQLite's walk of an index and its table row by row.
      if (request.limit > 0) {
        sql += " ORDER BY ";
        for (const SortDescriptor& d : request.sort) sql += quoteName(d.key) + (d.ascending ? " ASC, " : " DESC, ");
        sql += std::string(kKeyColumn) + " LIMIT " + std::to_string(request.limit);
      }
      SQLite::Statement& statement = impl_->statement(sql);
      for (size_t i = 0; i < bound.size(); ++i) bindValue(statement, static_cast<int>(i + 1), bound[i]);
      // A column reads the current row of its statement: made once at the
      // first row, not for every value of every row.
      std::vector<SQLite::Column> columns;
      while (statement.executeStep()) {
        if (columns.empty()) {
          for (int i = 0; i <= static_cast<int>(read.size()); ++i) columns.push_back(statement.getColumn(i));
        }
        StoreRow row;
        row.id = ObjectID{name, columns[0].getInt64()};
        row.hasValues = withValues;
        std::vector<Values::value_type> values;
        values.reserve(read.size());
        for (size_t column = 0; column < read.size(); ++column) {
          Value v = readColumn(columns[column + 1]);
          // Part of a row keeps its unset values: a fault tells them from the ones it lacks.
          if (withValues && isNone(v)) continue;
          values.emplace_back(read[column]->name, std::move(v));
        }
        row.values = Values(std::move(values));
        rows.push_back(std::move(row));
      }
      statement.reset();
    }
  } catch (const std::exception& e) {
    return base::Error{kDomain, 22, "fetch of " + request.entity + " from " + path_ + ": " + e.what()};
  }
  // One entity under a limit comes in order from SQL; several are merged here.
  if (request.limit == 0 || entities.size() > 1) sortRows(rows, request.sort);
  if (request.limit > 0 && rows.size() > request.limit) rows.resize(request.limit);
  return rows;
}

base::Result<std::vector<StoreRun>> SqlitePersistentStore::runs(const StoreFetch& request, const std::string& key) {
  std::vector<std::string> entities = model_->concreteEntities(request.entity);
  if (entities.size() != 1) return base::Error{kDomain, 23, "runs of " + request.entity + ": not one table"};
  if (!model_->attribute(request.entity, key)) {
    return base::Error{kDomain, 21, "run key \"" + key + "\" not in " + request.entity};
  }
  std::string sql = "SELECT " + quoteName(key), order;
  for (const SortDescriptor& d : request.sort) {
    if (!model_->attribute(request.entity, d.key)) {
      return base::Error{kDomain, 21, "sort key \"" + d.key + "\" not in " + request.entity};
    }
    sql += ", " + quoteName(d.key);
    order += (order.empty() ? " ORDER BY " : ", ") + quoteName(d.key) + (d.ascending ? " ASC" : " DESC");
  }
  std::vector<Value> bound;
  // Without the key as the last order, an index of the sort keys is walked
  // without a sort: ties are told apart below.
  sql += " FROM " + quoteName(entities.front()) + whereClause(request, bound) + order;
  std::vector<StoreRun> out;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  try {
    SQLite::Statement& statement = impl_->statement(sql);
    for (size_t i = 0; i < bound.size(); ++i) bindValue(statement, static_cast<int>(i + 1), bound[i]);
    const size_t sorts = request.sort.size();
    std::vector<Value> last(sorts);
    // Made once at the first row: a column reads the current row.
    std::vector<SQLite::Column> columns;
    while (statement.executeStep()) {
      const bool any = !columns.empty();
      if (!any) {
        for (int i = 0; i <= static_cast<int>(sorts); ++i) columns.push_back(statement.getColumn(i));
      }
      Value value = readColumn(columns[0]);
      bool tie = any;
      for (size_t i = 0; i < sorts; ++i) {
        Value v = readColumn(columns[i + 1]);
        if (tie && compareValues(v, last[i]) != 0) tie = false;
        last[i] = std::move(v);
      }
      if (!out.empty() && compareValues(out.back().key, value) == 0) {
        ++out.back().count;
        continue;
      }
      if (tie) {
        columns.clear();
        statement.reset();
        return base::Error{kDomain, 24, "runs of " + request.entity + ": tied rows hold different " + key};
      }
      out.push_back({std::move(value), 1});
    }
    columns.clear();
    statement.reset();
  } catch (const std::exception& e) {
    return base::Error{kDomain, 22, "runs of " + request.entity + " from " + path_ + ": " + e.what()};
  }
  return out;
}

base::Status SqlitePersistentStore::save(const std::vector<StoreChange>& changes) {
  if (changes.empty()) return {};
  std::lock_guard<std::mutex> lock(impl_->mutex);
  try {
    SQLite::Transaction transaction(*impl_->db);
    // A batch repeats one shape of change (the same entity, kind and
    // attributes) thousands of times: its statement is looked up once.
    const StoreChange* shapeOf = nullptr;
    SQLite::Statement* statement = nullptr;
    std::vector<Value> bound;
    for (const StoreChange& change : changes) {
      const Entity* entity = model_->entity(change.id.entity);
      if (!entity || entity->abstract) {
        return base::Error{kDomain, 30, "save of unknown or abstract entity \"" + change.id.entity.str() + "\""};
      }
      bound.clear();
      for (const auto& [name, value] : change.values) {
        const Attribute* attribute = model_->attribute(*entity, name);
        if (!attribute) return base::Error{kDomain, 31, change.id.entity.str() + " has no attribute \"" + name + "\""};
        bound.push_back(coerce(value, attribute->kind));
      }
      if (change.kind == StoreChange::Kind::Update && bound.empty()) continue;
      if (!shapeOf || !sameShape(*shapeOf, change)) {
        statement = &impl_->statement(sqlOf(change));
        shapeOf = &change;
      } else {
        statement->reset();
        statement->clearBindings();
      }
      SQLite::Statement& s = *statement;
      switch (change.kind) {
        case StoreChange::Kind::Insert:
          s.bind(1, change.id.key);
          for (size_t i = 0; i < bound.size(); ++i) bindValue(s, static_cast<int>(i + 2), bound[i]);
          break;
        case StoreChange::Kind::Update:
          for (size_t i = 0; i < bound.size(); ++i) bindValue(s, static_cast<int>(i + 1), bound[i]);
          s.bind(static_cast<int>(bound.size() + 1), change.id.key);
          break;
        case StoreChange::Kind::Delete:
          s.bind(1, change.id.key);
          break;
      }
      s.exec();
    }
    transaction.commit();
  } catch (const std::exception& e) {
    return base::Error{kDomain, 32,
                       "save of " + std::to_string(changes.size()) + " changes to " + path_ + ": " + e.what()};
  }
  return {};
}

}  // namespace platform::objectstore

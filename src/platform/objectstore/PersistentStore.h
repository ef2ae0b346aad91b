#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "platform/objectstore/ObjectModel.h"
#include "platform/objectstore/Predicate.h"

namespace platform::objectstore {

struct SortDescriptor {
  std::string key;
  bool ascending = true;
};

// One fetch as a store runs it: the rows of `entity` and its concrete
// descendants that match, ordered, at most `limit` (0: all).
struct StoreFetch {
  std::string entity;
  std::optional<Predicate> predicate;
  std::vector<int64_t> objectKeys;  // when not empty: only the rows with these keys
  std::vector<SortDescriptor> sort;
  size_t limit = 0;
  bool includesPropertyValues = true;   // false: the keys, the sort values and `properties` only
  std::vector<std::string> properties;  // read without the others when includesPropertyValues is false
};

struct StoreRow {
  ObjectID id;
  // Every set value; without property values, every sort key and property
  // asked for, an unset one as none.
  Values values;
  bool hasValues = true;
};

// Rows next to each other in a fetch's order that hold one value of an
// attribute: the value and how many.
struct StoreRun {
  Value key;
  size_t count = 0;
};

// Puts rows in the order of `sort`, ties (and every row when `sort` is empty)
// by key.
void sortRows(std::vector<StoreRow>& rows, const std::vector<SortDescriptor>& sort);

// One change a writer context hands to its store.
struct StoreChange {
  enum class Kind { Insert, Update, Delete } kind = Kind::Insert;
  ObjectID id;
  Values values;  // Insert: every set attribute; Update: the changed ones
};

// The file (or other medium) under the writer context. Thread safe.
class PersistentStore {
 public:
  virtual ~PersistentStore();
  virtual const Model& model() const = 0;
  virtual base::Result<std::vector<StoreRow>> fetch(const StoreFetch& fetch) = 0;
  // The fetch's rows in its order (its limit ignored) as runs of one value
  // of `key`. An error when rows that tie on every sort key hold different
  // values (the order of the ties would make the runs) or the store cannot
  // tell the runs without reading the rows.
  virtual base::Result<std::vector<StoreRun>> runs(const StoreFetch& fetch, const std::string& key) = 0;
  // Applies every change or none (one transaction).
  virtual base::Status save(const std::vector<StoreChange>& changes) = 0;
  // A key not used by any row, new on every call.
  virtual int64_t newObjectKey() = 0;
};

// Forwards to another store; a test overrides one call to fail the Nth fetch
// or save.
class ForwardingPersistentStore : public PersistentStore {
 public:
  explicit ForwardingPersistentStore(std::shared_ptr<PersistentStore> target) : target_(std::move(target)) {}
  const Model& model() const override { return target_->model(); }
  base::Result<std::vector<StoreRow>> fetch(const StoreFetch& fetch) override { return target_->fetch(fetch); }
  base::Result<std::vector<StoreRun>> runs(const StoreFetch& fetch, const std::string& key) override {
    return target_->runs(fetch, key);
  }
  base::Status save(const std::vector<StoreChange>& changes) override { return target_->save(changes); }
  int64_t newObjectKey() override { return target_->newObjectKey(); }

 private:
  std::shared_ptr<PersistentStore> target_;
};

// The SQLite store: one table per concrete entity (key column "Z_PK", one
// column per attribute), the model version in PRAGMA user_version.
//
// Opening checks before it writes anything: a missing folder, a file that is
// not a database and a file written by a newer model version are refused with
// the file left as it was. An older version is migrated in one transaction by
// adding the tables and columns the model has gained (lightweight migration).
class SqlitePersistentStore : public PersistentStore {
 public:
  static base::Result<std::shared_ptr<SqlitePersistentStore>> open(const std::string& path,
                                                                   std::shared_ptr<const Model> model);
  ~SqlitePersistentStore() override;

  const Model& model() const override { return *model_; }
  base::Result<std::vector<StoreRow>> fetch(const StoreFetch& fetch) override;
  // Counted from one walk of an index, without a row made; an entity of
  // several tables is refused.
  base::Result<std::vector<StoreRun>> runs(const StoreFetch& fetch, const std::string& key) override;
  base::Status save(const std::vector<StoreChange>& changes) override;
  int64_t newObjectKey() override;
  const std::string& path() const { return path_; }

  struct Impl;

 private:
  SqlitePersistentStore(std::string path, std::shared_ptr<const Model> model, std::unique_ptr<Impl> impl);
  std::string path_;
  std::shared_ptr<const Model> model_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::objectstore

#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Result.h"
#include "platform/objectstore/ObjectModel.h"
#include "platform/objectstore/PersistentStore.h"

namespace platform {
class DispatchQueue;
}

namespace platform::objectstore {

class ObjectContext;

// An object of one entity, registered in one context. Its values are read and
// written on any thread (the context guards them), but by the store's rules
// only inside a perform of its context; objects never leave their context:
// callers turn them into plain records there.
class ManagedObject {
 public:
  const ObjectID& objectID() const { return id_; }
  const std::string& entityName() const { return id_.entity; }
  // None for an unset attribute (or one the entity does not have). A fault
  // answers from the values its fetch read and loads the rest for any other.
  Value value(const std::string& key) const;
  // Every value set, by name: what value() reads, unset attributes left
  // out. A copy that shares its entries until either side changes.
  Values values() const;
  // The same without loading: none while the object is a fault.
  std::optional<Values> loadedValues() const;
  // Sets an attribute (converted to its kind); an unknown key is ignored.
  void setValue(const std::string& key, Value value);
  // The same for each entry, as one change of the object.
  void setValuesForKeysWithDictionary(const Values& values);
  bool isDeleted() const;
  std::shared_ptr<ObjectContext> managedObjectContext() const { return context_.lock(); }

  // Objects are made by their context only, which alone can make this key.
  class Made {
    friend class ObjectContext;
    Made() = default;
  };
  ManagedObject(Made, ObjectID id, std::weak_ptr<ObjectContext> context)
      : id_(std::move(id)), context_(std::move(context)) {}

 private:
  friend class ObjectContext;

  ObjectID id_;
  std::weak_ptr<ObjectContext> context_;
  // Guarded by the context's mutex.
  Values values_;
  bool fault_ = false;  // values not loaded yet
  bool deleted_ = false;
};

using ManagedObjectPtr = std::shared_ptr<ManagedObject>;

struct FetchRequest {
  std::string entityName;
  std::string predicateFormat;  // "" for every object
  std::vector<Value> arguments;
  std::vector<SortDescriptor> sortDescriptors;
  size_t fetchLimit = 0;  // 0: all
  // false: the objects are faults holding their sort values and
  // `propertiesToFetch`; the others are loaded on first read.
  bool includesPropertyValues = true;
  std::vector<std::string> propertiesToFetch;

  static FetchRequest fetchRequestWithEntityName(std::string entity) {
    FetchRequest request;
    request.entityName = std::move(entity);
    return request;
  }
};

// What a save from a child changed in a main-queue context.
struct ObjectsDidChange {
  std::vector<ObjectID> inserted, updated, deleted;
};

enum class ConcurrencyType { PrivateQueue = 1, MainQueue = 2 };

// A scratch pad of objects over a parent context or, for the writer, over a
// persistent store. Fetches see the store, overlaid with the unsaved changes
// of every context up the chain and of this one. save() moves this context's
// changes one level up: into the parent context or, for the writer, into the
// store in one transaction. A failed writer save keeps its changes for the
// next save, so nothing is lost.
//
// Merging is property by property with the in-memory value winning: a level
// above takes only the attributes a save changed and keeps the others.
//
// Threads: a private-queue context runs its performs on a serial queue of its
// own, a main-queue context on the main queue. performBlockAndWait from the
// context's own queue runs at once. The object graph is guarded by a mutex
// per context, so a child may read its parent's state from its own queue.
// Observers of a main-queue context are called on the main queue: with what
// a child's save merged into it, and with what its own save handed up (which
// includes the merged changes again).
class ObjectContext : public std::enable_shared_from_this<ObjectContext> {
 public:
  static std::shared_ptr<ObjectContext> create(ConcurrencyType type, std::string label = "objectstore.context");
  ~ObjectContext();
  ObjectContext(const ObjectContext&) = delete;
  ObjectContext& operator=(const ObjectContext&) = delete;

  ConcurrencyType concurrencyType() const { return type_; }
  void setParentContext(std::shared_ptr<ObjectContext> parent);
  std::shared_ptr<ObjectContext> parentContext() const;
  // The writer's store; set on the top context only.
  void setPersistentStoreCoordinator(std::shared_ptr<PersistentStore> store);
  // The store at the top of the chain (none when the writer has none).
  std::shared_ptr<PersistentStore> persistentStoreCoordinator() const;
  // The model of the chain's store, or the one given to a store-less chain.
  void setModel(std::shared_ptr<const Model> model);
  std::shared_ptr<const Model> model() const;

  void performBlock(std::function<void()> work);
  void performBlockAndWait(const std::function<void()>& work);

  bool hasChanges() const;
  base::Status save();

  base::Result<std::vector<ManagedObjectPtr>> executeFetchRequestError(const FetchRequest& request);
  // The same rows as values, without objects: what a list of thousands of
  // objects keeps while it shows a few of them at a time.
  base::Result<std::vector<StoreRow>> fetchRows(const FetchRequest& request);
  // The request's rows in order (its limit ignored) as runs of one value of
  // `key`, counted by the store alone: none when a level holds unsaved
  // changes of the entity, which the store does not know yet, or the store
  // cannot tell them.
  std::optional<std::vector<StoreRun>> storeRuns(const FetchRequest& request, const std::string& key);
  // The object registered under the identity, else a fault that loads its
  // values on first read (none when its row is gone).
  ManagedObjectPtr objectWithID(const ObjectID& id);
  // Loads the values of those of the objects that are faults of this
  // context, one read per entity (a list shows a screenful at a time).
  void fulfillFaults(const std::vector<ManagedObjectPtr>& objects);
  // None for an unknown or abstract entity.
  ManagedObjectPtr insertNewObjectForEntityForName(const std::string& entity);
  void deleteObject(const ManagedObjectPtr& object);

  using ObjectsDidChangeObserver = std::function<void(const ObjectsDidChange&)>;
  uint64_t addObjectsDidChangeObserver(ObjectsDidChangeObserver observer);
  void removeObjectsDidChangeObserver(uint64_t token);

 private:
  friend class ManagedObject;
  enum class Kind { Insert, Update, Delete };
  // The names of changed attributes: a short sorted list, shared between
  // copies until one of them changes (a save copies it for every change).
  class NameSet {
   public:
    void insert(const std::string& name) {
      const std::vector<std::string>& list = names();
      auto at = std::lower_bound(list.begin(), list.end(), name);
      if (at != list.end() && *at == name) return;
      const auto offset = at - list.begin();
      std::vector<std::string>& own = this->own();
      own.insert(own.begin() + offset, name);
    }
    template <typename It>
    void insert(It first, It last) {
      for (; first != last; ++first) insert(*first);
    }
    void reserve(size_t n) { own().reserve(n); }
    bool contains(const std::string& name) const { return std::binary_search(begin(), end(), name); }
    size_t size() const { return names().size(); }
    std::vector<std::string>::const_iterator begin() const { return names().begin(); }
    std::vector<std::string>::const_iterator end() const { return names().end(); }

   private:
    const std::vector<std::string>& names() const {
      static const std::vector<std::string> kNone;
      return names_ ? *names_ : kNone;
    }
    std::vector<std::string>& own() {
      if (!names_) {
        names_ = std::make_shared<std::vector<std::string>>();
      } else if (names_.use_count() > 1) {
        names_ = std::make_shared<std::vector<std::string>>(*names_);
      }
      return *names_;
    }
    std::shared_ptr<std::vector<std::string>> names_;
  };
  struct Pending {
    Kind kind = Kind::Update;
    ObjectID id;
    NameSet changed;
    ManagedObjectPtr object;  // none for a delete merged from a child
    uint64_t version = 0;     // raised by every change, so a save knows what changed meanwhile
  };
  // A change as a save hands it up: the object's values taken at the save.
  struct Change {
    Kind kind = Kind::Update;
    ObjectID id;
    Values values;
    NameSet changed;
  };
  ObjectContext(ConcurrencyType type, std::string label);
  // The request as a store runs it, checked against the model.
  base::Result<StoreFetch> storeFetchOf(const FetchRequest& request) const;
  // The rows this context sees for the fetch: the parent's (or the store's)
  // overlaid with this context's unsaved changes; in the store's order while
  // `ordered` comes back true (nothing laid over them), else in none.
  base::Result<std::vector<StoreRow>> visibleRows(const StoreFetch& fetch, const std::set<std::string>& entities,
                                                  size_t extraLimit, bool& ordered);
  size_t pendingCount(const std::set<std::string>& entities) const;
  // With mutex_ held: files the changed objects again under the model's
  // indexed attributes.
  void refileDirtyOverlay(const Model* model);
  void markDirty(int64_t key);
  // With mutex_ held: lays this level's changes over `rows`; whether any
  // applied.
  bool overlayPending(const Model* model, const StoreFetch& fetch, const std::set<std::string>& entities,
                      std::vector<StoreRow>& rows);
  // Takes the changes' values and names (the caller keeps their ids and kinds).
  void merge(std::vector<Change>& changes);
  void markChangedNames(const ManagedObjectPtr& object, const std::vector<const std::string*>& names);
  // An entry a save took: its key, version and kind at the time.
  struct Saved {
    int64_t key;
    uint64_t version;
    Kind kind;
  };
  // After the level above holds the changes saved (taken at their versions):
  // drops the entries unchanged since; a changed insert is now an update.
  void settleSaved(const std::vector<Saved>& saved);
  void fulfillFault(ManagedObject& object);
  void fulfillFaults(const std::vector<ManagedObject*>& objects);
  ManagedObjectPtr makeObject(ObjectID id);  // not registered yet
  ManagedObjectPtr registeredObject(int64_t key) const;
  void purgeRegistered();  // with mutex_ held
  void notify(ObjectsDidChange change);
  bool hasObservers() const;

  const ConcurrencyType type_;
  const std::string label_;
  std::shared_ptr<DispatchQueue> queue_;  // private-queue contexts
  mutable std::mutex mutex_;              // guards every field below and the values of registered objects
  std::shared_ptr<ObjectContext> parent_;
  std::shared_ptr<PersistentStore> store_;
  std::shared_ptr<const Model> model_;
  std::map<int64_t, std::weak_ptr<ManagedObject>> registered_;
  size_t purgeAt_ = 1024;
  std::map<int64_t, Pending> pending_;
  uint64_t nextVersion_ = 1;
  std::set<int64_t> savingInserts_;  // inserts a save is handing up right now
  std::map<uint64_t, ObjectsDidChangeObserver> observers_;
  uint64_t nextObserver_ = 1;
  uint64_t settles_ = 0;  // saves settled, so a fetch knows its read of the level above still fits
  // The changed objects by the values of the model's indexed attributes: a
  // fetch by equality on one finds this level's changes without reading all
  // of them (a batch of n updates would read n objects n times).
  struct ValueLess {
    bool operator()(const Value& a, const Value& b) const { return compareValues(a, b) < 0; }
  };
  using Filing = std::pair<std::string, std::string>;  // entity, attribute
  std::map<Filing, std::map<Value, std::set<int64_t>, ValueLess>> overlayIndex_;
  std::map<int64_t, std::vector<std::pair<Filing, Value>>> overlayFiled_;  // where each key is filed
  std::vector<int64_t> overlayDirty_;  // changed since they were filed (repeats allowed)
};

}  // namespace platform::objectstore

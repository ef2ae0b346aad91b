/*
 * Keeps objects in memory as a layer of unsaved changes over either a store or a parent context. A
 * fetch climbs to the nearest store, and on the way back each level lays its pending changes over
 * the rows, so a child sees its own edits and those of the levels above. A save hands the changes
 * one level up, and they leave this level once the level above holds them. Objects are registered
 * weakly by key and may be faults, which load their values on first read. One mutex per context
 * guards the registry, the pending changes and the objects' values; it is released before calls to
 * the parent or store and before observers run.
 */
#include "platform/objectstore/ObjectContext.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Dispatch.h"

namespace platform::objectstore {

namespace {

// Domain of the errors made here. The codes tell the causes apart: 1 a fetch that finds no store,
// 2 no model, 3 an unknown entity, 4 an unknown sort key, 5 a save with nowhere to go, 6 an
// unknown property.
constexpr const char* kDomain = "ObjectContext";

// Keys of objects inserted in a chain without a store: negative, so they can
// never meet a store's keys.
std::atomic<int64_t> gStorelessKey{0};

// Whether `all` reads as `some` in every value `some` holds (absent as none).
bool carries(const Values& all, const Values& some) {
  for (const auto& [name, value] : some) {
    auto it = all.find(name);
    // A name missing from `all` matches only an empty value: a row with an unset attribute still
    // agrees with an object that never stored that name, while a differing value under the same
    // name fails at once.
    if (it == all.end() ? !isNone(value) : it->second != value) return false;
  }
  return true;
}

}  // namespace

// Reads under the context's lock, loading the object first when it is a fault that does not hold
// this key. Without a context there is nothing to load from or lock, so it answers from what the
// object still holds.
Value ManagedObject::value(const std::string& key) const {
  auto read = [this, &key] {
    auto it = values_.find(key);
    return it == values_.end() ? Value{} : it->second;
  };
  auto context = context_.lock();
  if (!context) return read();
  {
    std::lock_guard<std::mutex> lock(context->mutex_);
    // A fault answers for the values its fetch read, unset ones included.
    if (!fault_ || values_.find(key) != values_.end()) return read();
  }
  // The lock had to be released above, because fulfillFault takes the same mutex. It is taken
  // again for the read, as another thread may change the values in between.
  context->fulfillFault(const_cast<ManagedObject&>(*this));
  std::lock_guard<std::mutex> lock(context->mutex_);
  return read();
}

// The variant of values() that never triggers a load: a fault gives nullopt, even if it already
// holds the few values its fetch read.
std::optional<Values> ManagedObject::loadedValues() const {
  auto context = context_.lock();
  if (!context) return values_;
  std::lock_guard<std::mutex> lock(context->mutex_);
  if (fault_) return std::nullopt;
  return values_;
}

Values ManagedObject::values() const {
  auto context = context_.lock();
  if (!context) return values_;
  bool fault;
  {
    std::lock_guard<std::mutex> lock(context->mutex_);
    fault = fault_;
  }
  // A fault may hold part of its row, so a full copy needs the load first. The load runs unlocked
  // because it takes the context's mutex itself.
  if (fault) context->fulfillFault(const_cast<ManagedObject&>(*this));
  std::lock_guard<std::mutex> lock(context->mutex_);
  return values_;
}

void ManagedObject::setValue(const std::string& key, Value value) {
  setValuesForKeysWithDictionary(Values{{key, std::move(value)}});
}

// Coerces each value to its attribute's kind, loads the object if it is a fault, then writes the
// values and records the changed names in one locked step. Names the model does not know are
// skipped. Without a context, a model or a known entity nothing is set.
void ManagedObject::setValuesForKeysWithDictionary(const Values& values) {
  auto context = context_.lock();
  if (!context || values.empty()) return;
  auto model = context->model();
  const Entity* entity = model ? model->entity(id_.entity) : nullptr;
  if (!entity) return;
  // Holds pointers to the caller's keys, not copies, so it must not outlive `values`. The names
  // passed to markChangedNames below are the same pointers.
  std::vector<std::pair<const std::string*, Value>> coerced;
  coerced.reserve(values.size());
  for (const auto& [key, value] : values) {
    if (const Attribute* attribute = model->attribute(*entity, key)) {
      coerced.emplace_back(&key, coerce(value, attribute->kind));
    }
  }
  bool fault;
  {
    std::lock_guard<std::mutex> lock(context->mutex_);
    fault = fault_;
  }
  // The load must come before the new values are written: filling a fault replaces all of its
  // values, and would wipe out what was just set.
  if (fault) context->fulfillFault(*this);
  // Looked up before the lock below, since registeredObject takes the same mutex.
  ManagedObjectPtr self = context->registeredObject(id_.key);
  std::lock_guard<std::mutex> lock(context->mutex_);
  if (deleted_) return;
  // Both lists are sorted by name: one pass lays the new values over the old.
  auto kept = values_.begin();
  for (auto& [key, value] : coerced) {
    while (kept != values_.end() && kept->first < *key) ++kept;
    if (kept != values_.end() && kept->first == *key) {
      (kept++)->second = std::move(value);
    } else {
      values_[*key] = std::move(value);
      // Adding an entry can move the others, so the old position is no longer usable. The walk
      // resumes just after the new name, which is right because later keys sort behind it.
      kept = values_.find(*key) + 1;
    }
  }
  // The pending entry needs an owning pointer to this object, and the registry is where it comes
  // from. If the key is registered to another instance, or to none, no change is recorded.
  if (self.get() != this) return;
  std::vector<const std::string*> names;
  names.reserve(coerced.size());
  for (const auto& [key, value] : coerced) names.push_back(key);
  context->markChangedNames(self, names);
}

bool ManagedObject::isDeleted() const {
  auto context = context_.lock();
  if (!context) return deleted_;
  std::lock_guard<std::mutex> lock(context->mutex_);
  return deleted_;
}

std::shared_ptr<ObjectContext> ObjectContext::create(ConcurrencyType type, std::string label) {
  return std::shared_ptr<ObjectContext>(new ObjectContext(type, std::move(label)));
}

ObjectContext::ObjectContext(ConcurrencyType type, std::string label) : type_(type), label_(std::move(label)) {
  // Only a private-queue context owns a queue; a main-queue one leaves queue_ null, so the perform
  // methods test the type before touching it.
  if (type_ == ConcurrencyType::PrivateQueue) queue_ = DispatchQueue::create(label_);
}

ObjectContext::~ObjectContext() = default;

void ObjectContext::setParentContext(std::shared_ptr<ObjectContext> parent) {
  std::lock_guard<std::mutex> lock(mutex_);
  parent_ = std::move(parent);
}

std::shared_ptr<ObjectContext> ObjectContext::parentContext() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return parent_;
}

void ObjectContext::setPersistentStoreCoordinator(std::shared_ptr<PersistentStore> store) {
  std::lock_guard<std::mutex> lock(mutex_);
  store_ = std::move(store);
}

// The nearest store going up the parents, or null if the chain has none. The own lock is released
// before the parent is asked, so no two levels are locked together.
std::shared_ptr<PersistentStore> ObjectContext::persistentStoreCoordinator() const {
  std::shared_ptr<ObjectContext> parent;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (store_) return store_;
    parent = parent_;
  }
  return parent ? parent->persistentStoreCoordinator() : nullptr;
}

void ObjectContext::setModel(std::shared_ptr<const Model> model) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_ = std::move(model);
}

std::shared_ptr<const Model> ObjectContext::model() const {
  std::shared_ptr<ObjectContext> parent;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Shares ownership with the store while pointing at its model, so the model stays valid for as
    // long as the caller holds the result, even if the context is given another store.
    if (store_) return std::shared_ptr<const Model>(store_, &store_->model());
    if (model_) return model_;
    parent = parent_;
  }
  return parent ? parent->model() : nullptr;
}

void ObjectContext::performBlock(std::function<void()> work) {
  if (type_ == ConcurrencyType::MainQueue) {
    mainQueue().async(std::move(work));
  } else {
    queue_->async(std::move(work));
  }
}

// Runs the work in place when the caller is already on the context's queue. Queuing it there and
// waiting would leave the caller waiting for work that cannot start until the caller is finished.
void ObjectContext::performBlockAndWait(const std::function<void()>& work) {
  if (type_ == ConcurrencyType::MainQueue) {
    if (isMainThread())
      work();
    else
      mainQueue().sync(work);
  } else {
    if (queue_->isCurrent())
      work();
    else
      queue_->sync(work);
  }
}

bool ObjectContext::hasChanges() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !pending_.empty();
}

// The object gets a weak reference to its context, so objects do not keep a context alive. This is
// why their methods must cope with a context that is gone.
ManagedObjectPtr ObjectContext::makeObject(ObjectID id) {
  return std::make_shared<ManagedObject>(ManagedObject::Made{}, std::move(id), weak_from_this());
}

ManagedObjectPtr ObjectContext::registeredObject(int64_t key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = registered_.find(key);
  return it == registered_.end() ? nullptr : it->second.lock();
}

// Records a change of the named attributes; the caller holds mutex_. A new entry starts as an
// update, while a pending insert stays an insert, since the level above does not have its row yet.
// A pending delete is left alone.
void ObjectContext::markChangedNames(const ManagedObjectPtr& object, const std::vector<const std::string*>& names) {
  markDirty(object->id_.key);
  auto [it, added] = pending_.try_emplace(object->id_.key);
  if (added) {
    it->second.kind = Kind::Update;
    it->second.id = object->id_;
    it->second.changed.reserve(object->values_.size());
  }
  if (it->second.kind == Kind::Delete) return;
  // An owning reference: the registry is weak, so without it an edited object that the caller lets
  // go would vanish before the save.
  it->second.object = object;
  for (const std::string* name : names) it->second.changed.insert(*name);
  // A fresh number for each change lets settleSaved tell an entry that the save took as it is from
  // one changed while the save was running.
  it->second.version = nextVersion_++;
}

// Adds up the pending changes of these entities here and on every level above. An object changed
// on two levels counts twice, so the sum is an upper bound on the rows touched, which is enough
// for widening a limit or testing for zero.
size_t ObjectContext::pendingCount(const std::set<std::string>& entities) const {
  size_t count = 0;
  std::shared_ptr<ObjectContext> parent;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [key, pending] : pending_) count += entities.count(pending.id.entity);
    parent = parent_;
  }
  return count + (parent ? parent->pendingCount(entities) : 0);
}

// Notes that the key's index filing may be out of date. Only back-to-back repeats are dropped;
// others, as in 5, 8, 5, merely refile the key twice, which ends in the same state.
void ObjectContext::markDirty(int64_t key) {
  // An object's changes come one after the other: note it once for them.
  if (overlayDirty_.empty() || overlayDirty_.back() != key) overlayDirty_.push_back(key);
}

// Brings the index of pending objects by attribute value up to date, touching only the keys noted
// since the last run. Each key is first taken out of the index and then filed again under its
// present values. The caller holds mutex_.
void ObjectContext::refileDirtyOverlay(const Model* model) {
  if (pending_.empty()) {
    // Nothing changed here: nothing to file, whatever was.
    overlayIndex_.clear();
    overlayFiled_.clear();
    overlayDirty_.clear();
    return;
  }
  for (int64_t key : overlayDirty_) {
    if (auto filed = overlayFiled_.find(key); filed != overlayFiled_.end()) {
      // The old filings come from overlayFiled_, not from the object: its values may have changed
      // since, so they no longer tell where it was filed.
      for (const auto& [filing, value] : filed->second) {
        auto byValue = overlayIndex_.find(filing);
        if (byValue == overlayIndex_.end()) continue;
        auto keys = byValue->second.find(value);
        if (keys == byValue->second.end()) continue;
        keys->second.erase(key);
        if (keys->second.empty()) byValue->second.erase(keys);
      }
      overlayFiled_.erase(filed);
    }
    auto it = pending_.find(key);
    // Deleted or settled keys stay out of the index, because this level has no row to add for
    // them.
    if (!model || it == pending_.end() || it->second.kind == Kind::Delete || !it->second.object) continue;
    const std::string& entity = it->second.id.entity;
    const Values& values = it->second.object->values_;
    std::vector<std::pair<Filing, Value>> filings;
    // Up the entity's chain: its own attributes and its parents'.
    for (const Entity* e = model->entity(entity); e; e = e->parent.empty() ? nullptr : model->entity(e->parent)) {
      for (const Attribute& attribute : e->attributes) {
        if (!attribute.indexed) continue;
        auto found = values.find(attribute.name);
        // An unset attribute is filed under the empty value, so that a lookup for that value finds
        // the object too.
        Value value = found == values.end() ? Value{} : found->second;
        // Filed under the object's own entity even when a parent entity declares the attribute.
        // Lookups therefore go through the concrete entities of a fetch, one at a time.
        Filing filing{entity, attribute.name};
        overlayIndex_[filing][value].insert(key);
        filings.emplace_back(std::move(filing), std::move(value));
      }
    }
    if (!filings.empty()) overlayFiled_[key] = std::move(filings);
  }
  overlayDirty_.clear();
}

// Lays this level's pending changes over the rows read from above: changed rows are replaced,
// those deleted or no longer matching are dropped, and newly matching objects are appended at the
// end. Returns whether it touched anything, in which case the caller can no longer rely on the
// order. The caller holds mutex_.
bool ObjectContext::overlayPending(const Model* model, const StoreFetch& fetch, const std::set<std::string>& entities,
                                   std::vector<StoreRow>& rows) {
  if (pending_.empty()) return false;
  // Where each row above is, and which of them this level removes.
  std::unordered_map<int64_t, size_t> at;
  at.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) at.emplace(rows[i].id.key, i);
  std::vector<bool> removed(rows.size(), false);
  bool changed = false;
  // Applies one pending change. Doing it twice for a key gives the same result, which lets the
  // passes below overlap. A row dropped here is only flagged, so the positions in `at` stay valid
  // until finish() closes the gaps.
  auto apply = [&](int64_t key, const Pending& pending) {
    if (!entities.count(pending.id.entity)) return;
    const bool gone = pending.kind == Kind::Delete || !pending.object;
    // The predicate is tested on the values held here, not those above. If a filter wants 1 and an
    // edit here turns a 1 into a 2, the row from above is removed; an edit from 2 to 1 adds a row
    // that the level above did not return.
    const bool listed = !gone && (!fetch.predicate || fetch.predicate->evaluate(pending.object->values_));
    auto it = at.find(key);
    if (it == at.end()) {
      if (!listed) return;
      at.emplace(key, rows.size());
      rows.push_back(StoreRow{pending.id, pending.object->values_, true});
      // `removed` must grow along with `rows`, as finish() reads both by the same position.
      removed.push_back(false);
    } else if (listed) {
      rows[it->second] = StoreRow{pending.id, pending.object->values_, true};
      removed[it->second] = false;
    } else {
      removed[it->second] = true;
    }
    changed = true;
  };
  auto finish = [&] {
    if (!changed) return false;
    size_t kept = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (removed[i]) continue;
      if (kept != i) rows[kept] = std::move(rows[i]);
      ++kept;
    }
    rows.resize(kept);
    return true;
  };
  // A read by keys needs no scan: only the keys asked for can be in the result, so each is looked
  // up directly.
  if (!fetch.objectKeys.empty()) {
    for (int64_t key : fetch.objectKeys) {
      if (auto it = pending_.find(key); it != pending_.end()) apply(it->first, it->second);
    }
    return finish();
  }
  // The rows above that this level changed or deleted.
  const size_t above = rows.size();
  for (size_t i = 0; i < above; ++i) {
    const int64_t key = rows[i].id.key;
    if (auto it = pending_.find(key); it != pending_.end()) apply(key, it->second);
  }
  // The rows this level may add: under an equality on an attribute indexed
  // in every entity fetched, only the objects filed under its value; else
  // every changed object.
  if (fetch.predicate && model && !entities.empty()) {
    for (const auto& [name, value] : fetch.predicate->requiredEqualities()) {
      bool indexed = true;
      for (const std::string& entity : entities) {
        const Attribute* attribute = model->attribute(entity, name);
        indexed = indexed && attribute && attribute->indexed;
      }
      // If one of the fetched entities does not index the attribute, its changed objects would be
      // missing from the index and so from the result. The next equality is tried instead.
      if (!indexed) continue;
      refileDirtyOverlay(model);
      for (const std::string& entity : entities) {
        auto byValue = overlayIndex_.find(Filing{entity, name});
        if (byValue == overlayIndex_.end()) continue;
        auto keys = byValue->second.find(value);
        if (keys == byValue->second.end()) continue;
        for (int64_t key : keys->second) {
          if (auto it = pending_.find(key); it != pending_.end()) apply(key, it->second);
        }
      }
      // One usable equality is enough: it only narrows the candidates, and apply() tests each of
      // them against the whole predicate.
      return finish();
    }
  }
  for (const auto& [key, pending] : pending_) apply(key, pending);
  return finish();
}

// Returns the rows as seen from this level, recursing up to the store and overlaying each level on
// the way back. `ordered` becomes true at the store and false at the first level that changes a
// row. It may hold more rows than the limit, so fetchRows does the cutting. Takes mutex_ itself,
// so the caller must not hold it.
base::Result<std::vector<StoreRow>> ObjectContext::visibleRows(const StoreFetch& fetch,
                                                               const std::set<std::string>& entities, size_t extraLimit,
                                                               bool& ordered) {
  auto model = this->model();
  for (;;) {
    std::shared_ptr<ObjectContext> parent;
    std::shared_ptr<PersistentStore> store;
    uint64_t settles = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      parent = parent_;
      store = store_;
      settles = settles_;
    }
    std::vector<StoreRow> rows;
    if (store) {
      StoreFetch limited = fetch;
      // A limit of 0 means none and must stay 0; adding the extra to it would turn an unlimited
      // fetch into a limited one.
      if (limited.limit > 0) limited.limit += extraLimit;
      auto fetched = store->fetch(limited);
      if (!fetched.ok()) return fetched.error();
      rows = std::move(fetched).value();
      ordered = true;
    } else if (parent) {
      auto fetched = parent->visibleRows(fetch, entities, extraLimit, ordered);
      if (!fetched.ok()) return fetched.error();
      rows = std::move(fetched).value();
    } else {
      return base::Error{kDomain, 1, label_ + ": no persistent store for a fetch of " + fetch.entity};
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A save of this level settled while the level above was read: its
    // changes may have left here before the read saw them. Read again.
    if (settles != settles_) continue;
    if (overlayPending(model.get(), fetch, entities, rows)) ordered = false;
    return rows;
  }
}

void ObjectContext::fulfillFault(ManagedObject& object) { fulfillFaults({&object}); }

void ObjectContext::fulfillFaults(const std::vector<ManagedObject*>& objects) {
  // One read per entity for all of its objects.
  std::map<std::string, std::vector<ManagedObject*>> byEntity;
  for (ManagedObject* object : objects) byEntity[object->id_.entity].push_back(object);
  for (const auto& [entity, group] : byEntity) {
    // Reading by keys through visibleRows also brings in unsaved changes of this level and of
    // those above, not just what the store holds.
    StoreFetch fetch;
    fetch.entity = entity;
    for (const ManagedObject* object : group) fetch.objectKeys.push_back(object->id_.key);
    bool ordered = false;
    auto rows = visibleRows(fetch, {entity}, 0, ordered);
    std::lock_guard<std::mutex> lock(mutex_);
    std::unordered_map<int64_t, StoreRow*> read;
    if (rows.ok()) {
      for (StoreRow& row : rows.value()) read.emplace(row.id.key, &row);
    }
    for (ManagedObject* object : group) {
      // Checked again under the lock: another thread may have loaded the object during the read
      // and even set values on it, which the older row would overwrite.
      if (!object->fault_) continue;
      object->fault_ = false;
      if (auto it = read.find(object->id_.key); it != read.end()) {
        object->values_ = std::move(it->second->values);
        continue;
      }
      // Its row could not be read or is gone: the object keeps what its fetch
      // read, as set values.
      std::vector<Values::value_type> kept;
      for (const auto& entry : std::as_const(object->values_)) {
        if (!isNone(entry.second)) kept.push_back(entry);
      }
      object->values_ = Values(std::move(kept));
    }
  }
}

// Loads the faults among these objects together, with one read per entity instead of one per
// object. Null entries, loaded objects and objects of other contexts are passed over.
void ObjectContext::fulfillFaults(const std::vector<ManagedObjectPtr>& objects) {
  std::vector<ManagedObject*> faults;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const ManagedObjectPtr& object : objects) {
      if (object && object->fault_ && object->context_.lock().get() == this) faults.push_back(object.get());
    }
  }
  if (!faults.empty()) fulfillFaults(faults);
}

// Checks the request against the model and turns it into a store fetch. Unknown entities, sort
// keys and properties fail here, before any store is read.
base::Result<StoreFetch> ObjectContext::storeFetchOf(const FetchRequest& request) const {
  auto model = this->model();
  if (!model) return base::Error{kDomain, 2, label_ + ": no model for a fetch of " + request.entityName};
  if (!model->entity(request.entityName)) {
    return base::Error{kDomain, 3, label_ + ": no entity \"" + request.entityName + "\""};
  }
  StoreFetch fetch;
  fetch.entity = request.entityName;
  fetch.sort = request.sortDescriptors;
  fetch.limit = request.fetchLimit;
  fetch.includesPropertyValues = request.includesPropertyValues;
  // A list of properties counts only for a fetch without values; a full fetch ignores it, and it
  // is then not checked against the model either.
  if (!fetch.includesPropertyValues) fetch.properties = request.propertiesToFetch;
  for (const SortDescriptor& d : fetch.sort) {
    if (!model->attribute(request.entityName, d.key)) {
      return base::Error{kDomain, 4, label_ + ": sort key \"" + d.key + "\" not in " + request.entityName};
    }
  }
  for (const std::string& name : fetch.properties) {
    if (!model->attribute(request.entityName, name)) {
      return base::Error{kDomain, 6, label_ + ": property \"" + name + "\" not in " + request.entityName};
    }
  }
  if (!request.predicateFormat.empty()) {
    auto predicate = Predicate::make(*model, request.entityName, request.predicateFormat, request.arguments);
    if (!predicate.ok()) return predicate.error();
    fetch.predicate = predicate.value();
  }
  return fetch;
}

// Asks the store alone for the runs of `key`, which is right only while no level holds pending
// changes of these entities. Any pending change, bad request, missing store or store error gives
// nullopt, and the caller has to fetch the rows instead.
std::optional<std::vector<StoreRun>> ObjectContext::storeRuns(const FetchRequest& request, const std::string& key) {
  auto made = storeFetchOf(request);
  auto model = this->model();
  auto store = persistentStoreCoordinator();
  if (!made.ok() || !store || !model->attribute(request.entityName, key)) return std::nullopt;
  auto names = model->concreteEntities(request.entityName);
  std::set<std::string> entities(names.begin(), names.end());
  if (pendingCount(entities) > 0) return std::nullopt;
  auto runs = store->runs(made.value(), key);
  // A save that reached a level meanwhile is not in the count.
  if (!runs.ok() || pendingCount(entities) > 0) return std::nullopt;
  return std::move(runs).value();
}

base::Result<std::vector<StoreRow>> ObjectContext::fetchRows(const FetchRequest& request) {
  auto made = storeFetchOf(request);
  if (!made.ok()) return made.error();
  StoreFetch fetch = std::move(made).value();
  auto model = this->model();
  auto names = model->concreteEntities(request.entityName);
  std::set<std::string> entities(names.begin(), names.end());
  bool ordered = false;
  // Pending changes can drop rows from the store's answer, so a limited fetch asks for that many
  // more. With a limit of 20 and 3 pending deletes the store is asked for 23 rows; even if all 3
  // are among them, 20 remain.
  auto fetched = visibleRows(fetch, entities, fetch.limit > 0 ? pendingCount(entities) : 0, ordered);
  if (!fetched.ok()) return fetched.error();
  std::vector<StoreRow> rows = std::move(fetched).value();
  // The store's rows come in order; this level's changes laid over them may not.
  if (!ordered) sortRows(rows, fetch.sort);
  // Cut after sorting, because rows added by pending changes stand at the end until then and would
  // be lost even if they belong first.
  if (fetch.limit > 0 && rows.size() > fetch.limit) rows.resize(fetch.limit);
  return rows;
}

// Turns the rows into objects, reusing the registered instance of a key so that one row has one
// object per context. Objects with pending changes keep their values, since a fetch must not
// overwrite unsaved edits.
base::Result<std::vector<ManagedObjectPtr>> ObjectContext::executeFetchRequestError(const FetchRequest& request) {
  auto rows = fetchRows(request);
  if (!rows.ok()) return rows.error();
  std::vector<ManagedObjectPtr> objects;
  objects.reserve(rows.value().size());
  std::lock_guard<std::mutex> lock(mutex_);
  for (StoreRow& row : rows.value()) {
    const int64_t key = row.id.key;
    ManagedObjectPtr object;
    if (auto it = registered_.find(key); it != registered_.end()) object = it->second.lock();
    if (!object) {
      object = makeObject(row.id);
      registered_[key] = object;
      object->values_ = std::move(row.values);
      // A row read without its values makes a fault: it answers for the values it was given and
      // loads the rest when another is asked for.
      object->fault_ = !row.hasValues;
    } else if (!pending_.count(key) && row.hasValues) {
      // Unchanged here: take what the levels above hold now.
      object->values_ = std::move(row.values);
      object->fault_ = false;
    } else if (!pending_.count(key) && (object->fault_ || !carries(object->values_, row.values))) {
      // Part of a row: a fault takes it as what it holds now; a loaded object
      // that reads otherwise changed above and loads again on its next read.
      object->values_ = std::move(row.values);
      object->fault_ = true;
    }
    objects.push_back(std::move(object));
  }
  purgeRegistered();
  return objects;
}

// Returns the registered object or makes a fault for the identity, without reading anything.
// Whether such a row exists is not checked here; it shows when the values are first read.
ManagedObjectPtr ObjectContext::objectWithID(const ObjectID& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto& slot = registered_[id.key];
  ManagedObjectPtr object = slot.lock();
  if (object) return object;
  object = makeObject(id);
  object->fault_ = true;
  slot = object;
  purgeRegistered();
  return object;
}

ManagedObjectPtr ObjectContext::insertNewObjectForEntityForName(const std::string& entityName) {
  auto model = this->model();
  const Entity* entity = model ? model->entity(entityName) : nullptr;
  if (!entity || entity->abstract) return nullptr;
  auto store = persistentStoreCoordinator();
  // Keys count down from -1 when the chain has no store. The key is taken before mutex_ is locked,
  // because finding the store locks it too.
  int64_t key = store ? store->newObjectKey() : --gStorelessKey;
  ManagedObjectPtr object = makeObject(ObjectID{entityName, key});
  std::lock_guard<std::mutex> lock(mutex_);
  registered_[key] = object;
  // The pending entry owns the new object, so it survives until the save even if the caller drops
  // it at once.
  pending_[key] = Pending{Kind::Insert, object->id_, {}, object, nextVersion_++};
  markDirty(key);
  return object;
}

void ObjectContext::deleteObject(const ManagedObjectPtr& object) {
  if (!object || object->context_.lock().get() != this) return;
  std::lock_guard<std::mutex> lock(mutex_);
  object->deleted_ = true;
  int64_t key = object->id_.key;
  markDirty(key);
  auto it = pending_.find(key);
  // An insert not yet handed up disappears; one being saved must be deleted above.
  if (it != pending_.end() && it->second.kind == Kind::Insert && !savingInserts_.count(key)) {
    pending_.erase(it);
    return;
  }
  pending_[key] = Pending{Kind::Delete, object->id_, {}, object, nextVersion_++};
}

// Copies the pending changes under the lock, hands them up unlocked, and settles them once the
// level above has taken them. With a parent and no store the changes reach only the parent, which
// must be saved in turn. A level that has its own store writes there, even if it also has a
// parent.
base::Status ObjectContext::save() {
  std::shared_ptr<ObjectContext> parent;
  std::shared_ptr<PersistentStore> store;
  std::vector<Change> changes;
  std::vector<Saved> saved;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pending_.empty()) return {};
    parent = parent_;
    store = store_;
    if (!parent && !store) return base::Error{kDomain, 5, label_ + ": save without a persistent store"};
    // Sized at once: a vector grown by doubling frees large blocks again
    // and again, and each such free makes the allocator sweep its small ones.
    changes.reserve(pending_.size());
    saved.reserve(pending_.size());
    for (const auto& [key, pending] : pending_) {
      Change change{pending.kind, pending.id, {}, pending.changed};
      if (pending.object && pending.kind != Kind::Delete) change.values = pending.object->values_;
      if (pending.kind == Kind::Insert) {
        // An insert counts every value it holds as changed, since the level above has nothing of
        // the row yet.
        for (const auto& [name, value] : std::as_const(change.values)) change.changed.insert(name);
        // Marks the insert as on its way up, so that a delete arriving during the save is kept as
        // a delete and not simply cancelled out.
        savingInserts_.insert(key);
      }
      saved.push_back({key, pending.version, pending.kind});
      changes.push_back(std::move(change));
    }
  }
  // A main-queue context also announces what it saved itself (its own edits
  // are heard nowhere else); what a child merged is heard a second time.
  auto announce = [this, &changes] {
    if (type_ != ConcurrencyType::MainQueue || !hasObservers()) return;
    ObjectsDidChange note;
    for (const Change& change : changes) {
      auto& list = change.kind == Kind::Insert   ? note.inserted
                   : change.kind == Kind::Update ? note.updated
                                                 : note.deleted;
      list.push_back(change.id);
    }
    notify(std::move(note));
  };
  // The changes stay here until the level above holds them (see visibleRows).
  // The level above takes their values; from here `changes` is only announced.
  if (!store) {
    // merge must come before settleSaved: in the other order a fetch between the two would find
    // the changes on neither level.
    parent->merge(changes);
    settleSaved(saved);
    announce();
    return {};
  }
  std::vector<StoreChange> storeChanges;
  storeChanges.reserve(changes.size());
  for (const Change& change : changes) {
    StoreChange out;
    out.id = change.id;
    switch (change.kind) {
      case Kind::Insert:
        out.kind = StoreChange::Kind::Insert;
        for (const auto& [name, value] : std::as_const(change.values)) {
          // Unset values are left out of an insert. An update below does write them, as it has to
          // clear what the row held before.
          if (!isNone(value)) out.values[name] = value;
        }
        break;
      case Kind::Update: {
        out.kind = StoreChange::Kind::Update;
        const Values& values = change.values;
        // Every attribute changed (a whole record written): the values as they are.
        bool whole = true;
        for (const auto& [name, value] : values) whole = whole && change.changed.contains(name);
        // The counts must agree as well: with 3 values held and 4 names changed, one changed name
        // has no value. That update takes the loop below, which writes an empty value for the
        // missing name.
        if (whole && change.changed.size() == values.size()) {
          out.values = values;
          break;
        }
        for (const std::string& name : change.changed) {
          auto it = values.find(name);
          out.values[name] = it == values.end() ? Value{} : it->second;
        }
        break;
      }
      case Kind::Delete:
        out.kind = StoreChange::Kind::Delete;
        break;
    }
    storeChanges.push_back(std::move(out));
  }
  base::Status status = store->save(storeChanges);
  if (status.ok()) {
    settleSaved(saved);
    announce();
  } else {
    // Everything stays for the next save.
    std::lock_guard<std::mutex> lock(mutex_);
    // The inserts never reached the store, so they are no longer under way; deleting one now may
    // drop it without a trace again.
    for (const Saved& taken : saved) {
      if (taken.kind == Kind::Insert) savingInserts_.erase(taken.key);
    }
  }
  return status;
}

// Removes what a finished save handed up, except entries that changed while it ran. The count of
// settles goes up under the same lock, so a fetch that read the level above before the save
// arrived notices and reads again.
void ObjectContext::settleSaved(const std::vector<Saved>& saved) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++settles_;
  for (const Saved& taken : saved) {
    markDirty(taken.key);
    if (taken.kind == Kind::Insert) savingInserts_.erase(taken.key);
    auto it = pending_.find(taken.key);
    if (it == pending_.end()) continue;
    // If the save took version 7 and a setValue made it 9 meanwhile, the entry stays and goes up
    // with the next save. Dropping it would lose that later edit.
    if (it->second.version == taken.version) {
      pending_.erase(it);
    } else if (taken.kind == Kind::Insert && it->second.kind == Kind::Insert) {
      // Changed meanwhile: the level above has the row now, so it goes up as
      // an update of every attribute.
      it->second.kind = Kind::Update;
      if (it->second.object) {
        for (const auto& [name, value] : std::as_const(it->second.object->values_)) it->second.changed.insert(name);
      }
    }
  }
}

// Takes the changes of a child's save into this level as its own pending changes. It moves the
// values and changed names out of `changes`, leaving the kinds and identities for the child to
// announce.
void ObjectContext::merge(std::vector<Change>& changes) {
  // Heard on a main-queue context only, and only by its observers.
  const bool announced = type_ == ConcurrencyType::MainQueue && hasObservers();
  ObjectsDidChange note;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Change& change : changes) {
      int64_t key = change.id.key;
      markDirty(key);
      ManagedObjectPtr object;
      if (auto it = registered_.find(key); it != registered_.end()) object = it->second.lock();
      switch (change.kind) {
        case Kind::Insert: {
          if (!object) {
            object = makeObject(change.id);
            registered_[key] = object;
          }
          // Also clears the deleted mark, as an object already registered under this key may have
          // been deleted here before.
          object->values_ = std::move(change.values);
          object->fault_ = false;
          object->deleted_ = false;
          pending_[key] = Pending{Kind::Insert, change.id, std::move(change.changed), object, nextVersion_++};
          if (announced) note.inserted.push_back(change.id);
          break;
        }
        case Kind::Update: {
          auto it = pending_.find(key);
          if (it != pending_.end() && it->second.kind == Kind::Delete) break;  // deleted here: the delete stands
          if (!object) {
            object = makeObject(change.id);
            registered_[key] = object;
            // A new object or a fault takes the child's whole set of values, so it is complete and
            // needs no load afterwards.
            object->values_ = std::move(change.values);
          } else if (object->fault_) {
            object->values_ = std::move(change.values);
            object->fault_ = false;
          } else {
            // A loaded object takes only the names the child changed. Edits made here to other
            // attributes stay, even if the child's copy holds older values for them.
            for (const std::string& name : change.changed) {
              const Values& values = change.values;
              auto v = values.find(name);
              object->values_[name] = v == values.end() ? Value{} : v->second;
            }
          }
          if (it == pending_.end()) {
            // An update of an object already pending here joins that entry instead of replacing
            // it: an insert stays an insert, and the names changed earlier still go up with the
            // next save.
            pending_[key] = Pending{Kind::Update, change.id, std::move(change.changed), object, nextVersion_++};
          } else {
            it->second.object = object;
            it->second.changed.insert(change.changed.begin(), change.changed.end());
            it->second.version = nextVersion_++;
          }
          if (announced) note.updated.push_back(change.id);
          break;
        }
        case Kind::Delete: {
          if (object) object->deleted_ = true;
          auto it = pending_.find(key);
          // An insert that never left this level cancels out with the delete. In every other case
          // the delete must go up, whether the row is above already or just being saved there.
          if (it != pending_.end() && it->second.kind == Kind::Insert && !savingInserts_.count(key)) {
            pending_.erase(it);
          } else {
            pending_[key] = Pending{Kind::Delete, change.id, {}, object, nextVersion_++};
          }
          if (announced) note.deleted.push_back(change.id);
          break;
        }
      }
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    purgeRegistered();
  }
  if (announced) notify(std::move(note));
}

void ObjectContext::purgeRegistered() {
  // Objects nobody holds leave the registry, so a long run does not grow it.
  if (registered_.size() <= purgeAt_) return;
  std::erase_if(registered_, [](const auto& entry) { return entry.second.expired(); });
  // The next sweep waits until the registry has doubled, which keeps the cost per added object
  // low: with 3000 live objects left it comes past 6000 entries, with 100 left past 1024. The
  // caller holds mutex_.
  purgeAt_ = std::max<size_t>(1024, registered_.size() * 2);
}

uint64_t ObjectContext::addObjectsDidChangeObserver(ObjectsDidChangeObserver observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  uint64_t token = nextObserver_++;
  observers_[token] = std::move(observer);
  return token;
}

void ObjectContext::removeObjectsDidChangeObserver(uint64_t token) {
  std::lock_guard<std::mutex> lock(mutex_);
  observers_.erase(token);
}

bool ObjectContext::hasObservers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !observers_.empty();
}

// Tells the observers on the main thread: at once when already there, otherwise queued, so a save
// on another thread returns before they have heard. The context is held weakly, and a queued
// notice is dropped if it has gone.
void ObjectContext::notify(ObjectsDidChange change) {
  std::weak_ptr<ObjectContext> weakSelf = weak_from_this();
  auto deliver = [weakSelf, change = std::move(change)] {
    auto self = weakSelf.lock();
    if (!self) return;
    std::map<uint64_t, ObjectsDidChangeObserver> observers;
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      // Called from a copy and without the lock, so an observer may use the context, or add and
      // remove observers. One removed by another observer during this round can still be called
      // once more.
      observers = self->observers_;
    }
    for (const auto& [token, observer] : observers) observer(change);
  };
  if (isMainThread())
    deliver();
  else
    mainQueue().async(std::move(deliver));
}

}  // namespace platform::objectstore

#include "platform/objectstore/ObjectContext.h"

#include <algorithm>
#include <atomic>

#include "platform/Dispatch.h"

namespace platform::objectstore {

namespace {

constexpr const char* kDomain = "ObjectContext";

// Keys of objects inserted in a chain without a store: negative, so they can
// never meet a store's keys.
std::atomic<int64_t> gStorelessKey{0};

}  // namespace

Value ManagedObject::value(const std::string& key) const {
  auto context = context_.lock();
  if (!context) {
    auto it = values_.find(key);
    return it == values_.end() ? Value{} : it->second;
  }
  bool fault;
  {
    std::lock_guard<std::mutex> lock(context->mutex_);
    fault = fault_;
  }
  if (fault) context->fulfillFault(const_cast<ManagedObject&>(*this));
  std::lock_guard<std::mutex> lock(context->mutex_);
  auto it = values_.find(key);
  return it == values_.end() ? Value{} : it->second;
}

void ManagedObject::setValue(const std::string& key, Value value) {
  auto context = context_.lock();
  if (!context) return;
  auto model = context->model();
  const Attribute* attribute = model ? model->attribute(id_.entity, key) : nullptr;
  if (!attribute) return;
  Value coerced = coerce(value, attribute->kind);
  bool fault;
  {
    std::lock_guard<std::mutex> lock(context->mutex_);
    fault = fault_;
  }
  if (fault) context->fulfillFault(*this);
  ManagedObjectPtr self = context->registeredObject(id_.key);
  std::lock_guard<std::mutex> lock(context->mutex_);
  if (deleted_) return;
  values_[key] = std::move(coerced);
  if (self.get() == this) context->markChanged(self, key);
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

void ObjectContext::performBlockAndWait(const std::function<void()>& work) {
  if (type_ == ConcurrencyType::MainQueue) {
    if (isMainThread()) work();
    else mainQueue().sync(work);
  } else {
    if (queue_->isCurrent()) work();
    else queue_->sync(work);
  }
}

bool ObjectContext::hasChanges() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !pending_.empty();
}

ManagedObjectPtr ObjectContext::registeredObject(int64_t key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = registered_.find(key);
  return it == registered_.end() ? nullptr : it->second.lock();
}

void ObjectContext::markChanged(const ManagedObjectPtr& object, const std::string& key) {
  auto [it, added] = pending_.try_emplace(object->id_.key);
  if (added) {
    it->second.kind = Kind::Update;
    it->second.id = object->id_;
  }
  if (it->second.kind == Kind::Delete) return;
  it->second.object = object;
  it->second.changed.insert(key);
  it->second.version = nextVersion_++;
}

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

base::Result<std::map<int64_t, ObjectContext::Row>> ObjectContext::visibleRows(const StoreFetch& fetch,
                                                                                const std::set<std::string>& entities,
                                                                                size_t extraLimit) {
  // This level's changes are taken before the level above is read: a save
  // keeps them here until the level above holds them, so whichever moment
  // the read meets, no change is missing.
  struct Overlay {
    int64_t key;
    ObjectID id;
    bool removed;
    Values values;
  };
  std::vector<Overlay> overlay;
  std::shared_ptr<ObjectContext> parent;
  std::shared_ptr<PersistentStore> store;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    parent = parent_;
    store = store_;
    for (const auto& [key, pending] : pending_) {
      if (!entities.count(pending.id.entity)) continue;
      if (fetch.objectKey && key != *fetch.objectKey) continue;
      bool removed = pending.kind == Kind::Delete || !pending.object;
      overlay.push_back({key, pending.id, removed, removed ? Values{} : pending.object->values_});
    }
  }
  std::map<int64_t, Row> rows;
  if (store) {
    StoreFetch limited = fetch;
    if (limited.limit > 0) limited.limit += extraLimit;
    auto fetched = store->fetch(limited);
    if (!fetched.ok()) return fetched.error();
    for (StoreRow& row : fetched.value()) {
      int64_t key = row.id.key;
      rows.emplace(key, Row{std::move(row.id), std::move(row.values), row.hasValues});
    }
  } else if (parent) {
    auto fetched = parent->visibleRows(fetch, entities, extraLimit);
    if (!fetched.ok()) return fetched.error();
    rows = std::move(fetched).value();
  } else {
    return base::Error{kDomain, 1, label_ + ": no persistent store for a fetch of " + fetch.entity};
  }
  for (Overlay& change : overlay) {
    if (!change.removed && (!fetch.predicate || fetch.predicate->evaluate(change.values))) {
      rows[change.key] = Row{change.id, std::move(change.values), true};
    } else {
      rows.erase(change.key);
    }
  }
  return rows;
}

void ObjectContext::fulfillFault(ManagedObject& object) {
  StoreFetch fetch;
  fetch.entity = object.id_.entity;
  fetch.objectKey = object.id_.key;
  auto rows = visibleRows(fetch, {object.id_.entity}, 0);
  std::lock_guard<std::mutex> lock(mutex_);
  if (!object.fault_) return;
  object.fault_ = false;
  if (!rows.ok()) return;  // the object stays empty: its row could not be read
  auto it = rows.value().find(object.id_.key);
  if (it != rows.value().end()) object.values_ = it->second.values;
}

base::Result<std::vector<ManagedObjectPtr>> ObjectContext::executeFetchRequestError(const FetchRequest& request) {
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
  for (const SortDescriptor& d : fetch.sort) {
    if (!model->attribute(request.entityName, d.key)) {
      return base::Error{kDomain, 4, label_ + ": sort key \"" + d.key + "\" not in " + request.entityName};
    }
  }
  if (!request.predicateFormat.empty()) {
    auto predicate = Predicate::make(*model, request.entityName, request.predicateFormat, request.arguments);
    if (!predicate.ok()) return predicate.error();
    fetch.predicate = predicate.value();
  }
  auto names = model->concreteEntities(request.entityName);
  std::set<std::string> entities(names.begin(), names.end());
  auto rows = visibleRows(fetch, entities, fetch.limit > 0 ? pendingCount(entities) : 0);
  if (!rows.ok()) return rows.error();

  std::vector<ManagedObjectPtr> objects;
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [key, row] : rows.value()) {
    ManagedObjectPtr object;
    if (auto it = registered_.find(key); it != registered_.end()) object = it->second.lock();
    if (!object) {
      object.reset(new ManagedObject(row.id, weak_from_this()));
      registered_[key] = object;
      object->values_ = std::move(row.values);
      object->fault_ = !row.hasValues;
    } else if (!pending_.count(key) && row.hasValues) {
      // Unchanged here: take what the levels above hold now.
      object->values_ = std::move(row.values);
      object->fault_ = false;
    }
    objects.push_back(std::move(object));
  }
  if (!fetch.sort.empty()) {
    std::stable_sort(objects.begin(), objects.end(), [&](const ManagedObjectPtr& a, const ManagedObjectPtr& b) {
      for (const SortDescriptor& d : fetch.sort) {
        auto ia = a->values_.find(d.key), ib = b->values_.find(d.key);
        int c = compareValues(ia == a->values_.end() ? Value{} : ia->second,
                              ib == b->values_.end() ? Value{} : ib->second);
        if (c != 0) return d.ascending ? c < 0 : c > 0;
      }
      return false;
    });
  }
  if (fetch.limit > 0 && objects.size() > fetch.limit) objects.resize(fetch.limit);
  purgeRegistered();
  return objects;
}

ManagedObjectPtr ObjectContext::insertNewObjectForEntityForName(const std::string& entityName) {
  auto model = this->model();
  const Entity* entity = model ? model->entity(entityName) : nullptr;
  if (!entity || entity->abstract) return nullptr;
  auto store = persistentStoreCoordinator();
  int64_t key = store ? store->newObjectKey() : --gStorelessKey;
  ManagedObjectPtr object(new ManagedObject(ObjectID{entityName, key}, weak_from_this()));
  std::lock_guard<std::mutex> lock(mutex_);
  registered_[key] = object;
  pending_[key] = Pending{Kind::Insert, object->id_, {}, object, nextVersion_++};
  return object;
}

void ObjectContext::deleteObject(const ManagedObjectPtr& object) {
  if (!object || object->context_.lock().get() != this) return;
  std::lock_guard<std::mutex> lock(mutex_);
  object->deleted_ = true;
  int64_t key = object->id_.key;
  auto it = pending_.find(key);
  // An insert not yet handed up disappears; one being saved must be deleted above.
  if (it != pending_.end() && it->second.kind == Kind::Insert && !savingInserts_.count(key)) {
    pending_.erase(it);
    return;
  }
  pending_[key] = Pending{Kind::Delete, object->id_, {}, object, nextVersion_++};
}

base::Status ObjectContext::save() {
  std::shared_ptr<ObjectContext> parent;
  std::shared_ptr<PersistentStore> store;
  std::vector<Change> changes;
  std::map<int64_t, std::pair<uint64_t, Kind>> saved;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pending_.empty()) return {};
    parent = parent_;
    store = store_;
    if (!parent && !store) return base::Error{kDomain, 5, label_ + ": save without a persistent store"};
    for (const auto& [key, pending] : pending_) {
      Change change{pending.kind, pending.id, {}, pending.changed};
      if (pending.object && pending.kind != Kind::Delete) change.values = pending.object->values_;
      if (pending.kind == Kind::Insert) {
        for (const auto& [name, value] : change.values) change.changed.insert(name);
        savingInserts_.insert(key);
      }
      saved[key] = {pending.version, pending.kind};
      changes.push_back(std::move(change));
    }
  }
  // A main-queue context also announces what it saved itself (its own edits
  // are heard nowhere else); what a child merged is heard a second time.
  auto announce = [this, &changes] {
    if (type_ != ConcurrencyType::MainQueue) return;
    ObjectsDidChange note;
    for (const Change& change : changes) {
      auto& list = change.kind == Kind::Insert ? note.inserted
                   : change.kind == Kind::Update ? note.updated
                                                 : note.deleted;
      list.push_back(change.id);
    }
    notify(std::move(note));
  };
  // The changes stay here until the level above holds them (see visibleRows).
  if (!store) {
    parent->merge(changes);
    settleSaved(saved);
    announce();
    return {};
  }
  std::vector<StoreChange> storeChanges;
  for (const Change& change : changes) {
    StoreChange out;
    out.id = change.id;
    switch (change.kind) {
      case Kind::Insert:
        out.kind = StoreChange::Kind::Insert;
        for (const auto& [name, value] : change.values) {
          if (!isNone(value)) out.values[name] = value;
        }
        break;
      case Kind::Update:
        out.kind = StoreChange::Kind::Update;
        for (const std::string& name : change.changed) {
          auto it = change.values.find(name);
          out.values[name] = it == change.values.end() ? Value{} : it->second;
        }
        break;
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
    for (const auto& [key, taken] : saved) {
      if (taken.second == Kind::Insert) savingInserts_.erase(key);
    }
  }
  return status;
}

void ObjectContext::settleSaved(const std::map<int64_t, std::pair<uint64_t, Kind>>& saved) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [key, taken] : saved) {
    if (taken.second == Kind::Insert) savingInserts_.erase(key);
    auto it = pending_.find(key);
    if (it == pending_.end()) continue;
    if (it->second.version == taken.first) {
      pending_.erase(it);
    } else if (taken.second == Kind::Insert && it->second.kind == Kind::Insert) {
      // Changed meanwhile: the level above has the row now, so it goes up as
      // an update of every attribute.
      it->second.kind = Kind::Update;
      if (it->second.object) {
        for (const auto& [name, value] : it->second.object->values_) it->second.changed.insert(name);
      }
    }
  }
}

void ObjectContext::merge(const std::vector<Change>& changes) {
  ObjectsDidChange note;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Change& change : changes) {
      int64_t key = change.id.key;
      ManagedObjectPtr object;
      if (auto it = registered_.find(key); it != registered_.end()) object = it->second.lock();
      switch (change.kind) {
        case Kind::Insert: {
          if (!object) {
            object.reset(new ManagedObject(change.id, weak_from_this()));
            registered_[key] = object;
          }
          object->values_ = change.values;
          object->fault_ = false;
          object->deleted_ = false;
          pending_[key] = Pending{Kind::Insert, change.id, change.changed, object, nextVersion_++};
          note.inserted.push_back(change.id);
          break;
        }
        case Kind::Update: {
          auto it = pending_.find(key);
          if (it != pending_.end() && it->second.kind == Kind::Delete) break;  // deleted here: the delete stands
          if (!object) {
            object.reset(new ManagedObject(change.id, weak_from_this()));
            registered_[key] = object;
            object->values_ = change.values;
          } else if (object->fault_) {
            object->values_ = change.values;
            object->fault_ = false;
          } else {
            for (const std::string& name : change.changed) {
              auto v = change.values.find(name);
              object->values_[name] = v == change.values.end() ? Value{} : v->second;
            }
          }
          if (it == pending_.end()) {
            pending_[key] = Pending{Kind::Update, change.id, change.changed, object, nextVersion_++};
          } else {
            it->second.object = object;
            it->second.changed.insert(change.changed.begin(), change.changed.end());
            it->second.version = nextVersion_++;
          }
          note.updated.push_back(change.id);
          break;
        }
        case Kind::Delete: {
          if (object) object->deleted_ = true;
          auto it = pending_.find(key);
          if (it != pending_.end() && it->second.kind == Kind::Insert && !savingInserts_.count(key)) {
            pending_.erase(it);
          } else {
            pending_[key] = Pending{Kind::Delete, change.id, {}, object, nextVersion_++};
          }
          note.deleted.push_back(change.id);
          break;
        }
      }
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    purgeRegistered();
  }
  if (type_ == ConcurrencyType::MainQueue) notify(std::move(note));
}

void ObjectContext::purgeRegistered() {
  // Objects nobody holds leave the registry, so a long run does not grow it.
  if (registered_.size() <= purgeAt_) return;
  std::erase_if(registered_, [](const auto& entry) { return entry.second.expired(); });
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

void ObjectContext::notify(ObjectsDidChange change) {
  std::weak_ptr<ObjectContext> weakSelf = weak_from_this();
  auto deliver = [weakSelf, change = std::move(change)] {
    auto self = weakSelf.lock();
    if (!self) return;
    std::map<uint64_t, ObjectsDidChangeObserver> observers;
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      observers = self->observers_;
    }
    for (const auto& [token, observer] : observers) observer(change);
  };
  if (isMainThread()) deliver();
  else mainQueue().async(std::move(deliver));
}

}  // namespace platform::objectstore

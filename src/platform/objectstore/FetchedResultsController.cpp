#include "platform/objectstore/FetchedResultsController.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace platform::objectstore {

FetchedResultsControllerDelegate::~FetchedResultsControllerDelegate() = default;
void FetchedResultsControllerDelegate::controllerWillChangeContent(FetchedResultsController&) {}
void FetchedResultsControllerDelegate::controllerDidChangeSection(FetchedResultsController&, const FetchedSectionInfo&,
                                                                  size_t, FetchedResultsChangeType) {}
void FetchedResultsControllerDelegate::controllerDidChangeObject(FetchedResultsController&, const ManagedObjectPtr&,
                                                                 std::optional<ui::IndexPath>, FetchedResultsChangeType,
                                                                 std::optional<ui::IndexPath>) {}
void FetchedResultsControllerDelegate::controllerDidChangeContent(FetchedResultsController&) {}

namespace {

struct Place {
  ui::IndexPath path;
  Value sectionKey;
  size_t commonRank = 0;  // position among the objects in both lists
};

using Places = std::unordered_map<int64_t, Place>;

Places places(const std::vector<FetchedSectionInfo>& sections) {
  Places out;
  for (size_t s = 0; s < sections.size(); ++s) {
    for (size_t r = 0; r < sections[s].objectIDs.size(); ++r) {
      out[sections[s].objectIDs[r].key] = Place{{s, r}, sections[s].key, 0};
    }
  }
  return out;
}

// Numbers the objects found in both lists in the order of `sections`.
void rankCommon(const std::vector<FetchedSectionInfo>& sections, Places& own, const Places& other) {
  size_t rank = 0;
  for (const auto& section : sections) {
    for (const ObjectID& id : section.objectIDs) {
      if (other.count(id.key)) own[id.key].commonRank = rank++;
    }
  }
}

// Whether every attribute reads the same in both, an absent value reading
// as none. Values left unchanged share their entries, which settles most.
bool sameReadings(const Values& a, const Values& b) {
  if (a == b) return true;
  auto ia = a.begin(), ib = b.begin();
  while (ia != a.end() || ib != b.end()) {
    if (ib == b.end() || (ia != a.end() && ia->first < ib->first)) {
      if (!isNone(ia->second)) return false;
      ++ia;
    } else if (ia == a.end() || ib->first < ia->first) {
      if (!isNone(ib->second)) return false;
      ++ib;
    } else {
      if (ia->second != ib->second) return false;
      ++ia;
      ++ib;
    }
  }
  return true;
}

bool hasKey(const std::vector<FetchedSectionInfo>& sections, const Value& key) {
  for (const auto& section : sections) {
    if (compareValues(section.key, key) == 0) return true;
  }
  return false;
}

}  // namespace

std::shared_ptr<FetchedResultsController> FetchedResultsController::create(FetchRequest request,
                                                                           std::shared_ptr<ObjectContext> context,
                                                                           std::string sectionNameKeyPath) {
  return std::shared_ptr<FetchedResultsController>(
      new FetchedResultsController(std::move(request), std::move(context), std::move(sectionNameKeyPath)));
}

FetchedResultsController::FetchedResultsController(FetchRequest request, std::shared_ptr<ObjectContext> context,
                                                   std::string keyPath)
    : request_(std::move(request)), context_(std::move(context)), sectionNameKeyPath_(std::move(keyPath)) {
  // A lazy list cuts its sections without loading the objects.
  std::vector<std::string>& read = request_.propertiesToFetch;
  if (!request_.includesPropertyValues && !sectionNameKeyPath_.empty() &&
      std::find(read.begin(), read.end(), sectionNameKeyPath_) == read.end()) {
    read.push_back(sectionNameKeyPath_);
  }
}

FetchedResultsController::~FetchedResultsController() {
  if (observer_ && context_) context_->removeObjectsDidChangeObserver(*observer_);
}

base::Result<FetchedResultsController::Fetched> FetchedResultsController::fetch() {
  Fetched out;
  auto add = [&out](const ObjectID& id, Value key) {
    if (out.sections.empty() || compareValues(out.sections.back().key, key) != 0) {
      out.sections.push_back({std::move(key), {}});
    }
    out.sections.back().objectIDs.push_back(id);
  };
  if (request_.includesPropertyValues) {
    auto found = context_->executeFetchRequestError(request_);
    if (!found.ok()) return found.error();
    out.objects.reserve(found.value().size());
    for (ManagedObjectPtr& object : found.value()) {
      add(object->objectID(), sectionNameKeyPath_.empty() ? Value{} : object->value(sectionNameKeyPath_));
      out.objects.emplace(object->objectID().key, std::move(object));
    }
    return out;
  }
  auto rows = context_->fetchRows(request_);
  if (!rows.ok()) return rows.error();
  for (const StoreRow& row : rows.value()) {
    auto key = sectionNameKeyPath_.empty() ? row.values.end() : row.values.find(sectionNameKeyPath_);
    add(row.id, key == row.values.end() ? Value{} : key->second);
  }
  return out;
}

base::Status FetchedResultsController::performFetch() {
  // Following starts even when this fetch fails: the next change tries again.
  if (!observer_) {
    std::weak_ptr<FetchedResultsController> weakSelf = weak_from_this();
    observer_ = context_->addObjectsDidChangeObserver([weakSelf](const ObjectsDidChange&) {
      if (auto self = weakSelf.lock()) self->contextDidChange();
    });
  }
  auto fetched = fetch();
  if (!fetched.ok()) return fetched.error();
  sections_ = std::move(fetched.value().sections);
  loadedAhead_.clear();
  if (request_.includesPropertyValues) {
    objects_ = std::move(fetched.value().objects);
  } else if (!objects_.empty()) {
    const Places listed = places(sections_);
    std::erase_if(objects_, [&listed](const auto& held) { return !listed.count(held.first); });
  }
  values_ = snapshot();
  return {};
}

ManagedObjectPtr FetchedResultsController::objectAtIndexPath(const ui::IndexPath& path) {
  if (path.section >= sections_.size() || path.row >= sections_[path.section].objectIDs.size()) return nullptr;
  const ObjectID& id = sections_[path.section].objectIDs[path.row];
  auto [held, added] = objects_.try_emplace(id.key);
  if (added) {
    if (auto ahead = loadedAhead_.find(id.key); ahead != loadedAhead_.end()) {
      held->second = std::move(ahead->second);
      loadedAhead_.erase(ahead);
    } else {
      loadAhead(path);
      held->second = std::move(loadedAhead_.at(id.key));
      loadedAhead_.erase(id.key);
    }
    // Handed out the first time: its values as they are now, so that a change of them is told.
    values_.insert_or_assign(id.key, held->second->values());
  }
  return held->second;
}

void FetchedResultsController::loadAhead(const ui::IndexPath& from) {
  // The object asked for and those after it not made yet, in one read: a
  // table asks for the rows of a screen one after another.
  std::vector<ManagedObjectPtr> batch;
  for (size_t s = from.section, r = from.row; s < sections_.size() && batch.size() < kLoadAhead; ++s, r = 0) {
    for (; r < sections_[s].objectIDs.size() && batch.size() < kLoadAhead; ++r) {
      const ObjectID& id = sections_[s].objectIDs[r];
      if (objects_.count(id.key) && objects_.at(id.key)) continue;
      if (loadedAhead_.count(id.key)) continue;
      batch.push_back(context_->objectWithID(id));
    }
  }
  context_->fulfillFaults(batch);
  for (ManagedObjectPtr& object : batch) loadedAhead_.emplace(object->objectID().key, std::move(object));
}

std::optional<ui::IndexPath> FetchedResultsController::indexPathForObject(const ManagedObjectPtr& object) const {
  if (!object) return std::nullopt;
  for (size_t s = 0; s < sections_.size(); ++s) {
    for (size_t r = 0; r < sections_[s].objectIDs.size(); ++r) {
      if (sections_[s].objectIDs[r] == object->objectID()) return ui::IndexPath{s, r};
    }
  }
  return std::nullopt;
}

ManagedObjectPtr FetchedResultsController::objectOf(const ObjectID& id) const {
  auto held = objects_.find(id.key);
  return held != objects_.end() ? held->second : context_->objectWithID(id);
}

std::map<int64_t, Values> FetchedResultsController::snapshot() const {
  std::map<int64_t, Values> out;
  for (const auto& [key, object] : objects_) {
    if (std::optional<Values> loaded = object->loadedValues()) out.emplace(key, std::move(*loaded));
  }
  return out;
}

void FetchedResultsController::contextDidChange() {
  auto fetched = fetch();
  if (!fetched.ok()) return;  // the list stays as it was; the next change tries again
  std::vector<FetchedSectionInfo> before = std::move(sections_);
  std::unordered_map<int64_t, ManagedObjectPtr> heldBefore = std::move(objects_);
  loadedAhead_.clear();
  sections_ = std::move(fetched.value().sections);
  const std::vector<FetchedSectionInfo>& after = sections_;

  Places oldPlaces = places(before), newPlaces = places(after);
  rankCommon(before, oldPlaces, newPlaces);
  rankCommon(after, newPlaces, oldPlaces);
  objects_.clear();
  if (request_.includesPropertyValues) {
    objects_ = std::move(fetched.value().objects);
  } else {
    for (auto& [key, object] : heldBefore) {
      if (newPlaces.count(key)) objects_.emplace(key, object);
    }
  }
  std::map<int64_t, Values> valuesBefore = std::move(values_);

  struct SectionChange {
    size_t index;
    FetchedSectionInfo info;
    FetchedResultsChangeType type;
  };
  struct ObjectChange {
    ManagedObjectPtr object;
    std::optional<ui::IndexPath> from, to;
    FetchedResultsChangeType type;
  };
  std::vector<SectionChange> sectionChanges;
  std::vector<ObjectChange> objectChanges;
  for (size_t s = 0; s < before.size(); ++s) {
    if (!hasKey(after, before[s].key)) sectionChanges.push_back({s, before[s], FetchedResultsChangeType::Delete});
  }
  for (size_t s = 0; s < after.size(); ++s) {
    if (!hasKey(before, after[s].key)) sectionChanges.push_back({s, after[s], FetchedResultsChangeType::Insert});
  }
  for (const auto& section : before) {
    for (const ObjectID& id : section.objectIDs) {
      if (newPlaces.count(id.key)) continue;
      auto held = heldBefore.find(id.key);
      ManagedObjectPtr object = held != heldBefore.end() ? held->second : context_->objectWithID(id);
      objectChanges.push_back({object, oldPlaces[id.key].path, std::nullopt, FetchedResultsChangeType::Delete});
    }
  }
  for (const auto& section : after) {
    for (const ObjectID& id : section.objectIDs) {
      auto old = oldPlaces.find(id.key);
      const Place& now = newPlaces[id.key];
      if (old == oldPlaces.end()) {
        objectChanges.push_back({objectOf(id), std::nullopt, now.path, FetchedResultsChangeType::Insert});
      } else if (compareValues(old->second.sectionKey, now.sectionKey) != 0 ||
                 old->second.commonRank != now.commonRank) {
        objectChanges.push_back({objectOf(id), old->second.path, now.path, FetchedResultsChangeType::Move});
      } else if (auto seen = valuesBefore.find(id.key); seen != valuesBefore.end()) {
        // Held before and now: its values as seen then against its values now.
        auto held = objects_.find(id.key);
        if (held != objects_.end() && !sameReadings(seen->second, held->second->values())) {
          objectChanges.push_back({held->second, old->second.path, std::nullopt, FetchedResultsChangeType::Update});
        }
      }
    }
  }
  values_ = snapshot();
  if (sectionChanges.empty() && objectChanges.empty()) return;
  auto listener = delegate.lock();
  if (!listener) return;
  auto self = shared_from_this();  // a delegate may drop the controller meanwhile
  listener->controllerWillChangeContent(*this);
  for (const auto& c : sectionChanges) listener->controllerDidChangeSection(*this, c.info, c.index, c.type);
  for (const auto& c : objectChanges) listener->controllerDidChangeObject(*this, c.object, c.from, c.type, c.to);
  listener->controllerDidChangeContent(*this);
}

}  // namespace platform::objectstore

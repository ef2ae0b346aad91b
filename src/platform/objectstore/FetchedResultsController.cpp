#include "platform/objectstore/FetchedResultsController.h"

#include <map>

namespace platform::objectstore {

FetchedResultsControllerDelegate::~FetchedResultsControllerDelegate() = default;
void FetchedResultsControllerDelegate::controllerWillChangeContent(FetchedResultsController&) {}
void FetchedResultsControllerDelegate::controllerDidChangeSection(FetchedResultsController&,
                                                                  const FetchedSectionInfo&, size_t,
                                                                  FetchedResultsChangeType) {}
void FetchedResultsControllerDelegate::controllerDidChangeObject(FetchedResultsController&, const ManagedObjectPtr&,
                                                                 std::optional<ui::IndexPath>,
                                                                 FetchedResultsChangeType,
                                                                 std::optional<ui::IndexPath>) {}
void FetchedResultsControllerDelegate::controllerDidChangeContent(FetchedResultsController&) {}

namespace {

struct Place {
  ui::IndexPath path;
  Value sectionKey;
  size_t commonRank = 0;  // position among the objects in both lists
};

std::map<int64_t, Place> places(const std::vector<FetchedSectionInfo>& sections) {
  std::map<int64_t, Place> out;
  for (size_t s = 0; s < sections.size(); ++s) {
    for (size_t r = 0; r < sections[s].objects.size(); ++r) {
      out[sections[s].objects[r]->objectID().key] = Place{{s, r}, sections[s].key, 0};
    }
  }
  return out;
}

// Numbers the objects found in both lists in the order of `sections`.
void rankCommon(const std::vector<FetchedSectionInfo>& sections, std::map<int64_t, Place>& own,
                const std::map<int64_t, Place>& other) {
  size_t rank = 0;
  for (const auto& section : sections) {
    for (const auto& object : section.objects) {
      int64_t key = object->objectID().key;
      if (other.count(key)) own[key].commonRank = rank++;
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
    : request_(std::move(request)), context_(std::move(context)), sectionNameKeyPath_(std::move(keyPath)) {}

FetchedResultsController::~FetchedResultsController() {
  if (observer_ && context_) context_->removeObjectsDidChangeObserver(*observer_);
}

base::Result<std::vector<FetchedSectionInfo>> FetchedResultsController::fetchSections() {
  auto found = context_->executeFetchRequestError(request_);
  if (!found.ok()) return found.error();
  std::vector<FetchedSectionInfo> sections;
  for (const ManagedObjectPtr& object : found.value()) {
    Value key = sectionNameKeyPath_.empty() ? Value{} : object->value(sectionNameKeyPath_);
    if (sections.empty() || compareValues(sections.back().key, key) != 0) sections.push_back({key, {}});
    sections.back().objects.push_back(object);
  }
  return sections;
}

base::Status FetchedResultsController::performFetch() {
  // Following starts even when this fetch fails: the next change tries again.
  if (!observer_) {
    std::weak_ptr<FetchedResultsController> weakSelf = weak_from_this();
    observer_ = context_->addObjectsDidChangeObserver([weakSelf](const ObjectsDidChange&) {
      if (auto self = weakSelf.lock()) self->contextDidChange();
    });
  }
  auto fetched = fetchSections();
  if (!fetched.ok()) return fetched.error();
  sections_ = std::move(fetched.value());
  values_ = snapshot(sections_);
  return {};
}

ManagedObjectPtr FetchedResultsController::objectAtIndexPath(const ui::IndexPath& path) const {
  if (path.section >= sections_.size() || path.row >= sections_[path.section].objects.size()) return nullptr;
  return sections_[path.section].objects[path.row];
}

std::optional<ui::IndexPath> FetchedResultsController::indexPathForObject(const ManagedObjectPtr& object) const {
  if (!object) return std::nullopt;
  for (size_t s = 0; s < sections_.size(); ++s) {
    for (size_t r = 0; r < sections_[s].objects.size(); ++r) {
      if (sections_[s].objects[r]->objectID() == object->objectID()) return ui::IndexPath{s, r};
    }
  }
  return std::nullopt;
}

std::map<int64_t, Values> FetchedResultsController::snapshot(const std::vector<FetchedSectionInfo>& sections) const {
  std::map<int64_t, Values> out;
  for (const auto& section : sections) {
    for (const auto& object : section.objects) out.emplace(object->objectID().key, object->values());
  }
  return out;
}

void FetchedResultsController::contextDidChange() {
  auto fetched = fetchSections();
  if (!fetched.ok()) return;  // the list stays as it was; the next change tries again
  std::vector<FetchedSectionInfo> before = std::move(sections_);
  sections_ = std::move(fetched.value());
  const std::vector<FetchedSectionInfo>& after = sections_;

  std::map<int64_t, Place> oldPlaces = places(before), newPlaces = places(after);
  rankCommon(before, oldPlaces, newPlaces);
  rankCommon(after, newPlaces, oldPlaces);
  std::map<int64_t, Values> valuesBefore = std::move(values_);
  values_ = snapshot(after);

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
    for (const auto& object : section.objects) {
      int64_t key = object->objectID().key;
      if (!newPlaces.count(key)) {
        objectChanges.push_back({object, oldPlaces[key].path, std::nullopt, FetchedResultsChangeType::Delete});
      }
    }
  }
  for (const auto& section : after) {
    for (const auto& object : section.objects) {
      int64_t key = object->objectID().key;
      auto old = oldPlaces.find(key);
      const Place& now = newPlaces[key];
      if (old == oldPlaces.end()) {
        objectChanges.push_back({object, std::nullopt, now.path, FetchedResultsChangeType::Insert});
      } else if (compareValues(old->second.sectionKey, now.sectionKey) != 0 ||
                 old->second.commonRank != now.commonRank) {
        objectChanges.push_back({object, old->second.path, now.path, FetchedResultsChangeType::Move});
      } else if (!sameReadings(valuesBefore[key], values_[key])) {
        objectChanges.push_back({object, old->second.path, std::nullopt, FetchedResultsChangeType::Update});
      }
    }
  }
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

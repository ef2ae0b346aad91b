/*
 * Keeps a sectioned list of fetched objects and tells a delegate how it changed when the context
 * reports a change. performFetch fills the list and starts following the context. A lazy list, one
 * whose request leaves out property values, may start with its section counts and first rows,
 * reads the rest when needed, and makes objects in batches as rows are handed out.
 * contextDidChange fetches anew, compares old and new lists by object key, and reports the
 * differences. sections_, objects_ and values_ must describe the same list, since the next
 * comparison starts from them.
 */
#include "platform/objectstore/FetchedResultsController.h"

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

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

// Indexes the list by object key, with ranks left at 0 for rankCommon to fill in. A key must occur
// once in the list, or the later place overwrites the earlier.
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
      // Objects in only one list get no number, so inserts and deletes do not shift the ranks of
      // the rest. With A B C before and B C after, B is 0 and C is 1 in both, though their rows
      // changed.
      if (other.count(id.key)) own[id.key].commonRank = rank++;
    }
  }
}

// Whether every attribute reads the same in both, an absent value reading
// as none. Values left unchanged share their entries, which settles most.
bool sameReadings(const Values& a, const Values& b) {
  if (a == b) return true;
  auto ia = a.begin(), ib = b.begin();
  // Walks both in step by attribute name, which relies on their being sorted. A name found on one
  // side only is a difference unless its value is none.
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

const FetchedSectionInfo* sectionOf(const std::vector<FetchedSectionInfo>& sections, const Value& key) {
  for (const auto& section : sections) {
    if (compareValues(section.key, key) == 0) return &section;
  }
  return nullptr;
}

bool hasKey(const std::vector<FetchedSectionInfo>& sections, const Value& key) {
  return sectionOf(sections, key) != nullptr;
}

// Made-up identities of rows a lazy list never read that went in a change:
// no store hands out keys this low.
constexpr int64_t kUnreadKey = std::numeric_limits<int64_t>::min();
// Made-up keys count up from the lowest 64-bit value, so the lower half of the negative range is
// set aside for them.
bool isMadeUp(const ObjectID& id) { return id.key <= kUnreadKey / 2; }

}  // namespace

std::shared_ptr<FetchedResultsController> FetchedResultsController::create(FetchRequest request,
                                                                           std::shared_ptr<ObjectContext> context,
                                                                           std::string sectionNameKeyPath) {
  // The constructor is not open to make_shared; shared ownership is needed for weak_from_this and
  // shared_from_this later on.
  return std::shared_ptr<FetchedResultsController>(
      new FetchedResultsController(std::move(request), std::move(context), std::move(sectionNameKeyPath)));
}

FetchedResultsController::FetchedResultsController(FetchRequest request, std::shared_ptr<ObjectContext> context,
                                                   std::string keyPath)
    : request_(std::move(request)), context_(std::move(context)), sectionNameKeyPath_(std::move(keyPath)) {
  // A lazy list cuts its sections without loading the objects.
  std::vector<std::string>& read = request_.propertiesToFetch;
  // fetch and fetchFirstRows look the section key up in the fetched rows, so it has to be among
  // the properties read.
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
    // Only the last section is compared, so the rows must arrive grouped by section key. Keys a a
    // b make two sections of 2 and 1; a b a would make three, two of them with the same key.
    if (out.sections.empty() || compareValues(out.sections.back().key, key) != 0) {
      out.sections.push_back({std::move(key), {}});
    }
    out.sections.back().objectIDs.push_back(id);
    ++out.sections.back().count;
  };
  if (request_.includesPropertyValues) {
    auto found = context_->executeFetchRequestError(request_);
    if (!found.ok()) return found.error();
    out.objects.reserve(found.value().size());
    for (ManagedObjectPtr& object : found.value()) {
      // Without a key path every object gets the same empty key, and the whole list is one
      // section.
      add(object->objectID(), sectionNameKeyPath_.empty() ? Value{} : object->value(sectionNameKeyPath_));
      out.objects.emplace(object->objectID().key, std::move(object));
    }
    return out;
  }
  auto rows = context_->fetchRows(request_);
  if (!rows.ok()) return rows.error();
  for (const StoreRow& row : rows.value()) {
    // A row lacking the attribute goes under the empty key, just as when there is no key path.
    auto key = sectionNameKeyPath_.empty() ? row.values.end() : row.values.find(sectionNameKeyPath_);
    add(row.id, key == row.values.end() ? Value{} : key->second);
  }
  return out;
}

base::Status FetchedResultsController::performFetch() {
  // Following starts even when this fetch fails: the next change tries again.
  if (!observer_) {
    // Held weakly, so that the context's observer does not keep the controller alive.
    std::weak_ptr<FetchedResultsController> weakSelf = weak_from_this();
    observer_ = context_->addObjectsDidChangeObserver([weakSelf](const ObjectsDidChange& change) {
      if (auto self = weakSelf.lock()) self->contextDidChange(change);
    });
  }
  // A list holding objects keeps them only if it reads all of itself.
  if (!request_.includesPropertyValues && objects_.empty()) {
    if (auto first = fetchFirstRows()) {
      sections_ = std::move(*first);
      // When the first rows already fill every section, the list counts as fully read and no
      // second fetch is made.
      readThrough_ = std::all_of(sections_.begin(), sections_.end(),
                                 [](const FetchedSectionInfo& s) { return s.objectIDs.size() == s.count; });
      loadedAhead_.clear();
      values_ = snapshot();
      return {};
    }
  }
  auto fetched = fetch();
  // On failure the sections, objects and values of the last good fetch stay in place.
  if (!fetched.ok()) return fetched.error();
  sections_ = std::move(fetched.value().sections);
  readThrough_ = true;
  loadedAhead_.clear();
  if (request_.includesPropertyValues) {
    objects_ = std::move(fetched.value().objects);
  } else if (!objects_.empty()) {
    const Places listed = places(sections_);
    // Objects already handed out are kept while still listed, so callers go on getting the same
    // pointer; the others are dropped.
    std::erase_if(objects_, [&listed](const auto& held) { return !listed.count(held.first); });
  }
  values_ = snapshot();
  return {};
}

std::optional<std::vector<FetchedSectionInfo>> FetchedResultsController::fetchFirstRows() {
  // The short way needs a sort order for the first rows to be well defined, a key path to cut the
  // sections by, and no limit, as the counts cover the whole result. Returning none sends
  // performFetch to the full fetch.
  if (request_.sortDescriptors.empty() || sectionNameKeyPath_.empty() || request_.fetchLimit != 0) return std::nullopt;
  auto runs = context_->storeRuns(request_, sectionNameKeyPath_);
  if (!runs) return std::nullopt;
  FetchRequest first = request_;
  first.fetchLimit = kFirstRows;
  auto rows = context_->fetchRows(first);
  if (!rows.ok()) return std::nullopt;
  std::vector<FetchedSectionInfo> out;
  out.reserve(runs->size());
  // Each section starts with its full count and no identifiers; fewer identifiers than the count
  // is what marks unread rows.
  for (StoreRun& run : *runs) out.push_back({std::move(run.key), {}, run.count});
  // The first rows fill the sections in order, each with its own key, or
  // the store changed between the two reads.
  size_t s = 0;
  for (const StoreRow& row : rows.value()) {
    while (s < out.size() && out[s].objectIDs.size() == out[s].count) ++s;
    auto key = row.values.find(sectionNameKeyPath_);
    // With counts 3 and 5 and four rows read, three fill the first section and one the second. A
    // row with another key, or one left over when all sections are full, means the two reads
    // disagree.
    if (s == out.size() || compareValues(key == row.values.end() ? Value{} : key->second, out[s].key) != 0) {
      return std::nullopt;
    }
    out[s].objectIDs.push_back(row.id);
  }
  size_t total = 0;
  for (const FetchedSectionInfo& section : out) total += section.count;
  // Too few rows also means they disagree: with 8 counted and a limit of 4, only 3 rows coming
  // back is refused.
  if (rows.value().size() < std::min(total, kFirstRows)) return std::nullopt;
  return out;
}

void FetchedResultsController::readThrough() {
  if (readThrough_) return;
  auto fetched = fetch();
  if (!fetched.ok()) return;  // the rows past the first stay unread; the next ask tries again
  // A change the context has not told yet would move the rows under the
  // table's feet: the list waits for its notice, which reads it through.
  const auto& read = fetched.value().sections;
  // The new read is taken only if it has the same sections and counts and begins each section with
  // the rows already known, so no row given out changes its place.
  if (read.size() != sections_.size()) return;
  for (size_t s = 0; s < read.size(); ++s) {
    const FetchedSectionInfo &now = read[s], &was = sections_[s];
    // The counts must be compared first: once they are equal, the new section is at least as long
    // as the known part, and std::equal cannot run past its end.
    if (compareValues(now.key, was.key) != 0 || now.count != was.count ||
        !std::equal(was.objectIDs.begin(), was.objectIDs.end(), now.objectIDs.begin())) {
      return;
    }
  }
  sections_ = std::move(fetched.value().sections);
  readThrough_ = true;
}

ManagedObjectPtr FetchedResultsController::objectAtIndexPath(const ui::IndexPath& path) {
  if (path.section >= sections_.size() || path.row >= sections_[path.section].count) return nullptr;
  // The count admits rows whose identifiers are not read yet; asking for one reads the whole list.
  if (path.row >= sections_[path.section].objectIDs.size()) readThrough();
  // Checked again because readThrough may have left the list as it was; the row then gives null.
  if (path.section >= sections_.size() || path.row >= sections_[path.section].objectIDs.size()) return nullptr;
  const ObjectID& id = sections_[path.section].objectIDs[path.row];
  // Puts a null entry in objects_ first. loadAhead skips only entries holding an object, so this
  // row still gets into its batch and the lookup after it succeeds.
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
  // Starts at the row asked for and runs on into later sections from their row 0, until the batch
  // is full. Only rows with a known identifier are taken, so this never reads the list through.
  for (size_t s = from.section, r = from.row; s < sections_.size() && batch.size() < kLoadAhead; ++s, r = 0) {
    for (; r < sections_[s].objectIDs.size() && batch.size() < kLoadAhead; ++r) {
      const ObjectID& id = sections_[s].objectIDs[r];
      if (objects_.count(id.key) && objects_.at(id.key)) continue;
      if (loadedAhead_.count(id.key)) continue;
      batch.push_back(context_->objectWithID(id));
    }
  }
  context_->fulfillFaults(batch);
  // Waiting objects stay apart from objects_ until handed out, so a change to one of them is not
  // reported as an update.
  for (ManagedObjectPtr& object : batch) loadedAhead_.emplace(object->objectID().key, std::move(object));
}

std::optional<ui::IndexPath> FetchedResultsController::indexPathForObject(const ManagedObjectPtr& object) {
  if (!object) return std::nullopt;
  // An object past the first rows has no known place until the list is read through; if that read
  // fails, it is answered as not found.
  readThrough();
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
    // An object without loaded values is left out, and so gets no update at the next change.
    if (std::optional<Values> loaded = object->loadedValues()) out.emplace(key, std::move(*loaded));
  }
  return out;
}

// Rebuilds the old list with as many identifiers as its counts, so that the old sizes and row
// numbers told to the delegate hold for rows never read. With 5 counted and 3 read, two are added:
// first from rows still listed, then from deleted ones, and last made-up ones.
std::vector<FetchedSectionInfo> FetchedResultsController::completedBefore(const std::vector<FetchedSectionInfo>& after,
                                                                          const ObjectsDidChange& change) const {
  std::unordered_set<int64_t> read, inserted, listed;
  for (const auto& section : sections_) {
    for (const ObjectID& id : section.objectIDs) read.insert(id.key);
  }
  for (const ObjectID& id : change.inserted) inserted.insert(id.key);
  for (const auto& section : after) {
    for (const ObjectID& id : section.objectIDs) listed.insert(id.key);
  }
  // The change's deletes of rows never read, to stand for the rows the counts miss.
  std::vector<ObjectID> gone;
  for (const ObjectID& id : change.deleted) {
    // A deleted row that had been read is in its section already and must not be added twice.
    if (!read.count(id.key) && !listed.count(id.key)) gone.push_back(id);
  }
  size_t nextGone = 0;
  int64_t madeUp = kUnreadKey;
  std::vector<FetchedSectionInfo> out = sections_;
  for (FetchedSectionInfo& section : out) {
    // A section's unread rows: its rows listed now that it had not read and
    // the change did not insert, as many as it had.
    if (const FetchedSectionInfo* now = sectionOf(after, section.key)) {
      for (const ObjectID& id : now->objectIDs) {
        if (section.objectIDs.size() == section.count) break;
        if (!read.count(id.key) && !inserted.count(id.key)) section.objectIDs.push_back(id);
      }
    }
    while (section.objectIDs.size() < section.count) {
      section.objectIDs.push_back(
          nextGone < gone.size()
              ? gone[nextGone++]
              : ObjectID{section.objectIDs.empty() ? EntityName(request_.entityName) : section.objectIDs.front().entity,
                         madeUp++});
    }
  }
  return out;
}

void FetchedResultsController::contextDidChange(const ObjectsDidChange& change) {
  auto fetched = fetch();
  if (!fetched.ok()) return;  // the list stays as it was; the next change tries again
  // The old list must be completed before sections_ is overwritten, since completedBefore starts
  // from it.
  std::vector<FetchedSectionInfo> before =
      readThrough_ ? std::move(sections_) : completedBefore(fetched.value().sections, change);
  readThrough_ = true;
  std::unordered_map<int64_t, ManagedObjectPtr> heldBefore = std::move(objects_);
  loadedAhead_.clear();
  sections_ = std::move(fetched.value().sections);
  const std::vector<FetchedSectionInfo>& after = sections_;

  Places oldPlaces = places(before), newPlaces = places(after);
  rankCommon(before, oldPlaces, newPlaces);
  rankCommon(after, newPlaces, oldPlaces);
  // A moved-from map has no guaranteed contents, so it is emptied before being filled again.
  objects_.clear();
  if (request_.includesPropertyValues) {
    objects_ = std::move(fetched.value().objects);
  } else {
    for (auto& [key, object] : heldBefore) {
      // A lazy list carries its handed-out objects over while they are listed; the rest remain
      // only in heldBefore, for the delete reports.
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
    // Deletes carry the index in the old list and inserts that in the new one. From sections A B
    // to B C, this gives delete 0 and insert 1, and nothing for B.
    if (!hasKey(after, before[s].key)) sectionChanges.push_back({s, before[s], FetchedResultsChangeType::Delete});
  }
  for (size_t s = 0; s < after.size(); ++s) {
    if (!hasKey(before, after[s].key)) sectionChanges.push_back({s, after[s], FetchedResultsChangeType::Insert});
  }
  for (const auto& section : before) {
    for (const ObjectID& id : section.objectIDs) {
      if (newPlaces.count(id.key)) continue;
      auto held = heldBefore.find(id.key);
      // The delegate gets the held object if there was one. For a made-up row it gets null, as no
      // object can be looked up for that key.
      ManagedObjectPtr object = held != heldBefore.end() ? held->second
                                : isMadeUp(id)           ? nullptr
                                                         : context_->objectWithID(id);
      objectChanges.push_back({object, oldPlaces[id.key].path, std::nullopt, FetchedResultsChangeType::Delete});
    }
  }
  for (const auto& section : after) {
    for (const ObjectID& id : section.objectIDs) {
      auto old = oldPlaces.find(id.key);
      // Every key here was indexed from this same list, so the lookup finds its entry and adds
      // none.
      const Place& now = newPlaces[id.key];
      if (old == oldPlaces.end()) {
        objectChanges.push_back({objectOf(id), std::nullopt, now.path, FetchedResultsChangeType::Insert});
      } else if (compareValues(old->second.sectionKey, now.sectionKey) != 0 ||
                 old->second.commonRank != now.commonRank) {
        // Ranks are compared, not rows: from A B to A X B, B goes from row 1 to row 2 but keeps
        // rank 1, so only X is reported. A moved object whose values also changed is reported as a
        // move alone.
        objectChanges.push_back({objectOf(id), old->second.path, now.path, FetchedResultsChangeType::Move});
      } else if (auto seen = valuesBefore.find(id.key); seen != valuesBefore.end()) {
        // Held before and now: its values as seen then against its values now.
        auto held = objects_.find(id.key);
        // Only objects held both before and now can be updated; a row never handed out has no
        // earlier values to compare with.
        if (held != objects_.end() && !sameReadings(seen->second, held->second->values())) {
          objectChanges.push_back({held->second, old->second.path, std::nullopt, FetchedResultsChangeType::Update});
        }
      }
    }
  }
  // Taken even when there is nothing to tell or nobody to tell it to, so the next change is
  // measured from here.
  values_ = snapshot();
  if (sectionChanges.empty() && objectChanges.empty()) return;
  auto listener = delegate.lock();
  if (!listener) return;
  auto self = shared_from_this();  // a delegate may drop the controller meanwhile
  // By now the controller holds the new list, so a delegate that asks it during these calls gets
  // new rows. Sections are told before objects, all between the will and did calls.
  listener->controllerWillChangeContent(*this);
  for (const auto& c : sectionChanges) listener->controllerDidChangeSection(*this, c.info, c.index, c.type);
  for (const auto& c : objectChanges) listener->controllerDidChangeObject(*this, c.object, c.from, c.type, c.to);
  listener->controllerDidChangeContent(*this);
}

}  // namespace platform::objectstore

/*
 * Reads and writes the summary and detail rows of finished runs through the shared persistence
 * stack. Writes are ordered blocks that look rows up, change them and then call save; reads run a
 * block on the main context and wait for it. Rows become plain items inside the block, so callers
 * handle values and not managed objects. Work on one run uses the main context, while the batch
 * insert and the clear collect their changes in a private child and hand them over with one save.
 * A fetch fault ends a write block before its save.
 */
#include "sport/KVSportTrackStore.h"

#include <algorithm>

#include "base/Format.h"
#include "platform/Console.h"

#include "sport/KVSportPersistenceStack.h"
#include "sport/KVSportTrackBaseMangedObject.h"
#include "sport/detail/StoreFetch.h"

using platform::objectstore::FetchRequest;
using platform::objectstore::ObjectContext;
using platform::objectstore::Value;
using sport::detail::fetchOrLog;
using sport::detail::fetchRequest;
using sport::detail::mainContextOrLog;

namespace {

constexpr const char* kSummaryFault = "查询KVSportTrackSummary error：%@";
constexpr const char* kDetailFault = "查询KVSportTrackDetail error：%@";
constexpr const char* kKeyPredicate = "trackId==%@ AND source==%@";
constexpr const char* kReadPredicate = "trackId == %@ AND source==%@";

// Values for the two slots of the key predicates, in their order: trackId, then source. A record
// without a source is looked up with an empty Value, not with an empty string.
std::vector<Value> key(int64_t trackId, const std::optional<std::string>& source) {
  return {trackId, source ? Value{*source} : Value{}};
}

// The merge in clearTrackStoreAndInsertSummaryItems walks the fetched rows in step with its own
// list and depends on this descending trackId order.
FetchRequest newestFirst(FetchRequest request) {
  request.sortDescriptors = {{"trackId", false}};
  return request;
}

std::shared_ptr<KVSportPersistenceStack> stack() { return KVSportPersistenceStack::sharedInstance(); }

// A private child goes into the main context at once, so that the writes
// after this one read its changes.
void save(const std::shared_ptr<ObjectContext>& context) {
  if (context->concurrencyType() == platform::objectstore::ConcurrencyType::PrivateQueue) {
    stack()->saveChildContextNow(context);
  } else {
    stack()->saveContext();
  }
}

// Upsert of a run row: update the first match of (trackId, source), else
// insert. False on a store fault.
template <typename Entity, typename Item>
bool upsert(ObjectContext& context, const Item& item, const char* fault) {
  auto found =
      fetchOrLog(context, fetchRequest(Entity::entityName(), kKeyPredicate, key(item.trackId, item.source)), fault);
  // A fault gives no result at all, which is not the same as an empty one: taking it for empty
  // would insert a second row for a run that may already be stored.
  if (!found) return false;
  if (!found->empty()) {
    Entity(found->front()).updateWithItem(item);
  } else {
    Entity::insertNewObjectItemInManagedObjectContext(&item, context);
  }
  // True means the change is pending in the context. Saving is left to the caller, so a batch can
  // run many upserts before one save.
  return true;
}

// Sets one attribute of the rows of a run, asynchronously on the main context.
void updateRows(const std::string& entity, int64_t trackId, const std::string& source, const std::string& attribute,
                Value value, const char* fault) {
  auto context = mainContextOrLog("update");
  if (!context) return;
  // The block may run after this function has returned, so everything is captured by value and the
  // shared pointer keeps the context alive. The fault text is a bare pointer, which holds because
  // callers pass the constants above.
  stack()->performOrderedWrite([context, entity, trackId, source, attribute, value, fault] {
    auto found = fetchOrLog(*context, fetchRequest(entity, kKeyPredicate, key(trackId, source)), fault);
    // With no matching row the block ends here, so an update never creates a row.
    if (!found || found->empty()) return;
    // Each matching row gets the value, where upsert touches only the first.
    for (const auto& object : *found) object->setValue(attribute, value);
    save(context);
  });
}

// The result is empty in three cases the caller cannot tell apart: no main context, a store fault,
// or no such run.
template <typename Entity, typename Item, typename Convert>
std::optional<Item> fetchOne(int64_t trackId, const std::string& source, const char* fault, Convert convert) {
  std::optional<Item> out;
  auto context = mainContextOrLog("fetch");
  if (!context) return out;
  // Waiting for the block is what allows it to fill the local result by reference.
  context->performBlockAndWait([&] {
    auto found = fetchOrLog(*context, fetchRequest(Entity::entityName(), kReadPredicate, key(trackId, source)), fault);
    if (found && !found->empty()) out = convert(Entity(found->front()));
  });
  return out;
}

template <typename Entity, typename Item, typename Convert>
void fetchSynced(bool isSynced, const char* fault, Convert convert,
                 const std::function<void(const std::vector<Item>&, const std::optional<base::Error>&)>& handler) {
  if (!handler) return;
  auto context = mainContextOrLog("fetch");
  if (!context) {
    handler({}, base::Error{"KVSportTrackStore", 1, "run store not set up"});
    return;
  }
  std::vector<Item> items;
  std::optional<base::Error> error;
  context->performBlockAndWait([&] {
    auto request = newestFirst(fetchRequest(Entity::entityName(), "is_sync==%d", {int64_t{isSynced ? 1 : 0}}));
    // Runs the fetch directly instead of through fetchOrLog, because the handler needs the error
    // itself and not just a log line.
    auto found = context->executeFetchRequestError(request);
    if (!found.ok()) {
      platform::Console::write(base::stringWithFormat(fault, found.error().toString()));
      error = found.error();
      return;
    }
    for (const auto& object : found.value()) items.push_back(convert(Entity(object)));
  });
  // Called after the block has ended, on the caller's thread. After a fault the list is still
  // empty, since the block left before filling it.
  handler(items, error);
}

}  // namespace

void KVSportTrackStore::insertSummaryItem(const KVSportRunSummaryItem* item) const {
  if (!item) return;
  auto context = mainContextOrLog("insertSummaryItem");
  if (!context) return;
  // Copies the record, because the block may run after the caller's item is gone.
  stack()->performOrderedWrite([context, record = *item] {
    if (upsert<KVSportTrackSummary>(*context, record, kSummaryFault)) save(context);
  });
}

void KVSportTrackStore::insertSummaryItems(const std::vector<KVSportRunSummaryItem>& items) const {
  if (items.empty()) return;
  // The list is copied for the same reason. The child context is made inside the block, so it is
  // created after the writes queued earlier have been applied.
  stack()->performOrderedWrite([items] {
    auto context = stack()->createPrivateManagedObjectContext();
    context->performBlockAndWait([&] {
      for (const KVSportRunSummaryItem& item : items) {
        // A fault leaves the batch unsaved: no partial page reaches the store.
        if (!upsert<KVSportTrackSummary>(*context, item, kSummaryFault)) return;
      }
      save(context);
    });
  });
}

void KVSportTrackStore::deleteSummaryItemWithTrackIdSource(int64_t trackId, const std::string& source) const {
  auto context = mainContextOrLog("deleteSummaryItem");
  if (!context) return;
  stack()->performOrderedWriteAndWait([&] {
    // Both fetches come before the first delete. If the detail fetch failed after the summaries
    // had been marked, the half-done removal would stay pending in the main context and a later
    // save would write it.
    auto summaries = fetchOrLog(
        *context, fetchRequest(KVSportTrackSummary::entityName(), kKeyPredicate, key(trackId, source)), kSummaryFault);
    if (!summaries) return;
    auto details = fetchOrLog(
        *context, fetchRequest(KVSportTrackDetail::entityName(), kKeyPredicate, key(trackId, source)), kDetailFault);
    if (!details) return;
    for (const auto& object : *summaries) context->deleteObject(object);
    for (const auto& object : *details) context->deleteObject(object);
    save(context);
  });
}

// Merges two lists that both run from the largest trackId down. With 50, 40, 30, 10 stored and 50,
// 35, 30 given (same sources), it keeps 50, deletes 40, inserts 35, keeps 30 and leaves 10, which
// is older than the last given run.
void KVSportTrackStore::clearTrackStoreAndInsertSummaryItems(const std::vector<KVSportRunSummaryItem>& items) const {
  stack()->performOrderedWriteAndWait([&] {
    auto context = stack()->createPrivateManagedObjectContext();
    context->performBlockAndWait([&] {
      auto request = newestFirst(fetchRequest(KVSportTrackSummary::entityName()));
      auto stored = fetchOrLog(*context, request, kSummaryFault);
      if (!stored) return;
      // An empty list removes every stored summary. It needs its own branch because the loop below
      // would not run and so would delete nothing.
      if (items.empty()) {
        for (const auto& object : *stored) context->deleteObject(object);
        save(context);
        return;
      }
      std::vector<KVSportRunSummaryItem> given = items;
      // The given runs may come in any order, but the single forward cursor works only if they
      // descend like the stored rows.
      std::stable_sort(given.begin(), given.end(), [](const auto& a, const auto& b) { return a.trackId > b.trackId; });
      size_t cursor = 0;
      auto trackIdAt = [&](size_t i) { return platform::objectstore::integerOf((*stored)[i]->value("trackId")); };
      for (const KVSportRunSummaryItem& item : given) {
        while (cursor < stored->size() && trackIdAt(cursor) > item.trackId) context->deleteObject((*stored)[cursor++]);
        // A row with the same trackId and source stays with its stored values, is_sync included;
        // the given item is not copied over it. A different source means another run, so the row
        // is replaced.
        if (cursor < stored->size() && trackIdAt(cursor) == item.trackId) {
          auto source = platform::objectstore::textOf((*stored)[cursor]->value("source"));
          if (source != item.source.value_or("")) {
            context->deleteObject((*stored)[cursor]);
            KVSportTrackSummary::insertNewObjectItemInManagedObjectContext(&item, *context);
          }
          // Steps past the row just handled. Otherwise the next, older item would find it still
          // under the cursor and delete it as too new.
          ++cursor;
        } else {
          // Reached when the stored rows are used up or the next one is older than this item.
          KVSportTrackSummary::insertNewObjectItemInManagedObjectContext(&item, *context);
        }
      }
      save(context);
    });
  });
}

void KVSportTrackStore::updateSummaryItemWithTrackIdSourceIsSynced(int64_t trackId, const std::string& source,
                                                                   bool isSynced) const {
  // The flag is stored as 1 or 0, the same integers that fetchSynced compares is_sync with.
  updateRows(KVSportTrackSummary::entityName(), trackId, source, "is_sync", int64_t{isSynced ? 1 : 0}, kSummaryFault);
}

int64_t KVSportTrackStore::totalSummaryCount() const {
  int64_t count = 0;
  auto context = mainContextOrLog("totalSummaryCount");
  if (!context) return 0;
  context->performBlockAndWait([&] {
    auto request = fetchRequest(KVSportTrackSummary::entityName());
    // Only the number of rows is used, so their values are not needed.
    request.includesPropertyValues = false;
    if (auto found = fetchOrLog(*context, request, kSummaryFault)) count = static_cast<int64_t>(found->size());
  });
  return count;
}

int64_t KVSportTrackStore::fetchMinExistTrackID() const {
  int64_t trackId = 0;
  auto context = mainContextOrLog("fetchMinExistTrackID");
  if (!context) return 0;
  context->performBlockAndWait([&] {
    auto request = fetchRequest(KVSportTrackSummary::entityName());
    // Ascending order with a limit of one makes the single fetched row the smallest trackId. An
    // empty store leaves 0, just as a fault does.
    request.sortDescriptors = {{"trackId", true}};
    request.fetchLimit = 1;
    auto found = fetchOrLog(*context, request, kSummaryFault);
    if (found && !found->empty()) trackId = platform::objectstore::integerOf(found->front()->value("trackId"));
  });
  return trackId;
}

std::optional<KVSportRunSummaryItem> KVSportTrackStore::summaryItemFetchByTrackIdSource(
    int64_t trackId, const std::string& source) const {
  return fetchOne<KVSportTrackSummary, KVSportRunSummaryItem>(
      trackId, source, kSummaryFault, [](const KVSportTrackSummary& s) { return s.runSummaryItem(); });
}

std::vector<KVSportRunSummaryItem> KVSportTrackStore::fetchSummaryItemsFromTrackIdToTrackIdSource(
    int64_t from, int64_t to, const std::optional<std::string>& source) const {
  std::vector<KVSportRunSummaryItem> items;
  auto context = mainContextOrLog("fetchSummaryItems");
  if (!context) return items;
  context->performBlockAndWait([&] {
    // Without a source the clause is dropped, not compared with an empty value, so runs of all
    // sources in the range match. If from is greater than to, nothing matches.
    auto request = source ? fetchRequest(KVSportTrackSummary::entityName(),
                                         "trackId>=%@ AND trackId<=%@ AND source==%@", {from, to, *source})
                          : fetchRequest(KVSportTrackSummary::entityName(), "trackId>=%@ AND trackId<=%@", {from, to});
    auto found = fetchOrLog(*context, newestFirst(request), kSummaryFault);
    if (!found) return;
    for (const auto& object : *found) items.push_back(KVSportTrackSummary(object).runSummaryItem());
  });
  return items;
}

void KVSportTrackStore::fetchSummaryWithSyncedCompleteHandler(bool isSynced, const SummaryHandler& handler) const {
  fetchSynced<KVSportTrackSummary, KVSportRunSummaryItem>(
      isSynced, kSummaryFault, [](const KVSportTrackSummary& s) { return s.runSummaryItem(); }, handler);
}

void KVSportTrackStore::insertDetailItem(const KVSportRunDetailItem* item) const {
  if (!item) return;
  auto context = mainContextOrLog("insertDetailItem");
  if (!context) return;
  // The detail has the same key as the summary but is upserted on its own, so neither call needs
  // the other row to exist.
  stack()->performOrderedWrite([context, record = *item] {
    if (upsert<KVSportTrackDetail>(*context, record, kDetailFault)) save(context);
  });
}

void KVSportTrackStore::updateDetailMilepaceSourceWithtrackId(const std::string& milePace, const std::string& source,
                                                              int64_t trackId) const {
  // Changes mile_pace alone; the other columns of the detail row keep their values.
  updateRows(KVSportTrackDetail::entityName(), trackId, source, "mile_pace", milePace, kDetailFault);
}

void KVSportTrackStore::updateDetailItemWithTrackIdSourceIsSynced(int64_t trackId, const std::string& source,
                                                                  bool isSynced) const {
  // The detail row has its own is_sync, so the two flags of one run can differ.
  updateRows(KVSportTrackDetail::entityName(), trackId, source, "is_sync", int64_t{isSynced ? 1 : 0}, kDetailFault);
}

std::optional<KVSportRunDetailItem> KVSportTrackStore::detailItemFetchByTrackIdSource(int64_t trackId,
                                                                                      const std::string& source) const {
  return fetchOne<KVSportTrackDetail, KVSportRunDetailItem>(
      trackId, source, kDetailFault, [](const KVSportTrackDetail& d) { return d.runDetailItem(); });
}

void KVSportTrackStore::fetchDetailWithSyncedCompleteHandler(bool isSynced, const DetailHandler& handler) const {
  fetchSynced<KVSportTrackDetail, KVSportRunDetailItem>(
      isSynced, kDetailFault, [](const KVSportTrackDetail& d) { return d.runDetailItem(); }, handler);
}

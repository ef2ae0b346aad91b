#include "sport/KVSportActivityStore.h"

#include <algorithm>
#include <unordered_map>

#include "base/Format.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "sport/KVSportActivityTrack.h"
#include "sport/KVSportPersistenceStack.h"
#include "sport/detail/StoreFetch.h"

using platform::objectstore::ObjectContext;
using sport::detail::fetchOrLog;
using sport::detail::fetchRequest;
using sport::detail::mainContextOrLog;

namespace {

constexpr const char* kPointFault = "查询KVSportActivityTrack Error:%@";
constexpr const char* kPointsFault = "查询KVSportActivityTrackError:%@";
constexpr const char* kRecoveryFault = "查询KVSportActivityRecovery Error:%@";
constexpr const char* kHeartRateFault = "查询KVSportActivityHeartRate Error:%@";

void save(const std::shared_ptr<ObjectContext>& context) {
  KVSportPersistenceStack::sharedInstance()->saveContext(context);
}

// Upsert of a point by index: the last match gets the item's set fields.
bool upsertPoint(ObjectContext& context, const KVSportActivityDataItem& item, const char* format) {
  auto found =
      fetchOrLog(context, fetchRequest(KVSportActivityTrack::entityName(), format, {item.index()}), kPointFault);
  if (!found) return false;
  if (!found->empty()) {
    KVSportActivityTrack(found->back()).updateWithItem(item);
  } else {
    KVSportActivityTrack::insertNewObjectItemInManagedObjectContext(&item, context);
  }
  return true;
}

// The same upserts for a batch (a revised window, a whole run at its stop):
// the points of the batch's index range are fetched once instead of one
// fetch a point. A batch whose points lie far apart in a long run would fetch
// mostly other points: it goes point by point.
bool upsertPoints(ObjectContext& context, const std::vector<KVSportActivityDataItem>& items) {
  auto [low, high] = std::minmax_element(items.begin(), items.end(),
                                         [](const auto& a, const auto& b) { return a.index() < b.index(); });
  const int64_t from = low->index(), to = high->index();
  constexpr int64_t kSpreadLimit = 4;
  if (items.size() < 2 || to - from >= kSpreadLimit * static_cast<int64_t>(items.size())) {
    for (const KVSportActivityDataItem& item : items) {
      if (!upsertPoint(context, item, "index==%d")) return false;
    }
    return true;
  }
  auto found = fetchOrLog(
      context, fetchRequest(KVSportActivityTrack::entityName(), "index>=%d AND index<=%d", {from, to}), kPointFault);
  if (!found) return false;
  // The last match of an index, as the single fetch answers it.
  std::unordered_map<int64_t, platform::objectstore::ManagedObjectPtr> byIndex;
  for (const auto& object : *found) byIndex[platform::objectstore::integerOf(object->value("index"))] = object;
  for (const KVSportActivityDataItem& item : items) {
    auto& stored = byIndex[item.index()];
    if (stored) {
      KVSportActivityTrack(stored).updateWithItem(item);
    } else {
      stored = KVSportActivityTrack::insertNewObjectItemInManagedObjectContext(&item, context).managedObject();
    }
  }
  return true;
}

// What the main context is known to hold of the run being recorded, so that
// a second's point and recovery row are written without a lookup each: the
// recovery row of one track, and the highest index among the points (an index
// above it is a new point). Every write of these rows goes through this file
// on the main context; a clear forgets it all, and another context (another
// user's store) starts again. Read and written on the main context's thread.
struct LiveRows {
  std::weak_ptr<ObjectContext> context;
  int64_t trackId = 0;
  platform::objectstore::ManagedObjectPtr recovery;
  bool indexKnown = false;
  std::optional<int64_t> highestIndex;  // none: no point at all

  bool of(const std::shared_ptr<ObjectContext>& c) const {
    return !context.owner_before(c) && !c.owner_before(context);
  }
  void reset(const std::shared_ptr<ObjectContext>& c) { *this = LiveRows{c}; }
};

LiveRows& liveRows(const std::shared_ptr<ObjectContext>& context) {
  static auto* rows = new LiveRows;
  if (!rows->of(context)) rows->reset(context);
  return *rows;
}

// Whether `index` is above every stored point's, learnt once by a fetch of
// the highest; none when that fetch fails (logged).
std::optional<bool> isNewIndex(ObjectContext& context, LiveRows& live, int64_t index) {
  if (!live.indexKnown) {
    auto request = fetchRequest(KVSportActivityTrack::entityName());
    request.sortDescriptors = {{"index", false}};
    request.fetchLimit = 1;
    auto found = fetchOrLog(context, request, kPointFault);
    if (!found) return std::nullopt;
    live.indexKnown = true;
    live.highestIndex.reset();
    if (!found->empty()) live.highestIndex = platform::objectstore::integerOf(found->front()->value("index"));
  }
  return !live.highestIndex || index > *live.highestIndex;
}

void noteIndex(LiveRows& live, int64_t index) {
  if (live.indexKnown && (!live.highestIndex || index > *live.highestIndex)) live.highestIndex = index;
}

void deleteAll(ObjectContext& context, const std::string& entity, const char* fault) {
  auto request = fetchRequest(entity);
  request.includesPropertyValues = false;
  auto found = fetchOrLog(context, request, fault);
  if (!found) return;
  for (const auto& object : *found) context.deleteObject(object);
}

// Reads every row of an entity in a private child, ordered by `key`, and
// answers on the main queue once.
template <typename Item, typename Convert>
void readAll(const std::string& entity, const char* key, const char* fault, Convert convert,
             std::function<void(const std::vector<Item>&, const std::optional<base::Error>&)> handler) {
  if (!handler) return;
  auto context = KVSportPersistenceStack::sharedInstance()->createPrivateManagedObjectContext();
  // The read starts behind the main queue's work, so a write or clear asked
  // for before it has reached the main context by then.
  platform::mainQueue().async([context, entity, key, fault, convert, handler] {
    context->performBlock([context, entity, key, fault, convert, handler] {
      auto request = fetchRequest(entity);
      request.sortDescriptors = {{key, true}};
      auto found = context->executeFetchRequestError(request);
      std::vector<Item> items;
      std::optional<base::Error> error;
      if (found.ok()) {
        for (const auto& object : found.value()) items.push_back(convert(object));
      } else {
        platform::Console::write(base::stringWithFormat(fault, found.error().toString()));
        error = found.error();
      }
      platform::mainQueue().async([handler, items = std::move(items), error] { handler(items, error); });
    });
  });
}

}  // namespace

void KVSportActivityStore::insertDataItemRecoveryItem(const KVSportActivityDataItem* item,
                                                      const KVSportActivityRecoveryItem* recoveryItem) const {
  if (!item || !recoveryItem) return;
  auto context = mainContextOrLog("insertDataItem");
  if (!context) return;
  context->performBlockAndWait([&] {
    LiveRows& live = liveRows(context);
    const std::optional<bool> isNew = isNewIndex(*context, live, item->index());
    if (!isNew) return;
    if (*isNew) {
      KVSportActivityTrack::insertNewObjectItemInManagedObjectContext(item, *context);
      noteIndex(live, item->index());
    } else if (!upsertPoint(*context, *item, "index==%@")) {
      return;
    }
    const int64_t trackId = item->trackId();
    if (live.recovery && live.trackId == trackId && !live.recovery->isDeleted()) {
      KVSportActivityRecovery(live.recovery).updateWithItem(*recoveryItem);
      save(context);
      return;
    }
    live.recovery = nullptr;
    auto rows = fetchOrLog(*context, fetchRequest(KVSportActivityRecovery::entityName(), "trackId==%@", {trackId}),
                           kRecoveryFault);
    if (!rows) return;
    live.trackId = trackId;
    if (!rows->empty()) {
      live.recovery = rows->back();
      KVSportActivityRecovery(live.recovery).updateWithItem(*recoveryItem);
    } else {
      live.recovery =
          KVSportActivityRecovery::insertNewObjectItemInManagedObjectContext(recoveryItem, *context).managedObject();
    }
    save(context);
  });
}

void KVSportActivityStore::updateDataItems(const std::vector<KVSportActivityDataItem>& items) const {
  if (items.empty()) return;
  auto context = mainContextOrLog("updateDataItems");
  if (!context) return;
  context->performBlockAndWait([&] {
    if (!upsertPoints(*context, items)) return;
    LiveRows& live = liveRows(context);
    for (const KVSportActivityDataItem& item : items) noteIndex(live, item.index());
    save(context);
  });
}

void KVSportActivityStore::updateMaxDataItemWithState(int64_t state) const {
  auto context = mainContextOrLog("updateMaxDataItemWithState");
  if (!context) return;
  context->performBlockAndWait([&] {
    auto request = fetchRequest(KVSportActivityTrack::entityName());
    request.sortDescriptors = {{"index", false}};
    request.fetchLimit = 1;
    auto found = fetchOrLog(*context, request, kPointsFault);
    if (!found || found->empty()) return;
    found->front()->setValue("state", state);
    save(context);
  });
}

void KVSportActivityStore::fetchAllTrackRecordCompleteHandle(PointsHandler handler) const {
  readAll<KVSportActivityDataItem>(
      KVSportActivityTrack::entityName(), "index", kPointsFault,
      [](const platform::objectstore::ManagedObjectPtr& object) {
        return KVSportActivityTrack(object).activityDataItem();
      },
      std::move(handler));
}

std::optional<KVSportActivityRecoveryItem> KVSportActivityStore::activityRecoveryItem() const {
  std::optional<KVSportActivityRecoveryItem> item;
  auto context = mainContextOrLog("activityRecoveryItem");
  if (!context) return item;
  context->performBlockAndWait([&] {
    auto rows = fetchOrLog(*context, fetchRequest(KVSportActivityRecovery::entityName()), kRecoveryFault);
    // Rows come in the order they were made: the last is the newest.
    if (rows && !rows->empty()) {
      item = KVSportActivityRecoveryItem::initWithActivityRecovery(KVSportActivityRecovery(rows->back()));
    }
  });
  return item;
}

void KVSportActivityStore::clearActivityRecord() const {
  auto context = mainContextOrLog("clearActivityRecord");
  if (!context) return;
  context->performBlock([context] {
    liveRows(context).reset(context);
    deleteAll(*context, KVSportActivityTrack::entityName(), kPointFault);
    deleteAll(*context, KVSportActivityRecovery::entityName(), kRecoveryFault);
    save(context);
  });
}

void KVSportActivityStore::insertHeartRateWithTrackIdTimeHeartRate(int64_t trackId, int64_t time,
                                                                   int64_t heartRate) const {
  auto context = mainContextOrLog("insertHeartRate");
  if (!context) return;
  context->performBlock([context, trackId, time, heartRate] {
    auto found = fetchOrLog(
        *context, fetchRequest(KVSportActivityHeartRate::entityName(), "trackId==%@ AND time==%@", {trackId, time}),
        kHeartRateFault);
    if (!found) return;
    if (!found->empty()) {
      KVSportActivityHeartRate(found->front()).setHeartRate(heartRate);
    } else {
      KVSportActivityHeartRate::insertNewObjectWithTrackIdTimeHeartRateInManagedObjectContext(trackId, time, heartRate,
                                                                                              *context);
    }
    save(context);
  });
}

void KVSportActivityStore::fetchAllHeartRateCompleteHandle(HeartRatesHandler handler) const {
  readAll<KVSportActivityHeartRateItem>(
      KVSportActivityHeartRate::entityName(), "time", kHeartRateFault,
      [](const platform::objectstore::ManagedObjectPtr& object) {
        return KVSportActivityHeartRate(object).activityHeartRateItem();
      },
      std::move(handler));
}

void KVSportActivityStore::clearActivityHeartRate() const {
  auto context = mainContextOrLog("clearActivityHeartRate");
  if (!context) return;
  context->performBlock([context] {
    deleteAll(*context, KVSportActivityHeartRate::entityName(), kHeartRateFault);
    save(context);
  });
}

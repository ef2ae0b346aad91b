/*
 * Reads and writes personal bests through the main context. Writing looks up the stored object for
 * each record, then updates or inserts, then saves once; reading turns each stored object back
 * into an item. Both go through fetchOrLog, whose empty result means a store fault and ends the
 * work.
 */
#include "sport/KVSportPersonBestStore.h"

#include "sport/KVSportPersistenceStack.h"
#include "sport/KVSportPersonBest.h"
#include "sport/detail/StoreFetch.h"

using sport::detail::fetchOrLog;
using sport::detail::fetchRequest;

namespace {

constexpr const char* kFault = "查询KVSportPersonBest error：%@";

}  // namespace

void KVSportPersonBestStore::insertItems(const std::vector<KVSportPersonalBestItem>& items) const {
  if (items.empty()) return;
  auto context = sport::detail::mainContextOrLog("KVSportPersonBestStore insertItems");
  if (!context) return;
  context->performBlock([context, items] {
    // Collect every target first, so a fault in the middle changes nothing.
    std::vector<std::optional<KVSportPersonBest>> targets;
    for (const KVSportPersonalBestItem& item : items) {
      auto found =
          fetchOrLog(*context, fetchRequest(KVSportPersonBest::entityName(), "pb_type==%@", {item.pb_type}), kFault);
      if (!found) return;
      // One entry is pushed per item, so targets[i] pairs with items[i] below; an empty slot means
      // the record has to be inserted.
      targets.push_back(found->empty() ? std::nullopt : std::optional<KVSportPersonBest>(found->back()));
    }
    for (size_t i = 0; i < items.size(); ++i) {
      if (targets[i]) {
        targets[i]->updateWithItem(items[i]);
      } else {
        // A later record of the same kind in this list finds this one.
        auto inserted = KVSportPersonBest::insertNewObjectItemInManagedObjectContext(&items[i], *context);
        for (size_t j = i + 1; j < items.size(); ++j) {
          // Two records of pb_type 3 with nothing stored: the first is inserted and put in the
          // second's slot, so the second updates that object and no duplicate is made.
          if (!targets[j] && items[j].pb_type == items[i].pb_type) targets[j] = inserted;
        }
      }
    }
    KVSportPersistenceStack::sharedInstance()->saveContext(context);
  });
}

std::vector<KVSportPersonalBestItem> KVSportPersonBestStore::fetchAllItems() const {
  std::vector<KVSportPersonalBestItem> items;
  auto context = sport::detail::mainContextOrLog("KVSportPersonBestStore fetchAllItems");
  if (!context) return items;
  context->performBlockAndWait([&] {
    auto found = fetchOrLog(*context, fetchRequest(KVSportPersonBest::entityName()), kFault);
    if (!found) return;
    for (const auto& object : *found)
      items.push_back(KVSportPersonalBestItem::initWithPersonBest(KVSportPersonBest(object)));
  });
  return items;
}

/*
 * Stores, sums and looks up run statistic rows through the main object context. Each operation
 * first asks for that context, then runs its fetches inside a block on it and wraps every row in a
 * KVSportStat to read or change it. The insert and the lookup by dates queue their block and
 * return at once, while the all-type total waits for its block. Both reading paths add rows up
 * with the same helper.
 */
#include "sport/KVSportStatStore.h"

#include "base/Format.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "sport/KVSportPersistenceStack.h"
#include "sport/KVSportStat.h"
#include "sport/detail/StoreFetch.h"

using platform::objectstore::Value;
using sport::detail::fetchOrLog;
using sport::detail::fetchRequest;
using sport::detail::mainContextOrLog;

namespace {

constexpr const char* kInsertFault = "查询KVSportStat error：%@";
constexpr const char* kReadFault = "查询KVSportStat Error:%@";

// An absent text is passed as a default Value, not as an empty string.
Value textOrNone(const std::optional<std::string>& text) { return text ? Value{*text} : Value{}; }

// Adds only the four counters, so type, date and source of the sum stay as the caller set them.
void addTo(KVSportStatItem& sum, const KVSportStatItem& row) {
  sum.run_time += row.run_time;
  sum.calorie += row.calorie;
  sum.dis += row.dis;
  sum.count += row.count;
}

}  // namespace

void KVSportStatStore::insertItems(const std::vector<KVSportStatItem>& items) const {
  if (items.empty()) return;
  auto context = mainContextOrLog("insertItems");
  if (!context) return;
  // Context and items are copied into the block because it may run after the caller's vector is
  // gone.
  context->performBlock([context, items] {
    for (const KVSportStatItem& item : items) {
      auto found = fetchOrLog(*context,
                              fetchRequest(KVSportStat::entityName(), "date==%@ AND type==%@ AND source==%@",
                                           {textOrNone(item.date), item.type, textOrNone(item.source)}),
                              kInsertFault);
      // A failed lookup ends the whole batch: later items are not looked up and the save below is
      // not reached.
      if (!found) return;
      if (!found->empty()) {
        KVSportStat(found->front()).updateWithItem(item);
      } else {
        KVSportStat::insertNewObjectItemInManagedObjectContext(&item, *context);
      }
    }
    KVSportPersistenceStack::sharedInstance()->saveContext(context);
  });
}

KVSportStatItem KVSportStatStore::fetchItemWithAllType() const {
  KVSportStatItem sum;
  sum.type = KVSportStatTypeAll;
  auto context = mainContextOrLog("fetchItemWithAllType");
  if (!context) return sum;
  // Capturing by reference works only because this call waits; a queued block would outlive sum.
  context->performBlockAndWait([&] {
    auto found = fetchOrLog(*context, fetchRequest(KVSportStat::entityName(), "type==%@", {int64_t{0}}), kReadFault);
    if (!found) return;
    for (const auto& object : *found) addTo(sum, KVSportStat(object).statItem());
  });
  return sum;
}

void KVSportStatStore::fetchItemsWithTypeDatesCompleteHandle(int64_t type, const std::vector<std::string>& dates,
                                                             ItemsHandler handler) const {
  if (!handler || dates.empty()) return;
  auto context = mainContextOrLog("fetchItemsWithType");
  if (!context) {
    // Posted to the queue, so the handler does not run inside the caller's own call.
    platform::mainQueue().async([handler] {
      handler({}, {}, base::Error{"KVSportStatStore", 1, "run store not set up"});
    });
    return;
  }
  context->performBlock([context, type, dates, handler] {
    std::vector<KVSportStatItem> found;
    std::vector<std::string> missing;
    for (const std::string& date : dates) {
      auto request = fetchRequest(KVSportStat::entityName(), "date==%@ AND type==%@", {date, type});
      auto rows = context->executeFetchRequestError(request);
      if (!rows.ok()) {
        platform::Console::write(base::stringWithFormat(kReadFault, rows.error().toString()));
        handler({}, {}, rows.error());
        return;
      }
      // Found sums carry no date and skip the missing ones, so positions in found need not match
      // positions in dates. For dates A, B, C with no rows for B, found holds A and C and missing
      // holds B.
      if (rows.value().empty()) {
        missing.push_back(date);
        continue;
      }
      KVSportStatItem sum;
      sum.type = type;
      for (const auto& object : rows.value()) addTo(sum, KVSportStat(object).statItem());
      found.push_back(sum);
    }
    handler(found, missing, std::nullopt);
  });
}

#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Error.h"
#include "sport/KVSportStatItem.h"

// The cached run statistics, one row per (date, type, source). A store
// object has no state; every operation goes through the shared persistence
// stack's main context. A failed fetch is logged and the operation gives up.
class KVSportStatStore {
 public:
  using ItemsHandler =
      std::function<void(const std::vector<KVSportStatItem>& found, const std::vector<std::string>& missingDates,
                         const std::optional<base::Error>& error)>;

  // Upsert of each by date, type and source, asynchronously; one save.
  void insertItems(const std::vector<KVSportStatItem>& items) const;
  // Type 0 with the sums over every type-0 row (all sources); all zero when
  // none or on a store fault. Waits for the main queue.
  KVSportStatItem fetchItemWithAllType() const;
  // For each date, in order: the sums of that date's rows of the type (any
  // source, no date or source filled in), or the date in the missing list.
  // Nothing without a handler or dates. The handler runs once on the main
  // queue; on a store fault with empty lists and the error.
  void fetchItemsWithTypeDatesCompleteHandle(int64_t type, const std::vector<std::string>& dates,
                                             ItemsHandler handler) const;
};

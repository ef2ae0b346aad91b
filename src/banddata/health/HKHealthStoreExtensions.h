#pragma once

#include <functional>
#include <optional>

#include "base/Error.h"
#include "platform/health/HealthStore.h"

// The application's additions to the health store.
class HKHealthStoreExtensions {
 public:
  using QuantityCompletion = std::function<void(const std::optional<platform::health::Quantity>& quantity,
                                                const std::optional<base::Error>& error)>;

  // Asks `store` for the latest sample of `type` (by end date). The completion
  // (on the store's queue) gets its quantity, none when there is no sample, or
  // the store's error.
  static void KVMostRecentQuantitySampleOfTypePredicateCompletion(platform::health::HealthStore& store,
                                                                  platform::health::SampleType type,
                                                                  QuantityCompletion completion);
};

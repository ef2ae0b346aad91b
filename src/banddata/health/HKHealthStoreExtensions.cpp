/*
 * Asks the store for a single sample and turns the answer into one optional quantity. An error
 * arrives without a quantity, while an empty result arrives with neither, so the caller can tell a
 * failed query from missing data.
 */
#include "banddata/health/HKHealthStoreExtensions.h"

#include <vector>

void HKHealthStoreExtensions::KVMostRecentQuantitySampleOfTypePredicateCompletion(platform::health::HealthStore& store,
                                                                                  platform::health::SampleType type,
                                                                                  QuantityCompletion completion) {
  store.executeSampleQuery(
      type, 1,
      [completion](const std::vector<platform::health::Sample>& samples, const std::optional<base::Error>& error) {
        if (!completion) return;
        if (error) return completion(std::nullopt, error);
        completion(samples.empty() ? std::nullopt : samples.front().quantity, std::nullopt);
      });
}

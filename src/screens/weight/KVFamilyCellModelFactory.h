#pragma once

#include <memory>
#include <vector>

#include "screens/weight/KVFamilyCellModel.h"

// Builds the family's rows: every local member, oldest first by creation
// time, then the add entry, so the list is never empty. Nothing is cached
// between reads. Shared instance, forgotten between tests. Main thread.
class KVFamilyCellModelFactory {
 public:
  using Models = std::vector<std::shared_ptr<const KVFamilyCellModel>>;

  static std::shared_ptr<KVFamilyCellModelFactory> sharedInstance();

  // The rows built afresh from the member table; a copy is kept.
  Models familyCellModels();
  const Models& lastFamilyCellModels() const { return models_; }

 private:
  Models models_;
};

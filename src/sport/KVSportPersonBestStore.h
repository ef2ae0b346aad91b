#pragma once

#include <vector>

#include "sport/KVSportPersonalBestItem.h"

// The personal bests of the run store, one per pb_type, on the shared
// persistence stack's main context.
class KVSportPersonBestStore {
 public:
  // Asynchronously: each record replaces the stored best of its kind (the
  // last match) or is inserted; one save after the last. All or nothing: a
  // store fault leaves the stored bests as they were.
  void insertItems(const std::vector<KVSportPersonalBestItem>& items) const;
  // Every stored best, waiting for the main queue; empty on a store fault.
  std::vector<KVSportPersonalBestItem> fetchAllItems() const;
};

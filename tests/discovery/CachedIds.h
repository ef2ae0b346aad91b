#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "discovery/KVDiscoveryDataManager.h"

namespace tarlin::test {

// The ids of the signed-in user's cached list `key`, in order; none when
// nothing is cached.
inline std::vector<int64_t> cachedIds(const char* key) {
  std::vector<int64_t> ids;
  if (auto list = KVDiscoveryDataManager::shareInstance().getRecoveryDataConfigWithKey(key)) {
    std::visit(
        [&ids](const auto& entries) {
          for (const auto& entry : entries) ids.push_back(entry.itemId());
        },
        *list);
  }
  return ids;
}

}  // namespace tarlin::test

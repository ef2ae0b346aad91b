#pragma once

#include <cstdint>
#include <optional>

#include "base/Json.h"

// One entry of the update reply: a list type (2 outside services, 3
// campaigns, 4 banners, 5 shop entries) and its change status (0 unchanged or
// handled, 1 changed with new content to mark, anything else changed).
class KVDiscoveryNetWorkLogicItem {
 public:
  int64_t type = 0;
  int64_t status = 0;

  // The entry of one reply element, a one-entry object: the type is the
  // integer value of its key (decimal text), the status that of its value
  // (a number or numeric text). Nothing for any other element.
  static std::optional<KVDiscoveryNetWorkLogicItem> initWithDictionary(const base::json& element);
  // Fills this entry from a one-entry object; false (and no change) for
  // anything else.
  bool itemWithDictionary(const base::json& element);

  bool operator==(const KVDiscoveryNetWorkLogicItem&) const = default;
};

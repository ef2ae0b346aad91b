/*
 * Turns a one-entry object of the update reply into a type and status pair, refusing other shapes
 * before it writes either field.
 */
#include "discovery/KVDiscoveryNetWorkLogicItem.h"

#include <nlohmann/json.hpp>

#include "discovery/detail/RecordValues.h"

std::optional<KVDiscoveryNetWorkLogicItem> KVDiscoveryNetWorkLogicItem::initWithDictionary(const base::json& element) {
  KVDiscoveryNetWorkLogicItem item;
  if (!item.itemWithDictionary(element)) return std::nullopt;
  return item;
}

bool KVDiscoveryNetWorkLogicItem::itemWithDictionary(const base::json& element) {
  if (!element.is_object() || element.size() != 1) return false;
  // {"4": "1"} gives type 4 and status 1.
  type = discovery::detail::integerValueOfText(element.begin().key());
  status = discovery::detail::integerValue(&element.begin().value());
  return true;
}

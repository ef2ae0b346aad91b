#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/Json.h"
#include "base/Result.h"
#include "discovery/KVDiscoveryActivityItem.h"
#include "discovery/KVDiscoveryBannerItem.h"
#include "discovery/KVDiscoveryServiceItem.h"
#include "discovery/KVDiscoveryShopItem.h"

// One cached discovery list: the entries of one of the four lists, in the
// order of the server's records. Which alternative it holds names the list.
using KVDiscoveryList = std::variant<std::vector<KVDiscoveryBannerItem>, std::vector<KVDiscoveryServiceItem>,
                                     std::vector<KVDiscoveryActivityItem>, std::vector<KVDiscoveryShopItem>>;

namespace discovery {

// The list keys, in the order of KVDiscoveryList's alternatives.
inline constexpr const char* kListKeys[] = {KVDiscoveryBannerItem::kListKey, KVDiscoveryServiceItem::kListKey,
                                            KVDiscoveryActivityItem::kListKey, KVDiscoveryShopItem::kListKey};

bool isListKey(std::string_view key);
std::string listKeyOf(const KVDiscoveryList& list);
size_t listSize(const KVDiscoveryList& list);
// The id key of a server record of the list named `key`; null for any other key.
const char* recordIdKeyOf(std::string_view key);

// The entries made from `records` for the list named `key`, one per record
// in order. Nothing for another key or when `records` is no array; a record
// that is no object is skipped with a console line.
std::optional<KVDiscoveryList> listFromRecords(const base::json& records, std::string_view key);

// The file of a cached list is a document of our own:
//   {"version": 1, "list": <list key>, "items": [<each entry's archive keys>]}
inline constexpr int kListDocumentVersion = 1;
std::string encodeListDocument(const KVDiscoveryList& list);
// The list of a document written for `listKey`. A text that is no JSON, of
// another version or list, or whose items are not all objects is an error
// saying why; it is never half read.
base::Result<KVDiscoveryList> decodeListDocument(std::string_view text, std::string_view listKey);

}  // namespace discovery

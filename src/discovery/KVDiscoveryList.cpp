/*
 * Turns server records into typed discovery lists, and lists into cache documents and back. A list
 * key picks the item type on the way in; on the way out the variant's alternative gives the key
 * back, so both follow the order of kListKeys. The two readers differ in strictness:
 * listFromRecords drops a record it can't use and keeps the rest, while decodeListDocument refuses
 * the whole document at the first fault. Nothing is shared between calls, so each result depends
 * on its arguments alone.
 */
#include "discovery/KVDiscoveryList.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/JsonParse.h"
#include "foundation/StoreCoder.h"
#include "platform/Console.h"

namespace discovery {

namespace {

constexpr const char* kErrorDomain = "discovery.list";
constexpr long kErrorDamaged = 1;

// Declared without a general body: an item type needs its own specialisation below, or the program
// fails to link. This lets itemsFromRecords stay one template although the item classes name their
// factories differently.
template <class Item>
Item fromRecord(const base::json& record);
template <>
KVDiscoveryBannerItem fromRecord(const base::json& record) {
  return KVDiscoveryBannerItem::initBannerWithServerDict(record);
}
template <>
KVDiscoveryServiceItem fromRecord(const base::json& record) {
  return KVDiscoveryServiceItem::initWithServiceServerDict(record);
}
template <>
KVDiscoveryActivityItem fromRecord(const base::json& record) {
  return KVDiscoveryActivityItem::initWithServerDict(record);
}
template <>
KVDiscoveryShopItem fromRecord(const base::json& record) {
  return KVDiscoveryShopItem::initWithShopServerDict(record);
}

// A non-object record is logged and passed over, so the result can be shorter than the input: an
// object, a number and an object give two items, in that order.
template <class Item>
KVDiscoveryList itemsFromRecords(const base::json& records) {
  std::vector<Item> items;
  items.reserve(records.size());
  for (const base::json& record : records) {
    if (!record.is_object()) {
      platform::Console::write(base::stringWithFormat("discovery: skipped a %@ record that is %s, not an object",
                                                      std::string(Item::kListKey), record.type_name()));
      continue;
    }
    items.push_back(fromRecord<Item>(record));
  }
  return items;
}

// Strict twin of itemsFromRecords for the cache document: a single non-object item fails the whole
// list, and the entries already built are dropped with the local vector.
template <class Item>
base::Result<KVDiscoveryList> itemsFromDocument(const base::json& documentItems) {
  std::vector<Item> items;
  items.reserve(documentItems.size());
  for (const base::json& archived : documentItems) {
    if (!archived.is_object()) return base::Error{kErrorDomain, kErrorDamaged, "an item is no object"};
    items.push_back(Item::initWithCoder(foundation::StoreCoder(archived)));
  }
  return KVDiscoveryList(std::move(items));
}

// Puts the list key and the reason into one message under the same domain and code, so callers can
// tell the causes apart by the text only.
base::Error damaged(std::string_view listKey, const std::string& why) {
  return base::Error{kErrorDomain, kErrorDamaged,
                     base::stringWithFormat("the cached list %@ is damaged: %@", std::string(listKey), why)};
}

}  // namespace

bool isListKey(std::string_view key) { return recordIdKeyOf(key) != nullptr; }

// The variant's index is used directly as an index into kListKeys, so a new alternative must take
// the same position in both.
std::string listKeyOf(const KVDiscoveryList& list) { return kListKeys[list.index()]; }

size_t listSize(const KVDiscoveryList& list) {
  return std::visit([](const auto& items) { return items.size(); }, list);
}

// Compares the text of the keys, not their addresses, so a key read from a document matches as
// well as the constant does. isListKey relies on the null returned for an unknown key.
const char* recordIdKeyOf(std::string_view key) {
  if (key == KVDiscoveryBannerItem::kListKey) return KVDiscoveryBannerItem::kRecordIdKey;
  if (key == KVDiscoveryServiceItem::kListKey) return KVDiscoveryServiceItem::kRecordIdKey;
  if (key == KVDiscoveryActivityItem::kListKey) return KVDiscoveryActivityItem::kRecordIdKey;
  if (key == KVDiscoveryShopItem::kListKey) return KVDiscoveryShopItem::kRecordIdKey;
  return nullptr;
}

// An empty array of a known key gives a list with no entries, which differs from nullopt: the
// first says the server has nothing, the second that the input was unusable.
std::optional<KVDiscoveryList> listFromRecords(const base::json& records, std::string_view key) {
  if (!records.is_array()) return std::nullopt;
  if (key == KVDiscoveryBannerItem::kListKey) return itemsFromRecords<KVDiscoveryBannerItem>(records);
  if (key == KVDiscoveryServiceItem::kListKey) return itemsFromRecords<KVDiscoveryServiceItem>(records);
  if (key == KVDiscoveryActivityItem::kListKey) return itemsFromRecords<KVDiscoveryActivityItem>(records);
  if (key == KVDiscoveryShopItem::kListKey) return itemsFromRecords<KVDiscoveryShopItem>(records);
  return std::nullopt;
}

std::string encodeListDocument(const KVDiscoveryList& list) {
  base::json items = base::json::array();
  std::visit(
      [&items](const auto& entries) {
        for (const auto& entry : entries) {
          // Each entry gets a fresh coder, so no key of one entry can carry over into the next.
          foundation::StoreCoder coder;
          entry.encodeWithCoder(coder);
          items.push_back(coder.values());
        }
      },
      list);
  base::json document{{"version", kListDocumentVersion}, {"list", listKeyOf(list)}, {"items", std::move(items)}};
  // Written compactly. The replace handler swaps invalid UTF-8 for the replacement character; the
  // default handler would throw here, and one bad server string would stop the list from being
  // encoded.
  return document.dump(-1, ' ', false, base::json::error_handler_t::replace);
}

// The checks run from the outside in, and each later one relies on those before it: find needs an
// object, and the items are read only once version and list name fit.
base::Result<KVDiscoveryList> decodeListDocument(std::string_view text, std::string_view listKey) {
  if (!isListKey(listKey)) return damaged(listKey, "no such list");
  std::string problem;
  const base::json document = base::parseJson(text, &problem);
  if (document.is_discarded()) return damaged(listKey, problem);
  if (!document.is_object()) return damaged(listKey, "it is no object");
  auto version = document.find("version");
  // The integer test comes first because the JSON library compares numbers by value: 1.0 equals 1,
  // yet a document with version 1.0 is refused.
  if (version == document.end() || !version->is_number_integer() || *version != kListDocumentVersion) {
    return damaged(listKey, "its version is not " + std::to_string(kListDocumentVersion));
  }
  auto list = document.find("list");
  if (list == document.end() || !list->is_string() || *list != listKey) {
    return damaged(listKey, "it holds another list");
  }
  auto items = document.find("items");
  if (items == document.end() || !items->is_array()) return damaged(listKey, "it has no items");
  // The last branch needs no comparison, since isListKey has already turned away keys outside the
  // four. A fifth list would need its own branch here, or its items would be decoded as shop
  // items.
  base::Result<KVDiscoveryList> decoded =
      listKey == KVDiscoveryBannerItem::kListKey     ? itemsFromDocument<KVDiscoveryBannerItem>(*items)
      : listKey == KVDiscoveryServiceItem::kListKey  ? itemsFromDocument<KVDiscoveryServiceItem>(*items)
      : listKey == KVDiscoveryActivityItem::kListKey ? itemsFromDocument<KVDiscoveryActivityItem>(*items)
                                                     : itemsFromDocument<KVDiscoveryShopItem>(*items);
  // Wraps the item error again so that its message names the list, which itemsFromDocument doesn't
  // know.
  if (!decoded.ok()) return damaged(listKey, decoded.error().message);
  return decoded;
}

}  // namespace discovery

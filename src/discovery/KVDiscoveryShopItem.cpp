/*
 * Converts a shop entry from a server record to an item, and moves that item to and from an
 * archive. Records are read by the server's field names and archives by the shared Keys, so a new
 * field needs a name on each side and a line in all three methods.
 */
#include "discovery/KVDiscoveryShopItem.h"

#include "discovery/KVDiscoveryArchiveKeys.h"
#include "discovery/detail/ItemCoding.h"
#include "discovery/detail/RecordValues.h"
#include "foundation/StoreCoder.h"

using Keys = KVDiscoveryArchiveKeys;
namespace d = discovery::detail;

KVDiscoveryShopItem KVDiscoveryShopItem::initWithShopServerDict(const base::json& record) {
  KVDiscoveryShopItem item;
  item.shoppingId = d::recordInteger(record, kRecordIdKey);
  item.shoppingName = d::recordText(record, "shopping_name");
  item.shoppingSlogan = d::recordText(record, "shopping_slogan");
  item.backgroundImageUrl = d::recordText(record, "bg_img_url");
  item.jumpUrl = d::recordText(record, "jump_url");
  item.lastUpdateTime = d::recordInteger(record, "last_update_time");
  return item;
}

// Each field must keep the key and kind that initWithCoder reads, or archives already written lose
// that value.
void KVDiscoveryShopItem::encodeWithCoder(foundation::StoreCoder& coder) const {
  coder.encodeInt64(shoppingId, Keys::kId);
  d::encodeText(coder, shoppingName, Keys::kName);
  d::encodeText(coder, shoppingSlogan, Keys::kShoppingSlogan);
  d::encodeText(coder, backgroundImageUrl, Keys::kBgImageUrl);
  d::encodeText(coder, jumpUrl, Keys::kJumpUrl);
  coder.encodeInt64(lastUpdateTime, Keys::kLastUpdateTime);
}

KVDiscoveryShopItem KVDiscoveryShopItem::initWithCoder(const foundation::StoreCoder& coder) {
  KVDiscoveryShopItem item;
  // An id absent from the archive becomes 0, the value a default-made item holds; lastUpdateTime
  // below follows the same rule.
  item.shoppingId = coder.decodeInt64(Keys::kId).value_or(0);
  item.shoppingName = coder.decodeString(Keys::kName);
  item.shoppingSlogan = coder.decodeString(Keys::kShoppingSlogan);
  item.backgroundImageUrl = coder.decodeString(Keys::kBgImageUrl);
  item.jumpUrl = coder.decodeString(Keys::kJumpUrl);
  item.lastUpdateTime = coder.decodeInt64(Keys::kLastUpdateTime).value_or(0);
  return item;
}

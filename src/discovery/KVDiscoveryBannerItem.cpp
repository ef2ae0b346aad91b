/*
 * Converts a banner between the server's JSON record, the in-memory value and its stored archive.
 * The two coder methods must stay in step: both use the same key constants, so a field added to
 * one and not the other is lost on the next load.
 */
#include "discovery/KVDiscoveryBannerItem.h"

#include "discovery/KVDiscoveryArchiveKeys.h"
#include "discovery/detail/ItemCoding.h"
#include "discovery/detail/RecordValues.h"
#include "foundation/StoreCoder.h"

using Keys = KVDiscoveryArchiveKeys;
namespace d = discovery::detail;

KVDiscoveryBannerItem KVDiscoveryBannerItem::initBannerWithServerDict(const base::json& record) {
  KVDiscoveryBannerItem item;
  item.bannerId = d::recordInteger(record, kRecordIdKey);
  item.bannerName = d::recordText(record, "banner_name");
  item.bannerJumpUrl = d::recordText(record, "jump_url");
  item.bannerBGImageUrl = d::recordText(record, "bg_img_url");
  item.lastUpdateTime = d::recordInteger(record, "last_update_time");
  return item;
}

void KVDiscoveryBannerItem::encodeWithCoder(foundation::StoreCoder& coder) const {
  coder.encodeInt64(bannerId, Keys::kId);
  d::encodeText(coder, bannerName, Keys::kName);
  d::encodeText(coder, bannerJumpUrl, Keys::kJumpUrl);
  d::encodeText(coder, bannerBGImageUrl, Keys::kBgImageUrl);
  coder.encodeInt64(lastUpdateTime, Keys::kLastUpdateTime);
}

// Starts from a default item and overwrites field by field. After value_or(0) a stored 0 and an
// absent number look alike, while an absent text stays distinguishable as nullopt.
KVDiscoveryBannerItem KVDiscoveryBannerItem::initWithCoder(const foundation::StoreCoder& coder) {
  KVDiscoveryBannerItem item;
  item.bannerId = coder.decodeInt64(Keys::kId).value_or(0);
  item.bannerName = coder.decodeString(Keys::kName);
  item.bannerJumpUrl = coder.decodeString(Keys::kJumpUrl);
  item.bannerBGImageUrl = coder.decodeString(Keys::kBgImageUrl);
  item.lastUpdateTime = coder.decodeInt64(Keys::kLastUpdateTime).value_or(0);
  return item;
}

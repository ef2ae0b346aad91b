/*
 * Moves an outside service between three forms: the server's record, the item in memory and the
 * archive. Record fields are read by their server names, while the archive uses the shared keys of
 * KVDiscoveryArchiveKeys. Encoding and decoding have to stay in step, key by key and kind by kind,
 * or stored items lose fields when read back.
 */
#include "discovery/KVDiscoveryServiceItem.h"

#include "discovery/KVDiscoveryArchiveKeys.h"
#include "discovery/detail/ItemCoding.h"
#include "discovery/detail/RecordValues.h"
#include "foundation/StoreCoder.h"

using Keys = KVDiscoveryArchiveKeys;
namespace d = discovery::detail;

KVDiscoveryServiceItem KVDiscoveryServiceItem::initWithServiceServerDict(const base::json& record) {
  KVDiscoveryServiceItem item;
  item.thirdPartyId = d::recordInteger(record, kRecordIdKey);
  item.thirdPartyName = d::recordText(record, "third_party_name");
  item.pageUrl = d::recordText(record, "page_url");
  item.backImageUrl = d::recordText(record, "bg_img_url");
  item.iconUrl = d::recordText(record, "icon");
  item.authorzationStatus = d::recordBool(record, "authorization_status");
  // The value is copied whatever its JSON kind; without the member, serviceStatus stays null.
  if (const base::json* status = d::member(record, "service_status")) item.serviceStatus = *status;
  item.lastUpdateTime = d::recordInteger(record, "last_update_time");
  return item;
}

void KVDiscoveryServiceItem::encodeWithCoder(foundation::StoreCoder& coder) const {
  coder.encodeInt64(thirdPartyId, Keys::kId);
  d::encodeText(coder, thirdPartyName, Keys::kName);
  // The page address is archived under the jump key, so the decoder has to ask for the same one.
  d::encodeText(coder, pageUrl, Keys::kJumpUrl);
  d::encodeText(coder, backImageUrl, Keys::kBgImageUrl);
  d::encodeText(coder, iconUrl, Keys::kIconUrl);
  coder.encodeBool(authorzationStatus, Keys::kAuthorzationStatus);
  // A null status is left out of the archive. The decoder turns the absent key back into null, so
  // the item survives the round trip unchanged.
  if (!serviceStatus.is_null()) coder.encodeJson(serviceStatus, Keys::kServiceStatus);
  coder.encodeInt64(lastUpdateTime, Keys::kLastUpdateTime);
}

KVDiscoveryServiceItem KVDiscoveryServiceItem::initWithCoder(const foundation::StoreCoder& coder) {
  KVDiscoveryServiceItem item;
  // An absent key is not an error: numbers fall back to 0, the authorisation flag to false, and
  // the texts take whatever optional the coder returns.
  item.thirdPartyId = coder.decodeInt64(Keys::kId).value_or(0);
  item.thirdPartyName = coder.decodeString(Keys::kName);
  item.pageUrl = coder.decodeString(Keys::kJumpUrl);
  item.backImageUrl = coder.decodeString(Keys::kBgImageUrl);
  item.iconUrl = coder.decodeString(Keys::kIconUrl);
  item.authorzationStatus = coder.decodeBool(Keys::kAuthorzationStatus).value_or(false);
  item.serviceStatus = coder.decodeJson(Keys::kServiceStatus).value_or(base::json());
  item.lastUpdateTime = coder.decodeInt64(Keys::kLastUpdateTime).value_or(0);
  return item;
}

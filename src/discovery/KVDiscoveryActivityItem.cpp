/*
 * Fills a campaign from a server record, and writes it to and reads it from a store coder. The
 * record's field names and the archive keys are separate sets, so a renamed server field leaves
 * stored campaigns readable. A new field has to be added to all three functions; the defaulted
 * comparison picks it up by itself.
 */
#include "discovery/KVDiscoveryActivityItem.h"

#include "discovery/KVDiscoveryArchiveKeys.h"
#include "discovery/detail/ItemCoding.h"
#include "discovery/detail/RecordValues.h"
#include "foundation/StoreCoder.h"

using Keys = KVDiscoveryArchiveKeys;
namespace d = discovery::detail;

KVDiscoveryActivityItem KVDiscoveryActivityItem::initWithServerDict(const base::json& record) {
  KVDiscoveryActivityItem item;
  item.activityId = d::recordInteger(record, kRecordIdKey);
  item.activityName = d::recordText(record, "activity_name");
  item.backgroundImageUrl = d::recordText(record, "bg_img_url");
  item.jumpUrl = d::recordText(record, "jump_url");
  item.members = d::recordInteger(record, "members");
  item.startTime = d::recordInteger(record, "start_time");
  item.endTime = d::recordInteger(record, "end_time");
  item.lastUpdateTime = d::recordInteger(record, "last_update_time");
  return item;
}

// Every field needs the same key and the same kind of value here as in initWithCoder; a changed
// key makes campaigns archived earlier come back without that value.
void KVDiscoveryActivityItem::encodeWithCoder(foundation::StoreCoder& coder) const {
  coder.encodeInt64(activityId, Keys::kId);
  d::encodeText(coder, activityName, Keys::kName);
  d::encodeText(coder, backgroundImageUrl, Keys::kBgImageUrl);
  d::encodeText(coder, jumpUrl, Keys::kJumpUrl);
  coder.encodeInt64(members, Keys::kMembers);
  coder.encodeInt64(startTime, Keys::kStartTime);
  coder.encodeInt64(endTime, Keys::kEndTime);
  coder.encodeInt64(lastUpdateTime, Keys::kLastUpdateTime);
}

KVDiscoveryActivityItem KVDiscoveryActivityItem::initWithCoder(const foundation::StoreCoder& coder) {
  KVDiscoveryActivityItem item;
  // A number absent from the archive becomes 0, the member's own default, whereas an absent text
  // stays empty as an optional, distinct from a stored "".
  item.activityId = coder.decodeInt64(Keys::kId).value_or(0);
  item.activityName = coder.decodeString(Keys::kName);
  item.backgroundImageUrl = coder.decodeString(Keys::kBgImageUrl);
  item.jumpUrl = coder.decodeString(Keys::kJumpUrl);
  item.members = coder.decodeInt64(Keys::kMembers).value_or(0);
  item.startTime = coder.decodeInt64(Keys::kStartTime).value_or(0);
  item.endTime = coder.decodeInt64(Keys::kEndTime).value_or(0);
  item.lastUpdateTime = coder.decodeInt64(Keys::kLastUpdateTime).value_or(0);
  return item;
}

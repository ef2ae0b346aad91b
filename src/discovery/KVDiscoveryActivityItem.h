#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Json.h"

namespace foundation {
class StoreCoder;
}

// One campaign (list key "tlDiscoveryActivityItem", update type 3), made from
// a record by the rules of KVDiscoveryBannerItem. Times are whole seconds
// since 1970 (UTC); a campaign runs while KVDiscoveryUtility::nowDateTime is
// below its end.
class KVDiscoveryActivityItem {
 public:
  static constexpr const char* kListKey = "tlDiscoveryActivityItem";
  static constexpr int64_t kUpdateType = 3;
  static constexpr const char* kRecordIdKey = "activity_id";

  int64_t activityId = 0;                         // "activity_id"
  std::optional<std::string> activityName;        // "activity_name": the title
  std::optional<std::string> backgroundImageUrl;  // "bg_img_url"
  std::optional<std::string> jumpUrl;             // "jump_url": the campaign page
  int64_t members = 0;                            // "members": participants
  int64_t startTime = 0;                          // "start_time"
  int64_t endTime = 0;                            // "end_time"
  int64_t lastUpdateTime = 0;                     // "last_update_time"

  static KVDiscoveryActivityItem initWithServerDict(const base::json& record);
  void encodeWithCoder(foundation::StoreCoder& coder) const;
  static KVDiscoveryActivityItem initWithCoder(const foundation::StoreCoder& coder);

  int64_t itemId() const { return activityId; }
  bool operator==(const KVDiscoveryActivityItem&) const = default;
};

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/Json.h"

namespace foundation {
class StoreCoder;
}

// One outside service (list key "tlDiscoveryThirdPartItem", update type 2),
// made from a record by the rules of KVDiscoveryBannerItem. The service's
// status is kept as the server sent it, of whatever kind.
class KVDiscoveryServiceItem {
 public:
  static constexpr const char* kListKey = "tlDiscoveryThirdPartItem";
  static constexpr int64_t kUpdateType = 2;
  static constexpr const char* kRecordIdKey = "third_party_id";

  int64_t thirdPartyId = 0;                   // "third_party_id": the id authorisation requests carry
  std::optional<std::string> thirdPartyName;  // "third_party_name"
  std::optional<std::string> pageUrl;         // "page_url"
  std::optional<std::string> backImageUrl;    // "bg_img_url": the card's background
  std::optional<std::string> iconUrl;         // "icon"
  bool authorzationStatus = false;            // "authorization_status": authorised by the user
  base::json serviceStatus;                   // "service_status", unchanged; null: nothing
  int64_t lastUpdateTime = 0;                 // "last_update_time"
  // The entry's new-item mark: never filled from a record, never archived.
  bool showRedDot = false;

  static KVDiscoveryServiceItem initWithServiceServerDict(const base::json& record);
  void encodeWithCoder(foundation::StoreCoder& coder) const;
  static KVDiscoveryServiceItem initWithCoder(const foundation::StoreCoder& coder);

  int64_t itemId() const { return thirdPartyId; }
  bool operator==(const KVDiscoveryServiceItem&) const = default;
};

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Json.h"

namespace foundation {
class StoreCoder;
}

// One shop entry (list key "tlDiscoveryShopItem", update type 5), made from a
// record by the rules of KVDiscoveryBannerItem. Only the first cached entry
// is ever used: its name titles and its address opens the shop page.
class KVDiscoveryShopItem {
 public:
  static constexpr const char* kListKey = "tlDiscoveryShopItem";
  static constexpr int64_t kUpdateType = 5;
  static constexpr const char* kRecordIdKey = "shopping_id";

  int64_t shoppingId = 0;                         // "shopping_id"
  std::optional<std::string> shoppingName;        // "shopping_name"
  std::optional<std::string> shoppingSlogan;      // "shopping_slogan"
  std::optional<std::string> backgroundImageUrl;  // "bg_img_url"
  std::optional<std::string> jumpUrl;             // "jump_url": the shop page
  int64_t lastUpdateTime = 0;                     // "last_update_time"

  static KVDiscoveryShopItem initWithShopServerDict(const base::json& record);
  void encodeWithCoder(foundation::StoreCoder& coder) const;
  static KVDiscoveryShopItem initWithCoder(const foundation::StoreCoder& coder);

  int64_t itemId() const { return shoppingId; }
  bool operator==(const KVDiscoveryShopItem&) const = default;
};

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Json.h"

namespace foundation {
class StoreCoder;
}

// One banner of the discovery carousel, as the server's record gives it
// (list key "tlDiscoveryBannerItem", update type 4). A plain value.
//
// Made from a record: null or a missing key gives nothing (texts) or 0
// (numbers); a number field takes the integer value of a number or of
// numeric text; a text field takes a text only (anything else is nothing,
// with a console line). Never fails: an empty record gives id 0 and no texts.
class KVDiscoveryBannerItem {
 public:
  static constexpr const char* kListKey = "tlDiscoveryBannerItem";
  static constexpr int64_t kUpdateType = 4;
  static constexpr const char* kRecordIdKey = "banner_id";

  int64_t bannerId = 0;                         // "banner_id"
  std::optional<std::string> bannerName;        // "banner_name": the title of the page it opens
  std::optional<std::string> bannerJumpUrl;     // "jump_url": the page it opens
  std::optional<std::string> bannerBGImageUrl;  // "bg_img_url": the banner image
  int64_t lastUpdateTime = 0;                   // "last_update_time"

  static KVDiscoveryBannerItem initBannerWithServerDict(const base::json& record);
  // Every field under its archive key; a text that is nothing stays absent.
  void encodeWithCoder(foundation::StoreCoder& coder) const;
  // A missing key reads as nothing or 0.
  static KVDiscoveryBannerItem initWithCoder(const foundation::StoreCoder& coder);

  int64_t itemId() const { return bannerId; }
  bool operator==(const KVDiscoveryBannerItem&) const = default;
};

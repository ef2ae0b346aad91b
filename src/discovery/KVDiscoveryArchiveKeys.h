#pragma once

// The keys the feed items are archived under. The first five are shared by
// the four item classes; the others belong to one class each.
struct KVDiscoveryArchiveKeys {
  static constexpr const char* kId = "IdKey";
  static constexpr const char* kName = "NameKey";
  static constexpr const char* kBgImageUrl = "BgImageUrlKey";
  static constexpr const char* kJumpUrl = "JumpUrlKey";
  static constexpr const char* kLastUpdateTime = "LastUpdateTimeKey";
  // Outside services.
  static constexpr const char* kIconUrl = "IconUrlKey";
  static constexpr const char* kAuthorzationStatus = "AuthorzationStatusKey";
  static constexpr const char* kServiceStatus = "ServiceStatusKey";
  // Campaigns.
  static constexpr const char* kMembers = "MembersKey";
  static constexpr const char* kStartTime = "StartTimeKey";
  static constexpr const char* kEndTime = "EndTimeKey";
  // Shop entries.
  static constexpr const char* kShoppingSlogan = "ShoppingSloganKey";
};

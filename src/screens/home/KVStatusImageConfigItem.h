#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Json.h"

namespace foundation {
class StoreCoder;
}

// One background picture of the home screen chosen by the server: its
// address (also its key in the web image cache) and the seconds since 1970
// between which it may show. Equal when the ids are; hashed by the id.
class KVStatusImageConfigItem {
 public:
  // Archive keys.
  static constexpr const char* kItemIDKey = "1";
  static constexpr const char* kURLKey = "2";
  static constexpr const char* kStartTimeKey = "3";
  static constexpr const char* kExpireTimeKey = "4";

  uint64_t itemID = 0;
  std::string url;
  uint64_t startTime = 0;
  uint64_t expireTime = 0;

  // Strictly after the start and strictly before the expiry, now on the clock.
  bool isValid() const;
  bool isValidAt(double secondsSince1970) const;

  // One element of the server's list: an object with the numbers "id",
  // "start_time" and "expire_time" (read as integers) and the text
  // "bg_img_url". Anything else, or a negative number, gives nothing.
  static std::optional<KVStatusImageConfigItem> fromReplyElement(const base::json& element);

  void encodeWithCoder(foundation::StoreCoder& coder) const;
  // Nothing unless all four keys hold values of their kinds.
  static std::optional<KVStatusImageConfigItem> initWithCoder(const foundation::StoreCoder& coder);

  bool operator==(const KVStatusImageConfigItem& other) const { return itemID == other.itemID; }
  uint64_t hash() const { return itemID; }
};

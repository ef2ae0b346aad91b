/*
 * Reads one background picture entry from a server element or a stored archive and tells whether
 * it is valid at a given time. Both readers are all or nothing: a missing or unusable field gives
 * an empty result, which lets the caller drop the entry. encodeWithCoder writes the form that
 * initWithCoder reads back.
 */
#include "screens/home/KVStatusImageConfigItem.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "foundation/StoreCoder.h"
#include "platform/Clock.h"

namespace {

// A whole number of at least 0 (a fraction is cut off), as the server's
// numbers are read.
std::optional<uint64_t> unsignedNumber(const base::json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  // Tested first because is_number_integer is also true for unsigned numbers, and values above the
  // int64_t maximum would not survive the signed read.
  if (found->is_number_unsigned()) return found->get<uint64_t>();
  if (found->is_number_integer()) {
    const int64_t value = found->get<int64_t>();
    return value < 0 ? std::nullopt : std::optional<uint64_t>(static_cast<uint64_t>(value));
  }
  if (found->is_number_float()) {
    // Truncation comes before the range check, so 12.9 gives 12 and -0.5 gives 0, while -1.5 is
    // refused. The negated condition also refuses NaN, and converting a double outside the range
    // would be undefined.
    const double value = std::trunc(found->get<double>());
    // 2^64 itself does not fit.
    if (!(value >= 0 && value < 18446744073709551616.0)) return std::nullopt;
    return static_cast<uint64_t>(value);
  }
  return std::nullopt;
}

}  // namespace

bool KVStatusImageConfigItem::isValid() const { return isValidAt(platform::Clock::current().now().secondsSince1970); }

bool KVStatusImageConfigItem::isValidAt(double secondsSince1970) const {
  // Both ends are excluded: with start 100 and expiry 200, 150 is valid but 100 and 200 are not.
  // An expiry at or before the start is never valid.
  return secondsSince1970 > static_cast<double>(startTime) && secondsSince1970 < static_cast<double>(expireTime);
}

std::optional<KVStatusImageConfigItem> KVStatusImageConfigItem::fromReplyElement(const base::json& element) {
  if (!element.is_object()) return std::nullopt;
  auto url = element.find("bg_img_url");
  if (url == element.end() || !url->is_string()) return std::nullopt;
  auto id = unsignedNumber(element, "id");
  auto start = unsignedNumber(element, "start_time");
  auto expire = unsignedNumber(element, "expire_time");
  if (!id || !start || !expire) return std::nullopt;
  return KVStatusImageConfigItem{*id, url->get<std::string>(), *start, *expire};
}

void KVStatusImageConfigItem::encodeWithCoder(foundation::StoreCoder& coder) const {
  // The keys must stay the same as in initWithCoder; lists stored under other keys would no longer
  // decode and their entries would be skipped.
  coder.encodeUInt64(itemID, kItemIDKey);
  coder.encodeString(url, kURLKey);
  coder.encodeUInt64(startTime, kStartTimeKey);
  coder.encodeUInt64(expireTime, kExpireTimeKey);
}

std::optional<KVStatusImageConfigItem> KVStatusImageConfigItem::initWithCoder(const foundation::StoreCoder& coder) {
  auto id = coder.decodeUInt64(kItemIDKey);
  auto url = coder.decodeString(kURLKey);
  auto start = coder.decodeUInt64(kStartTimeKey);
  auto expire = coder.decodeUInt64(kExpireTimeKey);
  if (!id || !url || !start || !expire) return std::nullopt;
  return KVStatusImageConfigItem{*id, *url, *start, *expire};
}

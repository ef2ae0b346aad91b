#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/location/Location.h"

// The place of a run photo as a short text, the city (or municipality) and
// the district written one after the other, from one reverse-geocoding of a
// location with a geocoder of its own (in the phone's language). The lookup
// starts when the object is made; its text is read later and never changes
// once set. A failed lookup, an answer without a placemark or with a part
// missing leaves no text. The lookup keeps the object alive until it has
// answered. Main thread; the answer comes on the main queue.
class KVRealPlace : public std::enable_shared_from_this<KVRealPlace> {
 public:
  static constexpr const char* kFormat = "%@%@";

  static std::shared_ptr<KVRealPlace> initWithLocation(const platform::location::Location& location);

  // None until a lookup gave a usable text.
  const std::optional<std::string>& locationStr() const { return locationStr_; }

 private:
  KVRealPlace() = default;
  void realPlaceFrom(const platform::location::Location& location);

  std::optional<std::string> locationStr_;
};

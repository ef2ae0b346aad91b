#pragma once

#include <string>
#include <string_view>

#include "base/Json.h"
#include "base/Result.h"

namespace platform {

// XML property lists as JSON values. A dictionary becomes an object, an
// array an array, "string" a string, "integer" a 64-bit integer, "real" a
// double, "true"/"false" booleans; "date" stays its ISO 8601 text and "data"
// its base64 text (written back as strings). Writing: objects, arrays,
// strings, integers, doubles and booleans; null has no property-list form and
// is refused. Any thread; no state.
class PropertyList {
 public:
  static constexpr const char* kErrorDomain = "platform.plist";
  static constexpr long kErrorMalformed = 1;   // not a property list, or a value of no known type
  static constexpr long kErrorTooLarge = 2;    // above kMaxBytes or nested deeper than kMaxDepth
  static constexpr long kErrorUnwritable = 3;  // a value that has no property-list form
  static constexpr size_t kMaxBytes = 8u << 20;
  static constexpr int kMaxDepth = 64;

  // Parses the document (no network, no external entities).
  [[nodiscard]] static base::Result<base::json> parse(std::string_view xml);
  [[nodiscard]] static base::Result<std::string> serialize(const base::json& value);

  // The file's root value; a missing, unreadable, malformed or oversized
  // file reads as an empty object (the callers' stores start afresh).
  static base::json readFile(const std::string& path);
  // Writes the whole list atomically (Files::writeFileAtomically).
  [[nodiscard]] static base::Status writeFileAtomically(const std::string& path, const base::json& value);
};

}  // namespace platform

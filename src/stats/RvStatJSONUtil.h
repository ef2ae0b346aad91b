#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/Json.h"

// Compact JSON texts of the statistics client. Class-level, any thread.
class RvStatJSONUtil {
 public:
  // The compact JSON text of a list or dictionary, spaces inside keys and
  // values kept; invalid UTF-8 in a text becomes U+FFFD. None for any other value.
  static std::optional<std::string> tranToJsonWithObject(const base::json& object);
  // The list or dictionary the text parses to; none for anything else.
  static std::optional<base::json> tranToObjectWithJson(std::string_view text);
};

#include "stats/RvStatJSONUtil.h"

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"

std::optional<std::string> RvStatJSONUtil::tranToJsonWithObject(const base::json& object) {
  if (!object.is_array() && !object.is_object()) return std::nullopt;
  // Writing compactly leaves the texts whole; stripping blanks from an
  // indented text would also strip them out of page names and parameters.
  return object.dump(-1, ' ', false, base::json::error_handler_t::replace);
}

std::optional<base::json> RvStatJSONUtil::tranToObjectWithJson(std::string_view text) {
  base::json parsed = base::parseJson(text);
  if (parsed.is_discarded() || (!parsed.is_array() && !parsed.is_object())) return std::nullopt;
  return parsed;
}

#include "base/JsonParse.h"

#include <nlohmann/json.hpp>

namespace base {
namespace {

// The deepest nesting of arrays and objects outside strings, or where it first
// passes `limit`. Malformed text is the parser's to refuse; this only counts.
bool nestsWithin(std::string_view text, std::size_t limit, std::size_t* where) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) {
        *where = i;
        return false;
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

}  // namespace

nlohmann::json parseJson(std::string_view text, std::string* problem) {
  std::size_t where = 0;
  if (!nestsWithin(text, kMaxJsonDepth, &where)) {
    if (problem != nullptr) {
      *problem =
          "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels at byte " + std::to_string(where);
    }
    return nlohmann::json(nlohmann::json::value_t::discarded);
  }
  if (problem == nullptr) return nlohmann::json::parse(text, nullptr, false);
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    *problem = e.what();
    return nlohmann::json(nlohmann::json::value_t::discarded);
  }
}

}  // namespace base

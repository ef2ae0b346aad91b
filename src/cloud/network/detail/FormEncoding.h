#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Json.h"

// The form encoder of the makers' cloud client: parameters flattened into
// pairs (keys in sorted order, nested objects as "key[member]", arrays as
// "key[]"), escaped and joined for a query string or a form body, and the
// multipart form of uploads. Pure functions over plain values.
namespace cloud::detail {

// One flattened parameter; a null value has no "=" part.
struct QueryPair {
  std::string field;
  std::optional<std::string> value;
};

std::vector<QueryPair> queryPairs(const base::json& parameters);
// Escapes the UTF-8 bytes of everything but ASCII letters, digits and "-._~/?".
std::string percentEscape(std::string_view text);
// "a=1&b=2"; "" for no parameters (null or an empty object).
std::string queryString(const base::json& parameters);
// `url` with the query added after "?" (or "&" when it has one already).
std::string urlWithQuery(const std::string& url, const std::string& query);
// A parameter value as text: texts as they are, numbers as their shortest
// decimal form, booleans as 1 or 0.
std::string valueText(const base::json& value);

struct MultipartFile {
  std::string fieldName;
  std::string fileName;
  std::string mimeType;
  std::string data;
};

// A new random boundary ("Boundary+" and 16 hex digits).
std::string makeBoundary();
// Every parameter pair as a form field, then the file part when there is one.
std::string multipartBody(const std::string& boundary, const base::json& parameters,
                          const std::optional<MultipartFile>& file);

}  // namespace cloud::detail

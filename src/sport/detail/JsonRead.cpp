/*
 * Reads numbers and texts leniently from a JSON dictionary. The unsigned read falls back to the
 * signed one, which falls back to the floating-point one, so quoted numbers and booleans are
 * handled in a single place.
 */
#include "sport/detail/JsonRead.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "sport/DictionaryKVSport.h"

namespace sport::detail {

double jsonNumber(const base::json& dictionary, std::string_view key) {
  const base::json* value = kvSport_ObjectForSafeKey(dictionary, key);
  if (!value) return 0;
  if (value->is_number()) return value->get<double>();
  if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
  if (value->is_string()) {
    // Parsing stops at the first character that does not fit: "12abc" gives 12 and "abc" gives 0.
    // Texts such as "inf" or "nan" also end as 0.
    double parsed = std::strtod(value->get_ref<const std::string&>().c_str(), nullptr);
    return std::isfinite(parsed) ? parsed : 0;
  }
  return 0;
}

int64_t jsonInteger(const base::json& dictionary, std::string_view key) {
  const base::json* value = kvSport_ObjectForSafeKey(dictionary, key);
  // Integers skip the detour through double, which would round values above 2^53.
  if (value && value->is_number_integer()) return value->get<int64_t>();
  double number = std::trunc(jsonNumber(dictionary, key));
  // The limit lies just below 2^63, about 9.223e18, so the cast further down stays within range.
  if (number >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (number <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(number);
}

uint64_t jsonUnsigned(const base::json& dictionary, std::string_view key) {
  const base::json* value = kvSport_ObjectForSafeKey(dictionary, key);
  if (value && value->is_number_unsigned()) return value->get<uint64_t>();
  int64_t number = jsonInteger(dictionary, key);
  // A negative number becomes 0 instead of wrapping to a huge value.
  return number < 0 ? 0 : static_cast<uint64_t>(number);
}

std::optional<std::string> jsonText(const base::json& dictionary, std::string_view key) {
  const base::json* value = kvSport_ObjectForSafeKey(dictionary, key);
  if (!value) return std::nullopt;
  if (value->is_string()) return value->get<std::string>();
  // A number is returned as its JSON text, so 12 reads as "12"; a boolean gives none.
  if (value->is_number()) return value->dump();
  return std::nullopt;
}

int32_t clamp32(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace sport::detail

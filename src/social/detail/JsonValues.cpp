/*
 * Reads single values out of decoded JSON, answering none for a missing key or an unsuitable kind.
 * The keyed readers share one lookup, and the keyed integer reader passes what it finds to the
 * conversion that takes a bare value.
 */
#include "social/detail/JsonValues.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace social::detail {

const base::json* member(const base::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> text(const base::json& object, const char* key) {
  const base::json* value = member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<int64_t> integerValue(const base::json& object, const char* key) {
  const base::json* value = member(object, key);
  if (value == nullptr) return std::nullopt;
  return integerValue(*value);
}

std::optional<int64_t> integerValue(const base::json& value) {
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // Casting a double beyond the 64-bit range is undefined, so the bound sits just under 2^63
    // (about 9.22e18); NaN and infinities are refused too.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
    // The fraction is cut toward zero: -2.7 gives -2.
    return static_cast<int64_t>(d);
  }
  if (!value.is_string()) return std::nullopt;
  const std::string& s = value.get_ref<const std::string&>();
  size_t i = s.find_first_not_of(" \t\n");
  if (i == std::string::npos) return std::nullopt;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
  int64_t n = 0;
  bool digits = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    digits = true;
    // Tested before multiplying: n is at most 10^17 here, so n * 10 + 9 still fits in 64 bits.
    if (n > 100000000000000000) return std::nullopt;  // far past any code
    n = n * 10 + (s[i] - '0');
  }
  // A lone sign or "abc" gives none instead of 0, while " -12x" stops at the x and gives -12.
  if (!digits) return std::nullopt;
  return negative ? -n : n;
}

}  // namespace social::detail

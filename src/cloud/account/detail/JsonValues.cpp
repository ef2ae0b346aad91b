/*
 * Reads loosely typed JSON values as integers, doubles or text without failing on a wrong type. A
 * caller looks a field up with member() and hands the pointer straight to integerValue,
 * doubleValue or textValue, which take null as absent, so no check is needed in between.
 */
#include "cloud/account/detail/JsonValues.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

namespace cloud::detail {

int64_t integerValueOfText(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    int digit = text[i] - '0';
    // Tests before multiplying, because signed overflow is undefined. With 922337203685477580 read
    // so far, a next digit of 7 still fits, while 8 makes the bound 922337203685477579 and
    // saturates.
    if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) {
      return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

double doubleValueOfText(std::string_view text) {
  // strtod needs a terminated string, which a view does not promise.
  std::string copy(text);
  char* end = nullptr;
  double value = std::strtod(copy.c_str(), &end);
  // Text such as "1e999" or "nan" parses to a non-finite value and reads as 0.
  return std::isfinite(value) ? value : 0;
}

namespace {

int64_t clampToInteger(double value) {
  if (!std::isfinite(value)) return 0;
  // The limits lie just inside the 64-bit range (about 9.22e18), so the cast below is always
  // defined.
  if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

}  // namespace

int64_t integerValue(const base::json* value) {
  if (value == nullptr) return 0;
  if (value->is_number_integer()) {
    // An unsigned value also counts as an integer, so it is caught here before the signed read;
    // above the signed maximum it saturates.
    if (value->is_number_unsigned()) {
      uint64_t u = value->get<uint64_t>();
      return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                            : static_cast<int64_t>(u);
    }
    return value->get<int64_t>();
  }
  if (value->is_number_float()) return clampToInteger(value->get<double>());
  if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
  if (value->is_string()) return integerValueOfText(value->get_ref<const std::string&>());
  return 0;
}

double doubleValue(const base::json* value) {
  if (value == nullptr) return 0;
  if (value->is_number()) return value->get<double>();
  if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
  if (value->is_string()) return doubleValueOfText(value->get_ref<const std::string&>());
  return 0;
}

std::optional<std::string> textValue(const base::json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_string()) return value->get<std::string>();
  if (value->is_number()) return value->dump();
  return std::nullopt;
}

const base::json* member(const base::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  // The pointer leads into `object` and is valid only while that object lives unchanged.
  return it == object.end() ? nullptr : &*it;
}

}  // namespace cloud::detail

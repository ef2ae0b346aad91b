/*
 * Reads single fields of a JSON dictionary as text, integer or date and keeps three outcomes
 * apart. Each reader asks present first, so a missing or null key succeeds with an empty optional;
 * a value that converts is returned, and one that does not becomes the error made by unmappable.
 * Integers and dates share wholeNumber and so accept the same input.
 */
#include "energy/TLBaseModel.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace {

base::Error unmappable(const char* key, const base::json& value) {
  std::string shown = value.dump();
  // Keeps a large nested value from swelling the message.
  if (shown.size() > 60) shown = shown.substr(0, 60) + "...";
  return base::Error{TLBaseModel::kErrorDomain, 1, std::string("\"") + key + "\" cannot hold " + shown};
}

// The value under `key`, or nothing for a missing key or null.
const base::json* present(const base::json& dictionary, const char* key) {
  if (!dictionary.is_object()) return nullptr;
  auto it = dictionary.find(key);
  if (it == dictionary.end() || it->is_null()) return nullptr;
  return &*it;
}

std::optional<int64_t> wholeNumber(const base::json& value) {
  if (value.is_number_integer()) {
    // A larger unsigned value would turn negative when read as a signed one.
    if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())) {
      return std::nullopt;
    }
    return value.get<int64_t>();
  }
  if (value.is_number_float()) {
    // Cut toward zero, as a number read into an integer field is.
    const double number = std::trunc(value.get<double>());
    // The limit lies just under 2^63, since casting a double outside the integer's range is
    // undefined. -2.9 has already become -2 here.
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) return std::nullopt;
    return static_cast<int64_t>(number);
  }
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    // A lone "-" is not taken as a sign and fails the digit test. At most 18 digits are let
    // through, which always fit, so stoll cannot throw.
    size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
    if (i == text.size() || text.size() - i > 18) return std::nullopt;
    for (size_t k = i; k < text.size(); ++k) {
      if (text[k] < '0' || text[k] > '9') return std::nullopt;
    }
    return std::stoll(text);
  }
  return std::nullopt;
}

}  // namespace

TLBaseModel::~TLBaseModel() = default;

base::Result<std::optional<std::string>> TLBaseModel::stringForKey(const base::json& dictionary, const char* key) {
  const base::json* value = present(dictionary, key);
  if (value == nullptr) return std::optional<std::string>();
  if (value->is_string()) return std::optional<std::string>(value->get<std::string>());
  if (value->is_number_integer()) return std::optional<std::string>(value->dump());
  return unmappable(key, *value);
}

base::Result<std::optional<int64_t>> TLBaseModel::integerForKey(const base::json& dictionary, const char* key) {
  const base::json* value = present(dictionary, key);
  if (value == nullptr) return std::optional<int64_t>();
  if (std::optional<int64_t> number = wholeNumber(*value)) return number;
  return unmappable(key, *value);
}

base::Result<std::optional<base::Date>> TLBaseModel::dateForKey(const base::json& dictionary, const char* key) {
  const base::json* value = present(dictionary, key);
  if (value == nullptr) return std::optional<base::Date>();
  std::optional<int64_t> milliseconds = wholeNumber(*value);
  if (!milliseconds) return unmappable(key, *value);
  // Integer division drops the milliseconds before the cast: 1700000000999 becomes 1700000000.
  return std::optional<base::Date>(base::Date{static_cast<double>(*milliseconds / 1000)});
}

/*
 * Turns loosely typed JSON into integers, booleans and texts without throwing. The record readers
 * look a field up through member(), which makes an absent key and JSON null the same null pointer.
 * recordInteger hands that pointer to integerValue, which picks a conversion by the JSON type and
 * clamps what does not fit 64 bits. A value of an unsuitable kind is reported on the console and
 * read as zero or nothing.
 */
#include "discovery/detail/RecordValues.h"

#include <cctype>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "platform/Console.h"

namespace discovery::detail {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

int64_t clampedDouble(double value) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  // 2^63 is the first double beyond int64_t.
  if (value >= 9223372036854775808.0) return kMax;
  if (value <= -9223372036854775808.0) return kMin;
  return static_cast<int64_t>(value);
}

void reportField(std::string_view key, const base::json& value, const char* expected, const char* readAs) {
  platform::Console::write(
      base::stringWithFormat("discovery: the record's \"%@\" holds %s where %s is expected; read as %s",
                             std::string(key), value.type_name(), expected, readAs));
}

}  // namespace

const base::json* member(const base::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

int64_t integerValueOfText(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t magnitude = 0;
  // A negative number may reach 2^63, one more than the largest positive one.
  const uint64_t limit = negative ? uint64_t{1} << 63 : static_cast<uint64_t>(kMax);
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    // Tested before multiplying, so `magnitude` never overflows. With the positive limit
    // 9223372036854775807 and magnitude 922337203685477580, a next digit 7 still fits, while 8
    // returns kMax.
    if (magnitude > (limit - digit) / 10) return negative ? kMin : kMax;
    magnitude = magnitude * 10 + digit;
  }
  if (!negative) return static_cast<int64_t>(magnitude);
  // 2^63 has no positive int64_t counterpart to negate, so the minimum is returned directly.
  return magnitude == (uint64_t{1} << 63) ? kMin : -static_cast<int64_t>(magnitude);
}

int64_t integerValue(const base::json* value) {
  if (value == nullptr) return 0;
  // Asked first because is_number_integer() is true for unsigned values too, and one above kMax
  // would turn negative there.
  if (value->is_number_unsigned()) {
    const uint64_t u = value->get<uint64_t>();
    return u > static_cast<uint64_t>(kMax) ? kMax : static_cast<int64_t>(u);
  }
  if (value->is_number_integer()) return value->get<int64_t>();
  if (value->is_number_float()) return clampedDouble(value->get<double>());
  if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
  if (value->is_string()) return integerValueOfText(value->get_ref<const std::string&>());
  return 0;
}

int64_t recordInteger(const base::json& record, std::string_view key) {
  const base::json* value = member(record, key);
  // Only arrays and objects are reported; text without digits becomes 0 silently.
  if (value != nullptr && value->is_structured()) reportField(key, *value, "a number", "0");
  return integerValue(value);
}

bool recordBool(const base::json& record, std::string_view key) { return recordInteger(record, key) != 0; }

std::optional<std::string> recordText(const base::json& record, std::string_view key) {
  const base::json* value = member(record, key);
  if (value == nullptr) return std::nullopt;
  if (value->is_string()) return value->get<std::string>();
  reportField(key, *value, "a text", "nothing");
  return std::nullopt;
}

}  // namespace discovery::detail

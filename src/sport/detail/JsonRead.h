#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Json.h"

// Null-safe reads of the run records' JSON forms: a missing key, a null and a
// value of another kind read as 0 (numbers) or none (texts); a text holding a
// number reads as that number, as the server sometimes quotes them.
namespace sport::detail {

double jsonNumber(const base::json& dictionary, std::string_view key);
// The number cut toward zero, clamped to 64 bits.
int64_t jsonInteger(const base::json& dictionary, std::string_view key);
uint64_t jsonUnsigned(const base::json& dictionary, std::string_view key);
std::optional<std::string> jsonText(const base::json& dictionary, std::string_view key);
// Clamps to 32 bits (a reply's absurd number must not wrap).
int32_t clamp32(int64_t value);

// The run detail's texts with their keys (a run item and the stored track
// alike), for reading and writing.
template <typename Item, typename Visit>
void eachDetailText(Item& item, Visit visit) {
  visit("longitude_latitude", item.longitude_latitude);
  visit("altitude", item.altitude);
  visit("accuracy", item.accuracy);
  visit("time", item.time);
  visit("gait", item.gait);
  visit("pace", item.pace);
  visit("pause", item.pause);
  visit("flag", item.flag);
  visit("kilo_pace", item.kilo_pace);
  visit("mile_pace", item.mile_pace);
  visit("heart_rate", item.heart_rate);
}

}  // namespace sport::detail

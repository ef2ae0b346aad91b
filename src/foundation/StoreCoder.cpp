/*
 * Keeps the fields of a store in one JSON object, which the encode calls fill and the decode calls
 * read with a check of the stored kind. Both constructors make sure the value is an object, and
 * the lookups and keyed writes rely on that. Numbers may change their JSON kind on a trip through
 * text, so the numeric decoders accept several kinds and check the range before they convert.
 */
#include "foundation/StoreCoder.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace foundation {

StoreCoder::StoreCoder() : values_(std::make_unique<base::json>(base::json::object())) {}

StoreCoder::StoreCoder(const base::json& values)
    : values_(std::make_unique<base::json>(values.is_object() ? values : base::json::object())) {}

// The unique_ptr deletes its JSON here, where json.hpp has made the type complete.
StoreCoder::~StoreCoder() = default;

// All encode calls share one set of keys: a second write under a key replaces the first, even one
// of another kind.
void StoreCoder::encodeString(const std::string& value, const std::string& key) { (*values_)[key] = value; }
void StoreCoder::encodeInt64(int64_t value, const std::string& key) { (*values_)[key] = value; }
void StoreCoder::encodeUInt64(uint64_t value, const std::string& key) { (*values_)[key] = value; }
void StoreCoder::encodeDouble(double value, const std::string& key) { (*values_)[key] = value; }
void StoreCoder::encodeBool(bool value, const std::string& key) { (*values_)[key] = value; }
void StoreCoder::encodeJson(const base::json& value, const std::string& key) { (*values_)[key] = value; }

std::optional<std::string> StoreCoder::decodeString(const std::string& key) const {
  auto it = values_->find(key);
  if (it == values_->end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<int64_t> StoreCoder::decodeInt64(const std::string& key) const {
  auto it = values_->find(key);
  if (it == values_->end()) return std::nullopt;
  // Must come before the is_number_integer test, which is true for unsigned values as well.
  // Without it, a value above the int64 maximum would be converted and turn negative.
  if (it->is_number_unsigned()) {
    uint64_t u = it->get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (it->is_number_integer()) return it->get<int64_t>();
  if (it->is_number_float()) {
    double d = it->get<double>();
    // The bound lies a little under 2^63 (about 9.22e18), so the cast cannot overflow. 3.0 gives
    // 3; 3.5, infinity and NaN give nothing.
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
    return static_cast<int64_t>(d);
  }
  return std::nullopt;
}

std::optional<uint64_t> StoreCoder::decodeUInt64(const std::string& key) const {
  auto it = values_->find(key);
  if (it == values_->end()) return std::nullopt;
  if (it->is_number_unsigned()) return it->get<uint64_t>();
  if (it->is_number_integer()) {
    int64_t i = it->get<int64_t>();
    // A negative number would wrap to a huge unsigned one, -1 to 2^64 - 1.
    if (i < 0) return std::nullopt;
    return static_cast<uint64_t>(i);
  }
  if (it->is_number_float()) {
    double d = it->get<double>();
    // The bound lies under 2^64 (about 1.845e19), which keeps the cast defined.
    if (!std::isfinite(d) || d != std::trunc(d) || d < 0 || d >= 1.8e19) return std::nullopt;
    return static_cast<uint64_t>(d);
  }
  return std::nullopt;
}

std::optional<double> StoreCoder::decodeDouble(const std::string& key) const {
  auto it = values_->find(key);
  if (it == values_->end() || !it->is_number()) return std::nullopt;
  // Integers beyond 2^53 may be rounded, as a double cannot hold them all.
  return it->get<double>();
}

std::optional<bool> StoreCoder::decodeBool(const std::string& key) const {
  auto it = values_->find(key);
  if (it == values_->end()) return std::nullopt;
  if (it->is_boolean()) return it->get<bool>();
  // 0.5 is true as well, since the number is compared as a double and not cut to an integer first.
  if (it->is_number()) return it->get<double>() != 0;
  return std::nullopt;
}

std::optional<base::json> StoreCoder::decodeJson(const std::string& key) const {
  auto it = values_->find(key);
  if (it == values_->end()) return std::nullopt;
  // A stored null comes back as a JSON null, which differs from the empty optional of a missing
  // key.
  return *it;
}

bool StoreCoder::containsValue(const std::string& key) const { return values_->contains(key); }

// The reference lives as long as the coder and shows later encode calls; copy it to keep a
// snapshot.
const base::json& StoreCoder::values() const { return *values_; }

}  // namespace foundation

/*
 * Links the std::optional members of a model class to database columns through JSON. For each
 * member type a traits struct names the column type and converts both ways, and column() wraps
 * these conversions in a getter and a setter that reach the member through a member pointer. The
 * model database then works on such descriptions without knowing the class. A failed conversion
 * yields nothing instead of throwing, and the setter reports it as false.
 */
#pragma once

// Column descriptions for model classes, built from their std::optional
// members. Include from a model's .cpp only: it brings in the full JSON header.

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/JsonParse.h"
#include "foundation/ModelDatabase.h"

namespace foundation {

namespace detail {

// Left undefined on purpose of the specialisations below: a member type without one fails to
// compile in column().
template <typename V, typename = void>
struct ColumnTraits;

// Whole numbers: integers, floats without a fraction, and numeric texts, as
// cloud replies carry them.
template <typename V>
struct ColumnTraits<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> {
  static constexpr ColumnType kType = std::is_unsigned_v<V> ? ColumnType::Unsigned : ColumnType::Integer;
  static base::json toJson(const V& v) { return v; }
  static std::optional<V> fromJson(const base::json& j) {
    // The unsigned test comes first because is_number_integer() is also true for unsigned numbers,
    // and reading a large one as int64_t would change its value.
    if (j.is_number_unsigned()) return fits(static_cast<long double>(j.get<uint64_t>()), j.get<uint64_t>());
    if (j.is_number_integer()) return fits(static_cast<long double>(j.get<int64_t>()), j.get<int64_t>());
    if (j.is_number_float()) {
      double d = j.get<double>();
      // 3.0 is taken as 3, while 3.5, infinity and NaN give nothing.
      if (!std::isfinite(d) || d != std::trunc(d)) return std::nullopt;
      // The range comes first: converting a double past it is undefined.
      if (!fits(static_cast<long double>(d), V{0})) return std::nullopt;
      return static_cast<V>(d);
    }
    if (j.is_string()) {
      base::json parsed = base::parseJson(j.get<std::string>());
      // Goes one level deep: the text 12 parses to a number and converts, but a text that parses
      // to another text is refused.
      if (parsed.is_number()) return fromJson(parsed);
    }
    return std::nullopt;
  }
  template <typename W>
  static std::optional<V> fits(long double wide, W value) {
    // Checked before the narrowing cast, so 300 for an 8-bit unsigned member gives nothing instead
    // of wrapping to 44.
    if (wide < static_cast<long double>(std::numeric_limits<V>::min()) ||
        wide > static_cast<long double>(std::numeric_limits<V>::max())) {
      return std::nullopt;
    }
    return static_cast<V>(value);
  }
};

template <typename V>
struct ColumnTraits<V, std::enable_if_t<std::is_floating_point_v<V>>> {
  static constexpr ColumnType kType = ColumnType::Real;
  static base::json toJson(const V& v) { return static_cast<double>(v); }
  static std::optional<V> fromJson(const base::json& j) {
    if (j.is_number()) return static_cast<V>(j.get<double>());
    if (j.is_string()) {
      base::json parsed = base::parseJson(j.get<std::string>());
      if (parsed.is_number()) return static_cast<V>(parsed.get<double>());
    }
    return std::nullopt;
  }
};

template <>
struct ColumnTraits<bool> {
  static constexpr ColumnType kType = ColumnType::Bool;
  static base::json toJson(const bool& v) { return v; }
  // Also numeric texts ("0", "1"), as cloud replies and the rows built from
  // them carry flags.
  static std::optional<bool> fromJson(const base::json& j) {
    if (j.is_boolean()) return j.get<bool>();
    if (j.is_number()) return j.get<double>() != 0;
    if (j.is_string()) {
      base::json parsed = base::parseJson(j.get<std::string>());
      if (parsed.is_number()) return parsed.get<double>() != 0;
    }
    return std::nullopt;
  }
};

template <>
struct ColumnTraits<std::string> {
  static constexpr ColumnType kType = ColumnType::Text;
  static base::json toJson(const std::string& v) { return v; }
  static std::optional<std::string> fromJson(const base::json& j) {
    if (j.is_string()) return j.get<std::string>();
    // A number becomes its JSON spelling, so 5 reads as "5" and 5.0 as "5.0".
    if (j.is_number()) return j.dump();
    return std::nullopt;
  }
};

template <>
struct ColumnTraits<base::Bytes> {
  static constexpr ColumnType kType = ColumnType::Blob;
  static base::json toJson(const base::Bytes& v) { return base::json::binary(v); }
  static std::optional<base::Bytes> fromJson(const base::json& j) {
    if (!j.is_binary()) return std::nullopt;
    return base::Bytes(j.get_binary().begin(), j.get_binary().end());
  }
};

// Arrays of the kinds above, kept as JSON text.
template <typename E>
struct ColumnTraits<std::vector<E>, std::enable_if_t<!std::is_same_v<std::vector<E>, base::Bytes>>> {
  static constexpr ColumnType kType = ColumnType::Json;
  static base::json toJson(const std::vector<E>& v) {
    base::json a = base::json::array();
    for (const E& e : v) a.push_back(ColumnTraits<E>::toJson(e));
    return a;
  }
  static std::optional<std::vector<E>> fromJson(const base::json& j) {
    if (!j.is_array()) return std::nullopt;
    std::vector<E> out;
    for (const base::json& e : j) {
      std::optional<E> v = ColumnTraits<E>::fromJson(e);
      // One element that does not convert, a null included, rejects the whole array; no shortened
      // list is returned.
      if (!v) return std::nullopt;
      out.push_back(std::move(*v));
    }
    return out;
  }
};

}  // namespace detail

// The column `name` for the member `field` of model class T.
template <typename T, typename V>
ModelColumn column(std::string name, std::optional<V> T::*field) {
  using Traits = detail::ColumnTraits<V>;
  ModelColumn c;
  c.name = std::move(name);
  c.type = Traits::kType;
  // The cast is unchecked, so a description may only be used with objects of class T.
  c.get = [field](const DbObject& object) -> base::json {
    const auto& value = static_cast<const T&>(object).*field;
    return value ? Traits::toJson(*value) : base::json(nullptr);
  };
  c.set = [field](DbObject& object, const base::json& j) -> bool {
    auto& value = static_cast<T&>(object).*field;
    // Null unsets the member and counts as success, which is how a NULL column is read back.
    if (j.is_null()) {
      value.reset();
      return true;
    }
    std::optional<V> v = Traits::fromJson(j);
    // The member is assigned only after the conversion worked, so a refused value leaves the old
    // one in place.
    if (!v) return false;
    value = std::move(*v);
    return true;
  };
  return c;
}

}  // namespace foundation

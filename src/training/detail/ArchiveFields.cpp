/*
 * Pairs a record's field with its archive name and two closures, one that turns the field into
 * JSON and one that writes an accepted JSON value back. Both hold the field by reference, so the
 * record must stay at the same address for as long as the returned variable is used.
 */
#include "training/detail/ArchiveFields.h"

#include <nlohmann/json.hpp>

namespace training::detail {

KVArchiveVariable archived(const char* name, std::optional<std::string>& field) {
  return {name, [&field] { return field ? base::json(*field) : base::json(); },
          [&field](const base::json& value) {
            if (value.is_string()) {
              field = value.get<std::string>();
            } else if (value.is_null()) {
              field.reset();
            }
          }};
}

KVArchiveVariable archived(const char* name, int64_t& field) {
  return {name, [&field] { return base::json(field); },
          [&field](const base::json& value) {
            // nlohmann counts unsigned numbers as integers too, so the kinds are split: -5 is
            // taken here, 42 parsed from text is unsigned and passes the check below, and 2^63 is
            // left out instead of wrapping negative.
            if (value.is_number_integer() && !value.is_number_unsigned()) field = value.get<int64_t>();
            if (value.is_number_unsigned() && value.get<uint64_t>() <= uint64_t(INT64_MAX))
              field = value.get<int64_t>();
          }};
}

KVArchiveVariable archived(const char* name, uint64_t& field) {
  return {name, [&field] { return base::json(field); },
          [&field](const base::json& value) {
            if (value.is_number_unsigned()) field = value.get<uint64_t>();
          }};
}

KVArchiveVariable archived(const char* name, bool& field) {
  return {name, [&field] { return base::json(field); },
          [&field](const base::json& value) {
            if (value.is_boolean()) field = value.get<bool>();
          }};
}

KVArchiveVariable archived(const char* name, base::json& field) {
  return {name, [&field] { return field; }, [&field](const base::json& value) { field = value; }};
}

}  // namespace training::detail

#pragma once

#include <string>

#include <nlohmann/json.hpp>

// Key-value filling of the records whose fields hold reply values as sent:
// a table of keys and members; a key without a member is ignored both ways.
namespace training::detail {

template <class T>
struct KeyField {
  const char* key;
  base::json T::*member;
};

template <class T, size_t N>
base::json* fieldNamed(T& object, const KeyField<T> (&fields)[N], const std::string& key) {
  for (const KeyField<T>& f : fields) {
    if (key == f.key) return &(object.*f.member);
  }
  return nullptr;
}

template <class T, size_t N>
void setFieldsFromDictionary(T& object, const KeyField<T> (&fields)[N], const base::json& dict) {
  if (!dict.is_object()) return;
  for (const auto& [key, value] : dict.items()) {
    if (base::json* target = fieldNamed(object, fields, key)) *target = value;
  }
}

}  // namespace training::detail

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Json.h"

namespace foundation {

// The keyed archive of a configuration store: one value per key. Stores write
// their fields with the encode calls and read them back with the decode calls,
// which answer nothing for a missing key or a value of another kind. The file
// form (a versioned JSON document) belongs to KVBaseConfigStore.
class StoreCoder {
 public:
  StoreCoder();
  // A coder reading `values` (a JSON object; anything else reads as empty).
  explicit StoreCoder(const base::json& values);
  ~StoreCoder();
  StoreCoder(const StoreCoder&) = delete;
  StoreCoder& operator=(const StoreCoder&) = delete;

  void encodeString(const std::string& value, const std::string& key);
  void encodeInt64(int64_t value, const std::string& key);
  void encodeUInt64(uint64_t value, const std::string& key);
  void encodeDouble(double value, const std::string& key);
  void encodeBool(bool value, const std::string& key);
  void encodeJson(const base::json& value, const std::string& key);

  std::optional<std::string> decodeString(const std::string& key) const;
  // Integers, and doubles with no fraction that fit.
  std::optional<int64_t> decodeInt64(const std::string& key) const;
  std::optional<uint64_t> decodeUInt64(const std::string& key) const;
  // Any number.
  std::optional<double> decodeDouble(const std::string& key) const;
  // Booleans and numbers (non-zero is true).
  std::optional<bool> decodeBool(const std::string& key) const;
  std::optional<base::json> decodeJson(const std::string& key) const;
  bool containsValue(const std::string& key) const;

  // Every key and value written, as a JSON object.
  const base::json& values() const;

 private:
  std::unique_ptr<base::json> values_;
};

}  // namespace foundation

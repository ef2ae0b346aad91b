#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devcloud::detail {

// The Thrift binary protocol as plain values, enough for the loopback push
// server to read and write the push structures without their generated code.
struct ThriftValue;
using ThriftStruct = std::map<int16_t, ThriftValue>;

struct ThriftValue {
  enum Type : uint8_t {
    kBool = 2,
    kByte = 3,
    kDouble = 4,
    kI16 = 6,
    kI32 = 8,
    kI64 = 10,
    kString = 11,
    kStruct = 12,
    kMap = 13,
    kSet = 14,
    kList = 15,
  };
  uint8_t type = kString;
  int64_t integer = 0;  // bool, byte, i16, i32, i64
  double real = 0;
  std::string text;                      // string and binary
  std::shared_ptr<ThriftStruct> fields;  // struct
  uint8_t keyType = 0;                   // map
  uint8_t itemType = 0;                  // map values, list and set items
  std::vector<ThriftValue> items;        // list and set; a map as key, value, key, value, ...

  static ThriftValue boolean(bool value);
  static ThriftValue i32(int32_t value);
  static ThriftValue i64(int64_t value);
  static ThriftValue string(std::string value);
  static ThriftValue structure(ThriftStruct value);
  static ThriftValue stringMap(const std::map<std::string, std::string>& value);
  static ThriftValue stringList(const std::vector<std::string>& value);
};

// None for bytes that are not one whole structure: truncated, a length or a
// count beyond the input, an unknown type, nesting deeper than 32.
std::optional<ThriftStruct> readThriftStruct(std::string_view bytes);
std::string writeThriftStruct(const ThriftStruct& value);

// Field readers: none when the field is missing or of another type.
std::optional<std::string> thriftText(const ThriftStruct& value, int16_t id);
std::optional<int64_t> thriftInteger(const ThriftStruct& value, int16_t id);
const ThriftStruct* thriftStruct(const ThriftStruct& value, int16_t id);
std::vector<std::string> thriftStringList(const ThriftStruct& value, int16_t id);

}  // namespace devcloud::detail

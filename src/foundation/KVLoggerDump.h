#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Json.h"

struct KVDumpNode;
struct KVDumpEntry;

// One field declared by an object's own class, with the type that decides how
// KVLogger::dump writes it.
struct KVDumpField {
  enum class Type {
    Object,
    Bool,
    Char,
    UChar,
    Short,
    UShort,
    Int,
    UInt,
    Long,
    ULong,
    LongLong,
    ULongLong,
    Float,
    Double,
    BitField,
    Other,
  };
  std::string name;
  Type type = Type::Other;
  std::shared_ptr<const KVDumpNode> object;  // Object: the value; null for nil
  std::string declaredClass;                 // Object: the declared class, shown for nil
  int64_t i = 0;                             // Char .. LongLong (Char as its code)
  uint64_t u = 0;                            // UInt, ULong, ULongLong
  double d = 0;                              // Float, Double
  bool b = false;                            // Bool
  uintptr_t address = 0;                     // the field (nil, Other) or its storage unit (BitField)
  size_t storageOffset = 0;                  // BitField: offset of its storage unit
  unsigned width = 0;                        // BitField: width in bits
  char typeCode = '?';                       // Other: the type character shown
};

// A value KVLogger::dump can show: JSON values, a date, or an object that
// lists the fields its own class declares.
struct KVDumpNode {
  enum class Kind { Array, Dictionary, String, Date, Number, Null, Object };
  Kind kind = Kind::Null;
  std::string text;                  // String: the text; Date, Number: the description
  std::vector<KVDumpNode> elements;  // Array
  std::vector<KVDumpEntry> entries;  // Dictionary, in order
  std::string description;           // Object: its plain description
  std::vector<KVDumpField> fields;   // Object: in declaration order

  static KVDumpNode fromJson(const base::json& value);
  static KVDumpNode string(std::string text);
  static KVDumpNode date(std::string description);
  static KVDumpNode object(std::string description, std::vector<KVDumpField> fields);
  // The one-line text "%@" gives for the value.
  std::string describe() const;
};

// One key and value of a dictionary node (a named pair: std::pair cannot hold
// the node while it is still incomplete).
struct KVDumpEntry {
  KVDumpEntry(std::string key, KVDumpNode value) : first(std::move(key)), second(std::move(value)) {}
  std::string first;
  KVDumpNode second;
};

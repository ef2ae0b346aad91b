/*
 * Defines the set of operations through which the codec handles a field's value by its type alone,
 * and supplies it for bool, the two integer widths and the action code. kType is the type code
 * that a received field must carry to be read and that a written one announces. Reading and
 * writing return byte counts, which the visitors add up; wire failures arrive as exceptions,
 * archive failures as a Result.
 */
#pragma once

// How each kind of field value is read, written, printed and archived: the
// scalars here, texts, maps, lists and nested structures in WireReference.h.

#include <limits>
#include <memory>
#include <string>

#include <thrift/protocol/TProtocol.h>

#include "pushproto/KeyedArchive.h"
#include "pushproto/PushField.h"
#include "pushproto/QnPushActionType.h"

namespace pushproto::detail {

namespace tp = apache::thrift::protocol;
using pushproto::KeyedArchive;

// The wanted text ends the sentence "does not hold a ...", so pass a bare noun.
base::Error archiveError(const char* key, const char* wanted);

// Left undefined, so that a field of a type without a specialisation fails to compile.
template <class T>
struct Wire;

template <>
struct Wire<bool> {
  static constexpr tp::TType kType = tp::T_BOOL;
  static uint32_t read(TProtocol* p, bool& v) { return p->readBool(v); }
  static uint32_t write(TProtocol* p, bool v) { return p->writeBool(v); }
  // A scalar has no absent state: false and zero go out like any other value once the field is
  // set.
  static bool present(bool) { return true; }
  static std::string text(bool v) { return v ? "1" : "0"; }
  static void encode(KeyedArchive& a, const char* key, bool v) { a.encodeBoolForKey(v, key); }
  static base::Result<bool> decode(const KeyedArchive& a, const char* key) { return a.decodeBoolForKey(key); }
};

template <>
struct Wire<int32_t> {
  static constexpr tp::TType kType = tp::T_I32;
  static uint32_t read(TProtocol* p, int32_t& v) { return p->readI32(v); }
  static uint32_t write(TProtocol* p, int32_t v) { return p->writeI32(v); }
  static bool present(int32_t) { return true; }
  static std::string text(int32_t v) { return std::to_string(v); }
  static void encode(KeyedArchive& a, const char* key, int32_t v) { a.encodeInt32ForKey(v, key); }
  static base::Result<int32_t> decode(const KeyedArchive& a, const char* key) { return a.decodeInt32ForKey(key); }
};

// The action code: an i32 on the wire, a native integer in an archive.
template <>
struct Wire<QnPushActionType> {
  static constexpr tp::TType kType = tp::T_I32;
  static uint32_t read(TProtocol* p, QnPushActionType& v) {
    int32_t code = 0;
    uint32_t n = p->readI32(code);
    // The code is not compared with the known ones, so one that has no structure is no error at
    // this point.
    v = static_cast<QnPushActionType>(code);
    return n;
  }
  static uint32_t write(TProtocol* p, QnPushActionType v) { return p->writeI32(static_cast<int32_t>(v)); }
  static bool present(QnPushActionType) { return true; }
  static std::string text(QnPushActionType v) { return std::to_string(static_cast<int32_t>(v)); }
  static void encode(KeyedArchive& a, const char* key, QnPushActionType v) {
    // Archived through the integer calls, not the Int32 ones that a plain int32_t uses; encode and
    // decode must stay on the same pair.
    a.encodeIntegerForKey(static_cast<int32_t>(v), key);
  }
  static base::Result<QnPushActionType> decode(const KeyedArchive& a, const char* key) {
    auto v = a.decodeIntegerForKey(key);
    if (!v) return v.error();
    // The archive's integer can be wider than 32 bits. Cut down unchecked, 4294967297 would turn
    // into 1, the code of a registration reply.
    if (*v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max()) {
      return archiveError(key, "32-bit action code");
    }
    return static_cast<QnPushActionType>(static_cast<int32_t>(*v));
  }
};

template <>
struct Wire<int64_t> {
  static constexpr tp::TType kType = tp::T_I64;
  static uint32_t read(TProtocol* p, int64_t& v) { return p->readI64(v); }
  static uint32_t write(TProtocol* p, int64_t v) { return p->writeI64(v); }
  static bool present(int64_t) { return true; }
  static std::string text(int64_t v) { return std::to_string(v); }
  static void encode(KeyedArchive& a, const char* key, int64_t v) { a.encodeInt64ForKey(v, key); }
  static base::Result<int64_t> decode(const KeyedArchive& a, const char* key) { return a.decodeInt64ForKey(key); }
};

}  // namespace pushproto::detail

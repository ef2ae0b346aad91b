#pragma once

// What every push structure is made of: fields whose is-set flag is kept apart
// from the value, and the declarations each structure shares. Thrift itself
// stays out of this header: the structures read and write any Thrift protocol,
// which callers name through the forward declaration below.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/Bytes.h"
#include "base/Result.h"

namespace apache::thrift::protocol {
class TProtocol;
}

namespace pushproto {

class KeyedArchive;

using TProtocol = apache::thrift::protocol::TProtocol;

// Value kinds of the push structures besides bool, int32_t, int64_t and the
// action code: absent-able texts, byte strings, text maps and text lists.
using Text = std::optional<std::string>;
using Binary = std::optional<base::Bytes>;
using StringMap = std::map<std::string, std::string>;
using StringList = std::vector<std::string>;
using TextMap = std::optional<StringMap>;
using TextList = std::optional<StringList>;

template <class T>
struct IsReference : std::false_type {};
template <class T>
struct IsReference<std::optional<T>> : std::true_type {};
template <class T>
struct IsReference<std::shared_ptr<T>> : std::true_type {};

// One field: the value and its is-set flag. Unsetting a reference field drops
// its value; unsetting a scalar clears the flag only, so the getter still
// answers the last value.
template <class T>
struct Field {
  T value{};
  bool isSet = false;

  void assign(T v) {
    value = std::move(v);
    isSet = true;
  }
  void unset() {
    if constexpr (IsReference<T>::value) value = T{};
    isSet = false;
  }
};

// Lets the codec templates reach a structure's private field list.
struct FieldAccess;

}  // namespace pushproto

// The four accessors of a field, named after it, and its storage `name_`.
#define PUSHPROTO_FIELD(Type, name, Name)                          \
 public:                                                           \
  const Type& name() const { return name##_.value; }               \
  void set##Name(Type value) { name##_.assign(std::move(value)); } \
  bool name##IsSet() const { return name##_.isSet; }               \
  void unset##Name() { name##_.unset(); }                          \
                                                                   \
 private:                                                          \
  ::pushproto::Field<Type> name##_;

// What every push structure declares besides its fields. A structure is an
// identity: it is neither copied nor compared; other structures and callers
// share it through std::shared_ptr.
#define PUSHPROTO_STRUCT(Name)                                                                                      \
 public:                                                                                                            \
  static constexpr const char* kStructName = #Name;                                                                 \
  Name() = default;                                                                                                 \
  Name(const Name&) = delete;                                                                                       \
  Name& operator=(const Name&) = delete;                                                                            \
  /* Thrift library exceptions (truncated input, negative or oversized lengths)                                     \
     pass out of read as they came; fields read before them stay set. */                                            \
  uint32_t read(::pushproto::TProtocol* iprot);                                                                     \
  uint32_t write(::pushproto::TProtocol* oprot) const;                                                              \
  void encodeWithCoder(::pushproto::KeyedArchive& coder) const;                                                     \
  [[nodiscard]] static ::base::Result<std::shared_ptr<Name>> initWithCoder(const ::pushproto::KeyedArchive& coder); \
                                                                                                                    \
 private:                                                                                                           \
  friend struct ::pushproto::FieldAccess;                                                                           \
  template <class Self, class Visitor>                                                                              \
  static void forEachField(Self& self, Visitor& visit);

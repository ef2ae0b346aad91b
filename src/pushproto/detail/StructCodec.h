/*
 * Drives each operation on a push structure from its field list: a visitor is handed every field's
 * id, name and value, and Wire<T> deals with the value's type. On reading, each header from the
 * wire starts one pass over the list, and a field that no entry takes is skipped. Writing,
 * printing and archiving make a single pass in list order. Decoding and init make a new structure
 * first and then fill it field by field.
 */
#pragma once

// The one implementation of reading, writing, the text form and keyed
// archiving shared by every push structure. Each structure lists its fields
// once (forEachField); the visitors below do the rest. Included by the
// structures' sources only: it brings in the Thrift headers.

#include <memory>
#include <optional>
#include <cassert>
#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include <thrift/protocol/TProtocol.h>

#include "pushproto/KeyedArchive.h"
#include "pushproto/PushField.h"
#include "pushproto/detail/WireReference.h"

namespace pushproto {

// The one place where the codec calls a structure's forEachField. S may be const, as in writing,
// or not, as in reading; one field list serves both.
struct FieldAccess {
  template <class S, class Visitor>
  static void each(S& s, Visitor& visit) {
    std::remove_const_t<S>::forEachField(s, visit);
  }
};

namespace detail {

// Made anew for every field header; of all the fields it visits, only the one that matches the
// header reads from the protocol.
class FieldReader {
 public:
  FieldReader(TProtocol* p, int16_t id, tp::TType type) : p_(p), id_(id), type_(type) {}

  template <class T>
  void operator()(int16_t id, const char*, Field<T>& field) {
    // Id and type must both match. A known id sent with another type stays unhandled and is
    // skipped by the type it was sent with; reading an i32 as an i64 would take four bytes of the
    // next field.
    if (id != id_ || type_ != Wire<T>::kType) return;
    // Read into a local first, so a read that throws leaves the field as it was. A field sent
    // twice is assigned twice, and the later value stands.
    T value{};
    bytes_ += Wire<T>::read(p_, value);
    field.assign(std::move(value));
    handled_ = true;
  }

  bool handled() const { return handled_; }
  uint32_t bytes() const { return bytes_; }

 private:
  TProtocol* p_;
  int16_t id_;
  tp::TType type_;
  bool handled_ = false;
  uint32_t bytes_ = 0;
};

class FieldWriter {
 public:
  explicit FieldWriter(TProtocol* p) : p_(p) {}

  template <class T>
  void operator()(int16_t id, const char* name, const Field<T>& field) {
    // The set flag alone is not enough: a field may be set to an absent text or a null structure,
    // which has no wire form and which Wire<T>::write would dereference.
    if (!field.isSet || !Wire<T>::present(field.value)) return;
    bytes_ += p_->writeFieldBegin(name, Wire<T>::kType, id);
    bytes_ += Wire<T>::write(p_, field.value);
    bytes_ += p_->writeFieldEnd();
  }

  uint32_t bytes() const { return bytes_; }

 private:
  TProtocol* p_;
  uint32_t bytes_ = 0;
};

class FieldDescriber {
 public:
  explicit FieldDescriber(std::string& out) : out_(out) {}

  template <class T>
  void operator()(int16_t, const char* name, const Field<T>& field) {
    // The comma goes before every field but the first. Unset fields are printed too, with whatever
    // value they hold.
    if (!first_) out_ += ',';
    first_ = false;
    out_ += name;
    out_ += ':';
    out_ += Wire<T>::text(field.value);
  }

 private:
  std::string& out_;
  bool first_ = true;
};

class FieldEncoder {
 public:
  explicit FieldEncoder(KeyedArchive& archive) : archive_(archive) {}

  template <class T>
  void operator()(int16_t, const char* name, const Field<T>& field) {
    // Unlike on the wire, a set field with an absent value is still encoded, as an empty object
    // under its name.
    if (field.isSet) Wire<T>::encode(archive_, name, field.value);
  }

 private:
  KeyedArchive& archive_;
};

class FieldDecoder {
 public:
  explicit FieldDecoder(const KeyedArchive& archive) : archive_(archive) {}

  template <class T>
  void operator()(int16_t, const char* name, Field<T>& field) {
    // After the first error the remaining fields are passed over, so that error is the one
    // reported. A key the archive lacks leaves its field as newly made.
    if (error_ || !archive_.containsValueForKey(name)) return;
    auto value = Wire<T>::decode(archive_, name);
    if (!value) {
      error_ = value.error();
      return;
    }
    field.assign(std::move(value).value());
  }

  const std::optional<base::Error>& error() const { return error_; }

 private:
  const KeyedArchive& archive_;
  std::optional<base::Error> error_;
};

template <class S>
uint32_t readStruct(S& s, TProtocol* p) {
  // Counts nesting against the protocol's recursion limit, as the library's
  // skip does, so hostile nesting ends in a protocol error.
  tp::TInputRecursionTracker depth(*p);
  std::string name;
  tp::TType type;
  int16_t id = 0;
  uint32_t n = p->readStructBegin(name);
  while (true) {
    n += p->readFieldBegin(name, type, id);
    if (type == tp::T_STOP) break;
    FieldReader reader(p, id, type);
    FieldAccess::each(s, reader);
    n += reader.bytes();
    // An unknown or mistyped value must still be consumed, because the next field header starts
    // right behind it.
    if (!reader.handled()) n += p->skip(type);
    n += p->readFieldEnd();
  }
  return n + p->readStructEnd();
}

template <class S>
uint32_t writeStruct(const S& s, TProtocol* p) {
  tp::TOutputRecursionTracker depth(*p);
  uint32_t n = p->writeStructBegin(S::kStructName);
  FieldWriter writer(p);
  FieldAccess::each(s, writer);
  n += writer.bytes();
  // Without the stop byte a reader would take the bytes that follow for another field header.
  n += p->writeFieldStop();
  return n + p->writeStructEnd();
}

template <class S>
std::string describeStruct(const S& s) {
  std::string out = S::kStructName;
  out += '(';
  FieldDescriber describer(out);
  FieldAccess::each(s, describer);
  out += ')';
  return out;
}

template <class S>
void encodeStruct(const S& s, KeyedArchive& archive) {
  FieldEncoder encoder(archive);
  FieldAccess::each(s, encoder);
}

template <class S>
base::Result<std::shared_ptr<S>> decodeStruct(const KeyedArchive& archive) {
  auto s = std::make_shared<S>();
  FieldDecoder decoder(archive);
  FieldAccess::each(*s, decoder);
  if (decoder.error()) {
    base::Error e = *decoder.error();
    // Puts the structure's name in front, as in: Target: key "userId" does not hold a text. An
    // error from a nested structure gains one such prefix at each level.
    e.message = std::string(S::kStructName) + ": " + e.message;
    return e;
  }
  return s;
}

// Sets the i-th field in id order from the i-th argument: the body of every
// structure's init function, which takes one argument a field.
template <class... Args>
class FieldFiller {
 public:
  explicit FieldFiller(std::tuple<Args...>& args) : args_(args) {}

  template <class T>
  void operator()(int16_t, const char*, Field<T>& field) {
    assignAt(field, std::index_sequence_for<Args...>{});
    ++index_;
  }

  std::size_t count() const { return index_; }

 private:
  template <class T, std::size_t... I>
  void assignAt(Field<T>& field, std::index_sequence<I...>) {
    ((I == index_ ? assignOne<I>(field) : void()), ...);
  }

  template <std::size_t I, class T>
  void assignOne(Field<T>& field) {
    // Exact types only: an argument out of order must not convert quietly.
    if constexpr (std::is_same_v<std::tuple_element_t<I, std::tuple<Args...>>, T>) {
      field.assign(std::move(std::get<I>(args_)));
    } else {
      // Every pairing of argument and field type gets compiled though only one runs, so a mismatch
      // can show only at run time. With NDEBUG the field is simply left unassigned.
      assert(false && "init argument does not match its field");
    }
  }

  std::tuple<Args...>& args_;
  std::size_t index_ = 0;
};

template <class S, class... Args>
std::shared_ptr<S> initStruct(Args... args) {
  auto s = std::make_shared<S>();
  std::tuple<Args...> values(std::move(args)...);
  FieldFiller<Args...> filler(values);
  FieldAccess::each(*s, filler);
  // The filler counts fields, also those beyond the last argument, so this catches both too few
  // and too many arguments.
  assert(filler.count() == sizeof...(Args) && "init takes one argument a field");
  return s;
}

}  // namespace detail
}  // namespace pushproto

// Defines the shared operations of a structure whose forEachField is defined above.
#define PUSHPROTO_DEFINE_STRUCT(Name)                                                                                  \
  uint32_t Name::read(::pushproto::TProtocol* iprot) { return ::pushproto::detail::readStruct(*this, iprot); }         \
  uint32_t Name::write(::pushproto::TProtocol* oprot) const { return ::pushproto::detail::writeStruct(*this, oprot); } \
  void Name::encodeWithCoder(::pushproto::KeyedArchive& coder) const {                                                 \
    ::pushproto::detail::encodeStruct(*this, coder);                                                                   \
  }                                                                                                                    \
  ::base::Result<std::shared_ptr<Name>> Name::initWithCoder(const ::pushproto::KeyedArchive& coder) {                  \
    return ::pushproto::detail::decodeStruct<Name>(coder);                                                             \
  }

// Separate from the macro above, so that a structure can have the codec without this text form.
#define PUSHPROTO_DEFINE_DESCRIPTION(Name) \
  std::string Name::description() const { return ::pushproto::detail::describeStruct(*this); }

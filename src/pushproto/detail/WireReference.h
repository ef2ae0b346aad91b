/*
 * Gives texts, byte strings, text maps, text lists and nested structures the same operations that
 * the scalars have. Each of these values can be absent, and write() dereferences without asking,
 * so it may run only after present() has returned true. Reading builds the value in a local and
 * hands it over at the end. Archiving stores an absent value as an empty object instead of leaving
 * its key out, and nested structures recurse through their own read, write and coder methods.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "base/Bytes.h"
#include "pushproto/detail/WireScalar.h"

// A declaration is enough here, since the overload below takes only a reference.
class PushMetaInfo;

namespace pushproto::detail {

// How a structure shows inside another's text form: its own text form, except
// PushMetaInfo, whose `description` is a field and which shows that text.
std::string embeddedText(const PushMetaInfo& info);
// For a PushMetaInfo the plain function above wins over this template. It must be declared ahead
// of the nested-structure codec below: PushMetaInfo lives in the global namespace, so lookup by
// argument would not find an overload in this one.
template <class S>
std::string embeddedText(const S& s) {
  return s.description();
}

std::string quoted(const Text& text);
std::string mapText(const StringMap& map);
std::string listText(const StringList& list);

// The binary protocol writes lengths and counts as signed 32-bit numbers; a
// longer one raises SIZE_LIMIT instead of going out as a negative length.
void checkWritableSize(size_t size, const char* what);
uint32_t writeText(TProtocol* p, const std::string& text);

// Decodes an object that must be absent or hold a `V`.
template <class V>
base::Result<std::optional<V>> decodeOptionalObject(const KeyedArchive& a, const char* key, const char* wanted) {
  // Four outcomes: the archive's own error is passed on, an empty object becomes an absent value,
  // a V is copied out, and any other kind is an error that names what was wanted.
  auto object = a.decodeObjectForKey(key);
  if (!object) return object.error();
  if (std::holds_alternative<std::monostate>(*object)) return std::optional<V>{};
  if (const V* v = std::get_if<V>(&*object)) return std::optional<V>{*v};
  return archiveError(key, wanted);
}

template <>
struct Wire<Text> {
  static constexpr tp::TType kType = tp::T_STRING;
  static uint32_t read(TProtocol* p, Text& v) {
    std::string s;
    uint32_t n = p->readString(s);
    // A text of length zero becomes a present, empty text, not an absent one.
    v = std::move(s);
    return n;
  }
  static uint32_t write(TProtocol* p, const Text& v) { return writeText(p, *v); }
  static bool present(const Text& v) { return v.has_value(); }
  static std::string text(const Text& v) { return quoted(v); }
  static void encode(KeyedArchive& a, const char* key, const Text& v) {
    a.encodeObjectForKey(v ? KeyedArchive::Object{*v} : KeyedArchive::Object{}, key);
  }
  static base::Result<Text> decode(const KeyedArchive& a, const char* key) {
    return decodeOptionalObject<std::string>(a, key, "text");
  }
};

template <>
struct Wire<Binary> {
  // The wire uses one type code for texts and byte strings, so only the declared type of the field
  // tells them apart.
  static constexpr tp::TType kType = tp::T_STRING;
  static uint32_t read(TProtocol* p, Binary& v) {
    std::string s;
    uint32_t n = p->readBinary(s);
    // Thrift carries byte strings in a std::string, hence the copy here and the reverse one in
    // write.
    v = base::Bytes(s.begin(), s.end());
    return n;
  }
  static uint32_t write(TProtocol* p, const Binary& v) {
    checkWritableSize(v->size(), "byte string");
    return p->writeBinary(std::string(v->begin(), v->end()));
  }
  static bool present(const Binary& v) { return v.has_value(); }
  static std::string text(const Binary& v) { return v ? "\"" + base::describeBytes(*v) + "\"" : "\"(null)\""; }
  static void encode(KeyedArchive& a, const char* key, const Binary& v) {
    a.encodeObjectForKey(v ? KeyedArchive::Object{*v} : KeyedArchive::Object{}, key);
  }
  static base::Result<Binary> decode(const KeyedArchive& a, const char* key) {
    return decodeOptionalObject<base::Bytes>(a, key, "byte string");
  }
};

// Header type codes are not looked at on reading: the entries are texts.
template <>
struct Wire<TextMap> {
  static constexpr tp::TType kType = tp::T_MAP;
  static uint32_t read(TProtocol* p, TextMap& v) {
    tp::TType keyType;
    tp::TType valueType;
    uint32_t count = 0;
    uint32_t n = p->readMapBegin(keyType, valueType, count);
    // Filled apart from v, so a read that throws midway leaves no half-filled map behind.
    StringMap map;
    for (uint32_t i = 0; i < count; ++i) {
      std::string key;
      std::string value;
      n += p->readString(key);
      n += p->readString(value);
      // A repeated key overwrites the earlier entry: a=1 followed by a=2 leaves one entry, 2,
      // although the count said two.
      map[std::move(key)] = std::move(value);
    }
    n += p->readMapEnd();
    v = std::move(map);
    return n;
  }
  static uint32_t write(TProtocol* p, const TextMap& v) {
    // Comes before the cast to uint32_t, so the count written is the true size. Each key and value
    // gets its own check in writeText.
    checkWritableSize(v->size(), "map");
    uint32_t n = p->writeMapBegin(tp::T_STRING, tp::T_STRING, static_cast<uint32_t>(v->size()));
    for (const auto& [key, value] : *v) {
      n += writeText(p, key);
      n += writeText(p, value);
    }
    return n + p->writeMapEnd();
  }
  static bool present(const TextMap& v) { return v.has_value(); }
  static std::string text(const TextMap& v) { return v ? mapText(*v) : "(null)"; }
  static void encode(KeyedArchive& a, const char* key, const TextMap& v) {
    a.encodeObjectForKey(v ? KeyedArchive::Object{*v} : KeyedArchive::Object{}, key);
  }
  static base::Result<TextMap> decode(const KeyedArchive& a, const char* key) {
    return decodeOptionalObject<StringMap>(a, key, "text map");
  }
};

template <>
struct Wire<TextList> {
  static constexpr tp::TType kType = tp::T_LIST;
  static uint32_t read(TProtocol* p, TextList& v) {
    tp::TType elementType;
    uint32_t count = 0;
    uint32_t n = p->readListBegin(elementType, count);
    // Grows entry by entry; nothing is reserved from the announced count, so memory follows the
    // texts that were really read. Order and duplicates are kept.
    StringList list;
    for (uint32_t i = 0; i < count; ++i) {
      std::string text;
      n += p->readString(text);
      list.push_back(std::move(text));
    }
    n += p->readListEnd();
    v = std::move(list);
    return n;
  }
  static uint32_t write(TProtocol* p, const TextList& v) {
    checkWritableSize(v->size(), "list");
    uint32_t n = p->writeListBegin(tp::T_STRING, static_cast<uint32_t>(v->size()));
    for (const auto& text : *v) n += writeText(p, text);
    return n + p->writeListEnd();
  }
  static bool present(const TextList& v) { return v.has_value(); }
  static std::string text(const TextList& v) { return v ? listText(*v) : "(null)"; }
  static void encode(KeyedArchive& a, const char* key, const TextList& v) {
    a.encodeObjectForKey(v ? KeyedArchive::Object{*v} : KeyedArchive::Object{}, key);
  }
  static base::Result<TextList> decode(const KeyedArchive& a, const char* key) {
    return decodeOptionalObject<StringList>(a, key, "text list");
  }
};

// A nested structure: read by a new structure of its kind reading itself.
template <class S>
struct Wire<std::shared_ptr<S>> {
  static constexpr tp::TType kType = tp::T_STRUCT;
  static uint32_t read(TProtocol* p, std::shared_ptr<S>& v) {
    // Starting from a new structure means that a nested field sent twice is replaced whole, not
    // merged with the earlier one.
    auto s = std::make_shared<S>();
    // For a structure defined through the codec macros this leads back into readStruct, one level
    // deeper in the recursion count.
    uint32_t n = s->read(p);
    v = std::move(s);
    return n;
  }
  static uint32_t write(TProtocol* p, const std::shared_ptr<S>& v) { return v->write(p); }
  static bool present(const std::shared_ptr<S>& v) { return v != nullptr; }
  static std::string text(const std::shared_ptr<S>& v) { return v ? embeddedText(*v) : "(null)"; }
  static void encode(KeyedArchive& a, const char* key, const std::shared_ptr<S>& v) {
    if (!v) {
      a.encodeObjectForKey(KeyedArchive::Object{}, key);
      return;
    }
    // The nested structure gets an archive of its own, so its keys cannot clash with equal field
    // names of the outer one.
    auto nested = std::make_shared<KeyedArchive>();
    v->encodeWithCoder(*nested);
    a.encodeObjectForKey(std::move(nested), key);
  }
  static base::Result<std::shared_ptr<S>> decode(const KeyedArchive& a, const char* key) {
    auto object = a.decodeObjectForKey(key);
    if (!object) return object.error();
    if (std::holds_alternative<std::monostate>(*object)) return std::shared_ptr<S>{};
    auto* nested = std::get_if<std::shared_ptr<KeyedArchive>>(&*object);
    // A null archive pointer counts as a wrong entry too, because the next line dereferences it.
    if (!nested || !*nested) return archiveError(key, S::kStructName);
    return S::initWithCoder(**nested);
  }
};
}  // namespace pushproto::detail

/*
 * Keeps typed values in memory under string keys and returns each only through the decoder
 * matching the type it was stored with. Encoders write an Entry holding a Coding and either a
 * number or an Object; decoders go through find, which checks presence and coding, and pass its
 * error on. Nothing is converted: 5 stored as Int32 is refused by decodeInt64ForKey, although both
 * types share the number field.
 */
#include "pushproto/KeyedArchive.h"

namespace pushproto {

namespace {
constexpr const char* kDomain = "KeyedArchive";
}

void KeyedArchive::encodeBoolForKey(bool value, const std::string& key) {
  // Encoding under a key already in use replaces the whole entry, its coding included.
  entries_[key] = Entry{Coding::Bool, value ? 1 : 0, {}};
}

void KeyedArchive::encodeInt32ForKey(int32_t value, const std::string& key) {
  entries_[key] = Entry{Coding::Int32, value, {}};
}

void KeyedArchive::encodeIntegerForKey(long value, const std::string& key) {
  entries_[key] = Entry{Coding::Integer, value, {}};
}

void KeyedArchive::encodeInt64ForKey(int64_t value, const std::string& key) {
  entries_[key] = Entry{Coding::Int64, value, {}};
}

void KeyedArchive::encodeObjectForKey(Object value, const std::string& key) {
  entries_[key] = Entry{Coding::Object, 0, std::move(value)};
}

bool KeyedArchive::containsValueForKey(const std::string& key) const { return entries_.count(key) != 0; }

std::optional<KeyedArchive::Coding> KeyedArchive::codingForKey(const std::string& key) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second.coding;
}

const char* KeyedArchive::codingName(Coding coding) {
  switch (coding) {
    case Coding::Bool:
      return "boolean";
    case Coding::Int32:
      return "32-bit integer";
    case Coding::Integer:
      return "native integer";
    case Coding::Int64:
      return "64-bit integer";
    case Coding::Object:
      return "object";
  }
  return "unknown";
}

// Code 1 means the key is absent, code 2 that it holds another coding. The pointer on success
// refers into entries_, so it must not outlive the entry.
base::Result<const KeyedArchive::Entry*> KeyedArchive::find(const std::string& key, Coding wanted) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    return base::Error{kDomain, 1, "no value for key \"" + key + "\""};
  }
  if (it->second.coding != wanted) {
    return base::Error{
        kDomain, 2, "key \"" + key + "\" holds a " + codingName(it->second.coding) + ", not a " + codingName(wanted)};
  }
  return &it->second;
}

base::Result<bool> KeyedArchive::decodeBoolForKey(const std::string& key) const {
  auto e = find(key, Coding::Bool);
  if (!e) return e.error();
  return (*e)->number != 0;
}

base::Result<int32_t> KeyedArchive::decodeInt32ForKey(const std::string& key) const {
  auto e = find(key, Coding::Int32);
  if (!e) return e.error();
  // The narrowing loses nothing, since find has confirmed that the number was stored from an
  // int32_t.
  return static_cast<int32_t>((*e)->number);
}

base::Result<long> KeyedArchive::decodeIntegerForKey(const std::string& key) const {
  auto e = find(key, Coding::Integer);
  if (!e) return e.error();
  return static_cast<long>((*e)->number);
}

base::Result<int64_t> KeyedArchive::decodeInt64ForKey(const std::string& key) const {
  auto e = find(key, Coding::Int64);
  if (!e) return e.error();
  return (*e)->number;
}

base::Result<KeyedArchive::Object> KeyedArchive::decodeObjectForKey(const std::string& key) const {
  auto e = find(key, Coding::Object);
  if (!e) return e.error();
  return (*e)->object;
}

}  // namespace pushproto

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/Bytes.h"
#include "base/Result.h"

namespace pushproto {

// Stand-in for the platform's keyed coding: values stored under text keys,
// each remembering how it was coded (boolean, 32-bit, native or 64-bit integer,
// or an object). An object is absent, a text, bytes, a text map, a text list
// or a nested archive (how a structure archives a structure it holds).
//
// Decoding is strict: asking for a key that is missing, or for another coding
// than the one stored, is an error naming the key, never a silent zero.
class KeyedArchive {
 public:
  enum class Coding { Bool, Int32, Integer, Int64, Object };

  using Object = std::variant<std::monostate, std::string, base::Bytes, std::map<std::string, std::string>,
                              std::vector<std::string>, std::shared_ptr<KeyedArchive>>;

  void encodeBoolForKey(bool value, const std::string& key);
  void encodeInt32ForKey(int32_t value, const std::string& key);
  void encodeIntegerForKey(long value, const std::string& key);
  void encodeInt64ForKey(int64_t value, const std::string& key);
  void encodeObjectForKey(Object value, const std::string& key);

  bool containsValueForKey(const std::string& key) const;
  // How the value under `key` was coded; none when the key is missing.
  std::optional<Coding> codingForKey(const std::string& key) const;
  size_t count() const { return entries_.size(); }

  base::Result<bool> decodeBoolForKey(const std::string& key) const;
  base::Result<int32_t> decodeInt32ForKey(const std::string& key) const;
  base::Result<long> decodeIntegerForKey(const std::string& key) const;
  base::Result<int64_t> decodeInt64ForKey(const std::string& key) const;
  base::Result<Object> decodeObjectForKey(const std::string& key) const;

  static const char* codingName(Coding coding);

 private:
  struct Entry {
    Coding coding = Coding::Object;
    int64_t number = 0;
    Object object;
  };
  base::Result<const Entry*> find(const std::string& key, Coding wanted) const;

  std::map<std::string, Entry> entries_;
};

}  // namespace pushproto

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"

namespace platform {
class Preferences;
}

// Base of the per-user configuration kept in a preference suite named
// "<user id>/<storeFileName>". The base takes the user id from
// KVProductInfo; subclasses may override getUserDefaults to take another.
// Every write synchronises the suite. Any thread.
class KVBaseConfigUDStore {
 public:
  virtual ~KVBaseConfigUDStore();

  // The base names no suite.
  virtual std::string storeFileName() const;
  // The suite "<KVProductInfo user id>/<storeFileName>", looked up anew on
  // every call; null when no suite can carry that name (no user, or no store
  // name), and then writes are dropped with a console line.
  virtual platform::Preferences* getUserDefaults() const;

  // Copies every listed key present in the standard preferences into the suite.
  void loadOldInfoWithKeys(const std::vector<std::string>& keys);
  // "" for nothing or the text "(null)", else the text.
  static std::string checkStringNull(const std::optional<std::string>& text);
  // Sets the value under the key; null removes the key (with a console line).
  // Answers whether it was stored: false without a suite, or when a write
  // failed (a full disk: the previous file stays whole and the value is kept
  // in memory for the next synchronisation).
  bool saveInfoWithKeyValue(const std::string& key, const base::json& value);
  // Stores the dictionary's compact JSON encoding as data (base64 text, the
  // platform's form for bytes); null removes the key. Answers as above.
  bool saveDictWithKeyDict(const std::string& key, const base::json& dict);
  // The dictionary saveDictWithKeyDict stored under the key, or nothing.
  std::optional<base::json> dictWithKey(const std::string& key) const;

 protected:
  // The suite "<userId>/<storeFileName()>", or null.
  platform::Preferences* suiteForUser(const std::string& userId) const;
};

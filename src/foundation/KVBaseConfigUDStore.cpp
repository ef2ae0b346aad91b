/*
 * Stores key-value settings in a preference suite of their own for each user and store. Reads and
 * writes look the suite up again through getUserDefaults, so they follow the current user id.
 * Dictionaries pass through saveInfoWithKeyValue as Base64 of their JSON text, and dictWithKey
 * undoes both steps. Writes end with synchronize, and their result covers both the change and that
 * flush.
 */
#include "foundation/KVBaseConfigUDStore.h"

#include <nlohmann/json.hpp>

#include "base/Base64.h"
#include "base/Format.h"
#include "base/JsonParse.h"
#include "foundation/KVProductInfo.h"
#include "platform/Console.h"
#include "platform/Preferences.h"

KVBaseConfigUDStore::~KVBaseConfigUDStore() = default;

std::string KVBaseConfigUDStore::storeFileName() const { return ""; }

platform::Preferences* KVBaseConfigUDStore::getUserDefaults() const {
  return suiteForUser(KVProductInfo::defaultProductInfo().getUserId());
}

// User "42" with a store named "Steps" gives the suite "42/Steps". A suite that cannot be opened
// becomes nullptr, which callers must test before use.
platform::Preferences* KVBaseConfigUDStore::suiteForUser(const std::string& userId) const {
  std::string name = base::stringWithFormat("%@/%@", userId, storeFileName());
  base::Result<platform::Preferences*> suite = platform::Preferences::suite(name);
  return suite.ok() ? suite.value() : nullptr;
}

// Copies the listed keys from the standard preferences into the user's suite. A key found there
// overwrites the suite's value, one not found leaves it alone, and the standard entries are not
// removed, so running it again copies them again.
void KVBaseConfigUDStore::loadOldInfoWithKeys(const std::vector<std::string>& keys) {
  platform::Preferences& standard = platform::Preferences::standard();
  standard.synchronize();
  base::json snapshot = standard.dictionaryRepresentation();
  platform::Preferences* suite = getUserDefaults();
  if (suite == nullptr) {
    platform::Console::write(base::stringWithFormat("no preference suite for %@; nothing migrated", storeFileName()));
    return;
  }
  for (const std::string& key : keys) {
    auto it = snapshot.find(key);
    if (it != snapshot.end()) suite->setObjectForKey(*it, key);
  }
  suite->synchronize();
}

std::string KVBaseConfigUDStore::checkStringNull(const std::optional<std::string>& text) {
  // "(null)" is the text that Foundation's formatting produces for a nil object, so it counts as
  // no text.
  if (!text || *text == "(null)") return "";
  return *text;
}

bool KVBaseConfigUDStore::saveInfoWithKeyValue(const std::string& key, const base::json& value) {
  platform::Preferences* suite = getUserDefaults();
  if (suite == nullptr) {
    platform::Console::write(base::stringWithFormat("save %@ key has no preference suite, dropped", key));
    return false;
  }
  // Null stands for deletion: the key is removed, and the result is true only if both the removal
  // and the flush succeed.
  if (value.is_null()) {
    bool removed = suite->removeObjectForKey(key);
    bool synced = suite->synchronize();  // retries a write that failed
    platform::Console::write(base::stringWithFormat("save %@ key is no value, removed the key", key));
    return removed && synced;
  }
  bool written = suite->setObjectForKey(value, key);
  bool synced = suite->synchronize();
  return written && synced;
}

bool KVBaseConfigUDStore::saveDictWithKeyDict(const std::string& key, const base::json& dict) {
  // Null is passed on unencoded so that it removes the key; encoded, it would be stored as the
  // text "null".
  if (dict.is_null()) return saveInfoWithKeyValue(key, dict);
  // The replace handler substitutes invalid UTF-8 with the Unicode replacement character, where
  // the default handler would throw.
  std::string encoded = dict.dump(-1, ' ', false, base::json::error_handler_t::replace);
  return saveInfoWithKeyValue(key, base::base64Encode(encoded));
}

// No suite, no stored text, bad Base64 and bad JSON all give nothing, so a caller cannot tell an
// absent entry from an undecodable one.
std::optional<base::json> KVBaseConfigUDStore::dictWithKey(const std::string& key) const {
  platform::Preferences* suite = getUserDefaults();
  if (suite == nullptr) return std::nullopt;
  std::optional<std::string> stored = suite->stringForKey(key);
  if (!stored) return std::nullopt;
  std::optional<base::Bytes> bytes = base::base64Decode(*stored);
  if (!bytes) return std::nullopt;
  base::json dict = base::parseJson(base::stringFromBytes(*bytes));
  if (dict.is_discarded()) return std::nullopt;
  return dict;
}

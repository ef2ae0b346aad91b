#include "cloud/account/KVIDKeyChainStore.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>
#include <random>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "platform/BundleInfo.h"
#include "platform/Keychain.h"

namespace {

// The keychain stand-in cannot list a service's items, so the store keeps the
// list of its keys in an item of its own. The key is named before its item
// is written and dropped after its item is removed: a crash in between leaves
// a listed key without an item, which the listing skips.
constexpr const char* kKeyIndex = "KVIDKeyChainStore.keys";

std::mutex indexMutex;  // serialises read-modify-write of the key list
// The list as last read or written, beside the item's text it came from:
// each keychain operation reads the item, and only a text that changed since
// is parsed again. Guarded by indexMutex.
struct KeyIndex {
  std::string text;
  std::vector<std::string> keys;
};
KeyIndex& lastIndex() {
  static auto* index = new KeyIndex;
  return *index;
}
std::mutex deviceIdMutex;  // one identifier even when first asked on two threads at once

// Read by every store made, several per sign-in: the team is looked up in
// place and the group put together directly.
std::string readAccessGroup() {
  std::optional<std::string> team = platform::BundleInfo::stringForKeyMember("KVAccountSDK", "TeamID");
  return team ? *team + ".shared" : std::string();
}

std::string newUuidText() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    std::random_device device;
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(device());
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

bool isNotFound(const base::Error& error) {
  return error.domain == platform::Keychain::kErrorDomain && error.code == platform::Keychain::kErrorItemNotFound;
}

}  // namespace

KVIDKeyChainStore::KVIDKeyChainStore() : accessGroup_(readAccessGroup()) {}

base::Result<std::optional<std::string>> KVIDKeyChainStore::stringForKey(const std::string& key) const {
  auto value = platform::Keychain::shared().string(kServiceName, key, accessGroup_);
  if (value.ok()) return std::optional<std::string>(value.value());
  if (isNotFound(value.error())) return std::optional<std::string>();
  return value.error();
}

std::vector<std::string> KVIDKeyChainStore::keys() const {
  std::lock_guard<std::mutex> lock(indexMutex);
  return keysLocked();
}

const std::vector<std::string>& KVIDKeyChainStore::keysLocked() const {
  static const std::vector<std::string> kNone;
  auto index = platform::Keychain::shared().string(kServiceName, kKeyIndex, accessGroup_);
  if (!index.ok()) return kNone;
  KeyIndex& last = lastIndex();
  if (index.value() == last.text) return last.keys;
  base::json list = base::parseJson(index.value());
  last.text = std::move(index.value());
  last.keys.clear();
  if (list.is_array()) {
    for (auto& entry : list) {
      if (entry.is_string()) last.keys.push_back(std::move(entry.get_ref<std::string&>()));
    }
  }
  return last.keys;
}

base::Status KVIDKeyChainStore::writeKeysLocked(std::vector<std::string> keys) {
  std::string text = base::json(keys).dump();
  base::Status written = platform::Keychain::shared().setString(text, kServiceName, kKeyIndex, accessGroup_);
  if (written.ok()) lastIndex() = KeyIndex{std::move(text), std::move(keys)};
  return written;
}

base::Status KVIDKeyChainStore::setStringForKey(const std::string& value, const std::string& key) {
  std::lock_guard<std::mutex> lock(indexMutex);
  const std::vector<std::string>& known = keysLocked();
  if (key != kKeyIndex && std::find(known.begin(), known.end(), key) == known.end()) {
    std::vector<std::string> listed = known;
    listed.push_back(key);
    std::sort(listed.begin(), listed.end());
    if (base::Status status = writeKeysLocked(std::move(listed)); !status.ok()) return status;
  }
  return platform::Keychain::shared().setString(value, kServiceName, key, accessGroup_);
}

bool KVIDKeyChainStore::removeItemForKey(const std::string& key) {
  base::Status removed = platform::Keychain::shared().remove(kServiceName, key, accessGroup_);
  if (!removed.ok() && !isNotFound(removed.error())) return false;
  std::lock_guard<std::mutex> lock(indexMutex);
  const std::vector<std::string>& known = keysLocked();
  auto it = std::find(known.begin(), known.end(), key);
  if (it != known.end()) {
    std::vector<std::string> listed = known;
    listed.erase(listed.begin() + (it - known.begin()));
    // A stale entry in the list is harmless, so the item's removal stands.
    (void)writeKeysLocked(std::move(listed));
  }
  return true;
}

bool KVIDKeyChainStore::removeAllItems() {
  bool all = true;
  for (const std::string& key : keys()) all = removeItemForKey(key) && all;
  return all;
}

std::vector<std::pair<std::string, std::string>> KVIDKeyChainStore::allItems() const {
  std::vector<std::pair<std::string, std::string>> items;
  for (const std::string& key : keys()) {
    auto value = stringForKey(key);
    if (value.ok() && value.value()) items.emplace_back(key, *value.value());
  }
  return items;
}

std::string KVIDKeyChainStore::uniqueDeviceIdentifier() {
  std::lock_guard<std::mutex> lock(deviceIdMutex);
  auto stored = stringForKey(kDeviceIdentifierKey);
  if (stored.ok() && stored.value() && !stored.value()->empty()) return *stored.value();
  std::string identifier = newUuidText();
  // Not kept when the keychain refuses: the identifier still serves this call.
  (void)setStringForKey(identifier, kDeviceIdentifierKey);
  return identifier;
}

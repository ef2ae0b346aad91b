#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Result.h"

// The account client's keychain items: text values under one service
// ("com.korva.keychain.service1") and the access group "<TeamID>.shared" from
// the bundle settings (no group when the team is absent). Every instance
// reaches the same items. Thread safe; values never reach a log.
class KVIDKeyChainStore {
 public:
  static constexpr const char* kServiceName = "com.korva.keychain.service1";
  static constexpr const char* kDeviceIdentifierKey = "phoneDeviceIdentifier";

  KVIDKeyChainStore();

  // The value, or nothing when there is no item; an error only when the
  // keychain failed.
  [[nodiscard]] base::Result<std::optional<std::string>> stringForKey(const std::string& key) const;
  [[nodiscard]] base::Status setStringForKey(const std::string& value, const std::string& key);
  // True when no item remains under the key.
  bool removeItemForKey(const std::string& key);
  // Removes every item of the service; true when all went.
  bool removeAllItems();
  // Every (key, value) of the service, in key order.
  std::vector<std::pair<std::string, std::string>> allItems() const;

  // The persistent device identifier: the stored one, else a new UUID text
  // (36 characters, upper case) stored for every later call.
  std::string uniqueDeviceIdentifier();
  const std::string& accessGroup() const { return accessGroup_; }

 private:
  std::vector<std::string> keys() const;
  // With the index lock held: the listed keys, and a new list written.
  const std::vector<std::string>& keysLocked() const;
  base::Status writeKeysLocked(std::vector<std::string> keys);

  const std::string accessGroup_;
};

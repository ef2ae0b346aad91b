#pragma once

#include <optional>
#include <string>

#include "base/Error.h"

// The keychain wrapper of the application's service: items of the service
// "com.korva.keychain.service1" in the access group "<team id>.shared",
// stored in the installed platform keychain. The account service's token
// store uses the same service.
class KVKeyChainWrapper {
 public:
  KVKeyChainWrapper(std::string service, std::string accessGroup);

  const std::string& service() const { return service_; }
  const std::string& accessGroup() const { return accessGroup_; }

 private:
  std::string service_;
  std::string accessGroup_;
};

// Text items of the application's keychain service and the persistent
// device identifier. Errors go to the console (never a value). Any thread.
class KVKeyChainStore {
 public:
  static constexpr const char* kService = "com.korva.keychain.service1";
  static constexpr const char* kDeviceIdentifierKey = "phoneDeviceIdentifier";

  static KVKeyChainStore& shareInstance();
  static const KVKeyChainWrapper& shareServiceKeyChain();
  const KVKeyChainWrapper& myKeyChain() const { return myKeyChain_; }

  static bool storeStrForKey(const std::string& value, const std::string& key);
  // As storeStrForKey, also handing the error back when there is one.
  static bool storeStrForKeyError(const std::string& value, const std::string& key, base::Error* error);
  // The text, or nothing (a missing item, or an error written to the console).
  static std::optional<std::string> getStrForKey(const std::string& key);
  static bool removeStrForKey(const std::string& key);
  // Removes every item of the service that this application writes.
  static void clearAllKeyChains();
  // The stored per-install identifier; when missing or empty, the platform's
  // vendor identifier (36 upper-case UUID characters), stored first.
  static std::optional<std::string> uniqueDeviceIdentifier();

 private:
  KVKeyChainStore();
  KVKeyChainWrapper myKeyChain_;
};

// The device class's extension that hands out the persistent identifier.
class UIDeviceTools {
 public:
  static std::optional<std::string> uniqueDeviceIdentifier();
};

/*
 * Keeps text items in the platform keychain under one service and one access group, both held by
 * the singleton's wrapper. The static methods fetch that wrapper on each call, pass its names to
 * platform::Keychain and turn errors into false or nothing. uniqueDeviceIdentifier builds on the
 * get and store methods to keep one identifier under a fixed key.
 */
#include "foundation/KVKeyChainStore.h"

#include "base/Format.h"
#include "platform/Console.h"
#include "platform/Device.h"
#include "platform/Keychain.h"

#ifndef TARLIN_KEYCHAIN_TEAM_ID
#error "TARLIN_KEYCHAIN_TEAM_ID names the developer team of the keychain access group"
#endif

namespace {

// The items this application keeps under its service: the device identifier
// here and the account service's tokens.
constexpr const char* kKnownItems[] = {
    KVKeyChainStore::kDeviceIdentifierKey,
    "TarLinSDKLoginToken",
    "TarLinSDKLoginTokenTTL",
    "TarLinSDKLoginTokenExpiresIn",
};

void report(const base::Error& error) { platform::Console::write(base::stringWithFormat("%@", error)); }

}  // namespace

KVKeyChainWrapper::KVKeyChainWrapper(std::string service, std::string accessGroup)
    : service_(std::move(service)), accessGroup_(std::move(accessGroup)) {}

KVKeyChainStore::KVKeyChainStore()
    : myKeyChain_(kService, base::stringWithFormat("%@.%@", TARLIN_KEYCHAIN_TEAM_ID, "shared")) {}

KVKeyChainStore& KVKeyChainStore::shareInstance() {
  static KVKeyChainStore* store = new KVKeyChainStore;
  return *store;
}

const KVKeyChainWrapper& KVKeyChainStore::shareServiceKeyChain() { return shareInstance().myKeyChain(); }

bool KVKeyChainStore::storeStrForKey(const std::string& value, const std::string& key) {
  return storeStrForKeyError(value, key, nullptr);
}

bool KVKeyChainStore::storeStrForKeyError(const std::string& value, const std::string& key, base::Error* error) {
  const KVKeyChainWrapper& chain = shareServiceKeyChain();
  base::Status stored = platform::Keychain::shared().setString(value, chain.service(), key, chain.accessGroup());
  if (stored.ok()) return true;
  report(stored.error());
  // Written only on failure; after a success the caller's error object is unchanged.
  if (error != nullptr) *error = stored.error();
  return false;
}

std::optional<std::string> KVKeyChainStore::getStrForKey(const std::string& key) {
  const KVKeyChainWrapper& chain = shareServiceKeyChain();
  base::Result<std::string> value = platform::Keychain::shared().string(chain.service(), key, chain.accessGroup());
  if (value.ok()) return value.value();
  // A missing item is an ordinary answer, so it gives nothing without a console line.
  if (value.error().code != platform::Keychain::kErrorItemNotFound) report(value.error());
  return std::nullopt;
}

bool KVKeyChainStore::removeStrForKey(const std::string& key) {
  const KVKeyChainWrapper& chain = shareServiceKeyChain();
  base::Status removed = platform::Keychain::shared().remove(chain.service(), key, chain.accessGroup());
  if (removed.ok()) return true;
  // Unlike in clearAllKeyChains, an item-not-found error gets no exception here: it is reported
  // and answers false.
  report(removed.error());
  return false;
}

void KVKeyChainStore::clearAllKeyChains() {
  const KVKeyChainWrapper& chain = shareServiceKeyChain();
  for (const char* key : kKnownItems) {
    // A failure does not end the loop, so the remaining items are still tried. The device
    // identifier goes too, and the next uniqueDeviceIdentifier call asks the platform for the
    // vendor identifier again.
    base::Status removed = platform::Keychain::shared().remove(chain.service(), key, chain.accessGroup());
    if (!removed.ok() && removed.error().code != platform::Keychain::kErrorItemNotFound) report(removed.error());
  }
}

std::optional<std::string> KVKeyChainStore::uniqueDeviceIdentifier() {
  std::optional<std::string> stored = getStrForKey(kDeviceIdentifierKey);
  if (stored && !stored->empty()) return stored;
  std::optional<std::string> vendor = platform::Device::identifierForVendor();
  // A failed store is reported but does not withhold the identifier; as nothing was kept, the next
  // call takes this path again.
  if (vendor) (void)storeStrForKey(*vendor, kDeviceIdentifierKey);
  return vendor;
}

std::optional<std::string> UIDeviceTools::uniqueDeviceIdentifier() { return KVKeyChainStore::uniqueDeviceIdentifier(); }

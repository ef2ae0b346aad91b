/*
 * Answers one stable identifier by comparing two stored copies and repairing whichever is missing,
 * malformed or different. Under one process-wide lock, identifier() reads both copies, then takes
 * the first usable one, keychain before preferences, and makes a new one when neither serves.
 */
#include "platform/MobileDeviceIdentifier.h"

#include <mutex>
#include <optional>

#include "platform/Console.h"
#include "platform/Keychain.h"
#include "platform/Preferences.h"
#include "platform/detail/RandomHex.h"

namespace platform {

namespace {

// A failed read and a malformed text both count as no copy, so the caller can overwrite it.
std::optional<std::string> keychainCopy() {
  base::Result<std::string> stored =
      Keychain::shared().string(MobileDeviceIdentifier::kKeychainService, MobileDeviceIdentifier::kKeychainAccount, "");
  if (!stored.ok() || !MobileDeviceIdentifier::isWellFormed(stored.value())) return std::nullopt;
  return stored.value();
}

std::optional<std::string> preferencesCopy() {
  std::optional<std::string> stored = Preferences::standard().stringForKey(MobileDeviceIdentifier::kPreferencesKey);
  if (!stored || !MobileDeviceIdentifier::isWellFormed(*stored)) return std::nullopt;
  return stored;
}

void keepInKeychain(const std::string& identifier) {
  base::Status kept = Keychain::shared().setString(identifier, MobileDeviceIdentifier::kKeychainService,
                                                   MobileDeviceIdentifier::kKeychainAccount, "");
  if (!kept.ok()) Console::write("MobileDeviceIdentifier: the keychain copy was not kept: " + kept.error().message);
}

void keepInPreferences(const std::string& identifier) {
  if (!Preferences::standard().setObjectForKey(identifier, MobileDeviceIdentifier::kPreferencesKey)) {
    Console::write("MobileDeviceIdentifier: the preferences copy was not kept");
  }
}

}  // namespace

bool MobileDeviceIdentifier::isWellFormed(const std::string& text) { return detail::isLowerHex(text, kDigits); }

std::string MobileDeviceIdentifier::identifier() {
  // Two first calls at once must not make two identifiers.
  static std::mutex* mutex = new std::mutex;
  std::lock_guard lock(*mutex);
  const std::optional<std::string> inKeychain = keychainCopy();
  const std::optional<std::string> inPreferences = preferencesCopy();
  if (inKeychain) {
    // An empty optional also differs from a filled one, so this restores a missing copy as well as
    // a different one.
    if (inPreferences != inKeychain) keepInPreferences(*inKeychain);
    return *inKeychain;
  }
  if (inPreferences) {
    keepInKeychain(*inPreferences);
    return *inPreferences;
  }
  // Asks for half as many bytes as digits, 32 / 2 = 16, since each byte gives two.
  std::optional<std::string> fresh = detail::randomLowerHex(kDigits / 2);
  // Nothing is stored here, so a later call tries again.
  if (!fresh) return {};
  keepInKeychain(*fresh);
  keepInPreferences(*fresh);
  return *fresh;
}

}  // namespace platform

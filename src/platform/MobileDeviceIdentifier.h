#pragma once

#include <string>

namespace platform {

// This phone's identifier as the makers' cloud knows it: 32 lower-case
// hexadecimal digits from the system's random source, made on the first call
// and kept twice, in the installed keychain (kKeychainService,
// kKeychainAccount, no access group) and in the standard preferences
// (kPreferencesKey). Each copy restores the other: a well-formed keychain copy
// wins and is written into the preferences when they differ; else a
// well-formed preferences copy goes back into the keychain; else a new
// identifier is made and written to both. A copy that cannot be written is
// reported on the console by name (never the value) and the identifier is
// still answered; with neither copy kept, the next run makes another one.
// "" only when the random source fails. Any thread; concurrent first calls
// answer the same identifier.
class MobileDeviceIdentifier {
 public:
  static constexpr const char* kKeychainService = "MobileDeviceIdentifier";
  static constexpr const char* kKeychainAccount = "mobileDeviceId";
  static constexpr const char* kPreferencesKey = "MobileDeviceIdentifier";
  static constexpr size_t kDigits = 32;

  static std::string identifier();
  // Whether `text` has the identifier's form.
  static bool isWellFormed(const std::string& text);
};

}  // namespace platform

/*
 * Keeps one address in the standard preferences and hands it back only while the login tool
 * reports a local e-mail login.
 */
#include "screens/profile/detail/KVUSSignedInAccount.h"

#include "cloud/email/KVUSLoginTool.h"
#include "platform/Preferences.h"

namespace screens::profile::detail {

void KVUSSignedInAccount::remember(const std::string& address) {
  // An empty address leaves the one stored earlier in place.
  if (address.empty()) return;
  platform::Preferences::standard().setObjectForKey(address, kKey);
  platform::Preferences::standard().synchronize();
}

std::optional<std::string> KVUSSignedInAccount::current() {
  if (!KVUSLoginTool::isEmailLoginFromLocal()) return std::nullopt;
  std::optional<std::string> stored = platform::Preferences::standard().stringForKey(kKey);
  if (!stored || stored->empty()) return std::nullopt;
  return stored;
}

}  // namespace screens::profile::detail

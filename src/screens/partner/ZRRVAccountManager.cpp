/*
 * Keeps one account name in the standard preferences; an empty name leaves the stored one in
 * place, so saving cannot clear it.
 */
#include "screens/partner/ZRRVAccountManager.h"

#include "platform/Preferences.h"

void ZRRVAccountManager::saveUserAccount(const std::string& account) {
  if (account.empty()) return;
  platform::Preferences& defaults = platform::Preferences::standard();
  defaults.setObjectForKey(account, kAccountKey);
  defaults.synchronize();
}

std::string ZRRVAccountManager::userAccount() {
  return platform::Preferences::standard().stringForKey(kAccountKey).value_or("");
}

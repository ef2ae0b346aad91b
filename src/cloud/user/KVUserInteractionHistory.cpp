/*
 * Reads and writes per-user flags in a preference suite opened when the shared object is first
 * made. The key is built anew on each call, so the flags follow a change of user.
 */
#include "cloud/user/KVUserInteractionHistory.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "platform/Preferences.h"

KVUserInteractionHistory& KVUserInteractionHistory::shareInstance() {
  static auto* history = new KVUserInteractionHistory;
  return *history;
}

KVUserInteractionHistory::KVUserInteractionHistory() { initialize(); }

void KVUserInteractionHistory::initialize() {
  base::Result<platform::Preferences*> suite = platform::Preferences::suite("KVUserInteractionHistory");
  if (!suite.ok()) {
    // suite_ stays null after a failure here, so flags read false and writes are dropped until a
    // later initialize succeeds.
    KVERR(base::stringWithFormat("cannot open the interaction flags: %@", suite.error()));
    return;
  }
  suite_ = suite.value();
}

bool KVUserInteractionHistory::boolForKey(const std::string& key) {
  return suite_ != nullptr && suite_->boolForKey(userKey(key));
}

void KVUserInteractionHistory::setBoolForKey(bool value, const std::string& key) {
  if (suite_ == nullptr) return;
  suite_->setObjectForKey(value, userKey(key));
  suite_->synchronize();
}

std::string KVUserInteractionHistory::userKey(const std::string& key) {
  return KVUserInfo::defaultUserInfo()->getUserId() + key;
}

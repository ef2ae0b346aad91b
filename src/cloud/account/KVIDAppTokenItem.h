#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/Json.h"

class KVIDKeyChainStore;

// The app token of the ID service (carried by every call to the makers'
// cloud), its lifetime, absolute expiry (whole seconds since 1970) and the
// account's user id.
//
// Stored under the bundle identifier followed by "userId", "AppToken",
// "AppTokenTTL" and "AppTokenExpiresIn": the token in the account keychain
// store (a value under the same key in the standard preferences is read when
// the keychain has none), the rest in the standard preferences. Getters load
// lazily as the login token item's do; every member is thread safe.
class KVIDAppTokenItem {
 public:
  KVIDAppTokenItem();
  ~KVIDAppTokenItem();

  // "app_token", "app_ttl" (0 or less becomes 0) and "user_id".
  static std::shared_ptr<KVIDAppTokenItem> initWithAppTokenDict(const base::json& dict);

  // A non-empty user id and token with a lifetime above 0.
  bool hasLogin();
  // Stores every field; true when the token reached the keychain and the
  // preferences were written.
  bool save();
  // Empties every field and removes the stored values.
  void clear();
  // Token, lifetime (which sets an expiry), the source's expiry, user id.
  void copyFromItem(KVIDAppTokenItem& other);
  // User id, lifetime and expiry date, one per line; never the token.
  std::string description();

  std::string tlUserIdKey();
  std::string tlAppTokenKey();
  std::string tlAppTokenTTLKey();
  std::string tlAppTokenExpiresInKey();

  std::string appToken();
  void setAppToken(const std::string& token);
  int64_t appTokenTTL();
  // Also sets the expiry: now plus the lifetime.
  void setAppTokenTTL(int64_t ttl);
  int64_t appTokenExpiresIn();
  void setAppTokenExpiresIn(int64_t expiresIn);
  std::string userid();
  void setUserid(const std::string& userid);
  std::string bundleIdentifier();

 private:
  KVIDKeyChainStore& storeLocked();
  const std::string& bundleIdentifierLocked();

  std::mutex mutex_;  // guards every field below
  std::string appToken_;
  int64_t appTokenTTL_ = 0;
  int64_t appTokenExpiresIn_ = 0;
  std::string userid_;
  std::string bundleIdentifier_;
  bool bundleIdentifierRead_ = false;
  std::unique_ptr<KVIDKeyChainStore> keychainStore_;
};

using KVIDAppTokenItemPtr = std::shared_ptr<KVIDAppTokenItem>;

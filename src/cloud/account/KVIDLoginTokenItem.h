#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/Error.h"
#include "base/Json.h"

class KVIDKeyChainStore;

// The long-lived login token of the ID service, with its lifetime and its
// absolute expiry (whole seconds since 1970), kept in the account keychain
// store under "TarLinSDKLoginToken", "TarLinSDKLoginTokenTTL" and
// "TarLinSDKLoginTokenExpiresIn".
//
// Getters load lazily: an empty value in memory (empty text, 0) is read from
// the store once found there. Every member is thread safe (the token handler
// reads the item on callers' threads while replies update it on the main
// thread).
class KVIDLoginTokenItem {
 public:
  static constexpr const char* kLoginTokenKey = "TarLinSDKLoginToken";
  static constexpr const char* kLoginTokenTTLKey = "TarLinSDKLoginTokenTTL";
  static constexpr const char* kLoginTokenExpiresInKey = "TarLinSDKLoginTokenExpiresIn";

  KVIDLoginTokenItem();
  ~KVIDLoginTokenItem();

  // "login_token" and "ttl" (0 or less becomes 0; the expiry follows from now).
  static std::shared_ptr<KVIDLoginTokenItem> initWithLoginTokenDict(const base::json& dict);

  // A non-empty token with a lifetime above 0.
  bool hasLogin();
  // Writes token, lifetime and expiry; stops at the first failure and answers it.
  std::optional<base::Error> save();
  // Token gone, lifetime and expiry -1, stored values removed.
  void clear();
  // Token, then lifetime (which sets an expiry), then the source's expiry.
  void copyFromItem(KVIDLoginTokenItem& other);

  KVIDKeyChainStore& keyChainStore();

  std::string loginToken();
  void setLoginToken(const std::string& token);
  int64_t loginTokenExpiresIn();
  void setLoginTokenExpiresIn(int64_t expiresIn);
  int64_t loginTokenTTL();
  // Also sets the expiry: now plus the lifetime.
  void setLoginTokenTTL(int64_t ttl);

 private:
  std::mutex mutex_;  // guards every field below
  std::string loginToken_;
  int64_t loginTokenExpiresIn_ = 0;
  int64_t loginTokenTTL_ = 0;
  std::unique_ptr<KVIDKeyChainStore> keychainStore_;

  KVIDKeyChainStore& storeLocked();
};

using KVIDLoginTokenItemPtr = std::shared_ptr<KVIDLoginTokenItem>;

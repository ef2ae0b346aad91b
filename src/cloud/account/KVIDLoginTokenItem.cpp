/*
 * Holds a login token with its lifetime and expiry in memory and backs them with the keychain
 * store. Setters change memory only; save() writes all three values out, and clear() drops them in
 * both places. The mutex is not recursive, so a method that already holds it calls storeLocked()
 * and touches the fields directly, while a method that uses the public getters and setters must
 * not hold it at that moment.
 */
#include "cloud/account/KVIDLoginTokenItem.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "cloud/account/KVIDKeyChainStore.h"
#include "cloud/account/detail/JsonValues.h"
#include "cloud/account/detail/TokenClock.h"
#include "platform/Console.h"

// Constructor and destructor are defined here because the header only declares KVIDKeyChainStore,
// and the unique_ptr needs the complete type to destroy it.
KVIDLoginTokenItem::KVIDLoginTokenItem() = default;
KVIDLoginTokenItem::~KVIDLoginTokenItem() = default;

std::shared_ptr<KVIDLoginTokenItem> KVIDLoginTokenItem::initWithLoginTokenDict(const base::json& dict) {
  auto item = std::make_shared<KVIDLoginTokenItem>();
  item->setLoginToken(cloud::detail::textValue(cloud::detail::member(dict, "login_token")).value_or(""));
  int64_t ttl = cloud::detail::integerValue(cloud::detail::member(dict, "ttl"));
  // Sets the expiry as well, so no separate call is needed. Nothing reaches the store until
  // save().
  item->setLoginTokenTTL(ttl > 0 ? ttl : 0);
  return item;
}

// The caller must hold mutex_. The store is created on first use and not replaced afterwards, so
// the reference stays valid as long as the item.
KVIDKeyChainStore& KVIDLoginTokenItem::storeLocked() {
  if (!keychainStore_) keychainStore_ = std::make_unique<KVIDKeyChainStore>();
  return *keychainStore_;
}

KVIDKeyChainStore& KVIDLoginTokenItem::keyChainStore() {
  std::lock_guard<std::mutex> lock(mutex_);
  return storeLocked();
}

// Looks at the lifetime, not at the expiry: a token whose expiry has passed still counts as a
// login here.
bool KVIDLoginTokenItem::hasLogin() { return !loginToken().empty() && loginTokenTTL() > 0; }

std::string KVIDLoginTokenItem::loginToken() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A failed or empty read leaves the field empty, so the next call asks the store again.
  if (loginToken_.empty()) {
    auto stored = storeLocked().stringForKey(kLoginTokenKey);
    if (stored.ok() && stored.value()) loginToken_ = *stored.value();
  }
  return loginToken_;
}

void KVIDLoginTokenItem::setLoginToken(const std::string& token) {
  std::lock_guard<std::mutex> lock(mutex_);
  loginToken_ = token;
}

int64_t KVIDLoginTokenItem::loginTokenExpiresIn() {
  std::lock_guard<std::mutex> lock(mutex_);
  // 0 means "not loaded yet"; the -1 that clear() sets is a real value and is returned without a
  // read.
  if (loginTokenExpiresIn_ == 0) {
    auto stored = storeLocked().stringForKey(kLoginTokenExpiresInKey);
    if (stored.ok() && stored.value()) loginTokenExpiresIn_ = cloud::detail::integerValueOfText(*stored.value());
  }
  return loginTokenExpiresIn_;
}

void KVIDLoginTokenItem::setLoginTokenExpiresIn(int64_t expiresIn) {
  std::lock_guard<std::mutex> lock(mutex_);
  loginTokenExpiresIn_ = expiresIn;
}

int64_t KVIDLoginTokenItem::loginTokenTTL() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (loginTokenTTL_ == 0) {
    auto stored = storeLocked().stringForKey(kLoginTokenTTLKey);
    if (stored.ok() && stored.value()) loginTokenTTL_ = cloud::detail::integerValueOfText(*stored.value());
  }
  return loginTokenTTL_;
}

void KVIDLoginTokenItem::setLoginTokenTTL(int64_t ttl) {
  std::lock_guard<std::mutex> lock(mutex_);
  loginTokenTTL_ = ttl;
  // With a lifetime of 3600 the expiry lies one hour from now. An expiry set earlier is
  // overwritten, so a caller with its own expiry must set it after this call.
  loginTokenExpiresIn_ = cloud::detail::expiryFromNow(ttl);
}

std::optional<base::Error> KVIDLoginTokenItem::save() {
  // Read before the lock is taken, because each getter locks the mutex itself. They also load
  // values not yet in memory, so those are written back rather than replaced by empty ones.
  std::string token = loginToken();
  int64_t ttl = loginTokenTTL();
  int64_t expiresIn = loginTokenExpiresIn();
  std::lock_guard<std::mutex> lock(mutex_);
  KVIDKeyChainStore& store = storeLocked();
  const struct {
    const char* key;
    std::string value;
    const char* failure;
  } writes[] = {
      {kLoginTokenKey, token, "save loginToken error:%@"},
      {kLoginTokenTTLKey, base::stringWithFormat("%ld", ttl), "save ttl error:%@"},
      {kLoginTokenExpiresInKey, base::stringWithFormat("%ld", expiresIn), "save loginExpiresIn error:%@"},
  };
  for (const auto& write : writes) {
    base::Status status = store.setStringForKey(write.value, write.key);
    // Values written before the failing one stay in the store; nothing is rolled back.
    if (!status.ok()) {
      platform::Console::write(base::stringWithFormat(write.failure, status.error()));
      return status.error();
    }
  }
  return std::nullopt;
}

void KVIDLoginTokenItem::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  loginToken_.clear();
  // -1 instead of 0 keeps the getters from reading the numbers from the store again. An empty
  // token has no such mark, so its getter does go back to the store.
  loginTokenTTL_ = -1;
  loginTokenExpiresIn_ = -1;
  KVIDKeyChainStore& store = storeLocked();
  store.removeItemForKey(kLoginTokenKey);
  store.removeItemForKey(kLoginTokenTTLKey);
  store.removeItemForKey(kLoginTokenExpiresInKey);
}

void KVIDLoginTokenItem::copyFromItem(KVIDLoginTokenItem& other) {
  if (&other == this) return;
  // The getters lock and release the other item's mutex before this one's is taken, so two items
  // copying from each other cannot deadlock.
  std::string token = other.loginToken();
  int64_t ttl = other.loginTokenTTL();
  int64_t expiresIn = other.loginTokenExpiresIn();
  setLoginToken(token);
  setLoginTokenTTL(ttl);
  // Must come last, since setLoginTokenTTL has just counted a new expiry from now.
  setLoginTokenExpiresIn(expiresIn);
}

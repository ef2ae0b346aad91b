/*
 * Keeps one app token, its lifetime, its expiry and the user id in memory, backed by the keychain
 * store and the standard preferences. An empty text or a 0 means "not loaded yet", so a getter
 * that finds one looks in storage, while setters change memory alone until save() writes all four
 * values. The key helpers lock mutex_ themselves and std::mutex is not recursive, so each method
 * builds its key before it takes the lock.
 */
#include "cloud/account/KVIDAppTokenItem.h"

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "base/Format.h"
#include "platform/BundleInfo.h"
#include "cloud/account/KVIDKeyChainStore.h"
#include "cloud/account/detail/JsonValues.h"
#include "cloud/account/detail/TokenClock.h"
#include "foundation/LogMask.h"
#include "platform/Preferences.h"

namespace {

// Written by an earlier client of the ID service; read as a fallback only.
constexpr const char* kThirdIdKey = "TarLinSDKThirdID";

platform::Preferences& defaults() { return platform::Preferences::standard(); }

}  // namespace

KVIDAppTokenItem::KVIDAppTokenItem() = default;
KVIDAppTokenItem::~KVIDAppTokenItem() = default;

std::shared_ptr<KVIDAppTokenItem> KVIDAppTokenItem::initWithAppTokenDict(const base::json& dict) {
  using cloud::detail::member;
  auto item = std::make_shared<KVIDAppTokenItem>();
  item->setAppToken(cloud::detail::textValue(member(dict, "app_token")).value_or(""));
  // An absent lifetime takes the same path as a bad one: -5 is stored as 0, and hasLogin() then
  // depends on the lifetime found in the preferences.
  int64_t ttl = cloud::detail::integerValue(member(dict, "app_ttl"));
  item->setAppTokenTTL(ttl > 0 ? ttl : 0);
  item->setUserid(cloud::detail::textValue(member(dict, "user_id")).value_or(""));
  return item;
}

// The caller must hold mutex_; the store is made on first use, so an item that never touches the
// keychain never creates one.
KVIDKeyChainStore& KVIDAppTokenItem::storeLocked() {
  if (!keychainStore_) keychainStore_ = std::make_unique<KVIDKeyChainStore>();
  return *keychainStore_;
}

// The caller must hold mutex_, as the result refers to a guarded field. The separate flag records
// that the lookup was done, so a bundle without an identifier is not asked again.
const std::string& KVIDAppTokenItem::bundleIdentifierLocked() {
  if (!bundleIdentifierRead_) {
    bundleIdentifier_ = platform::BundleInfo::stringForKey("CFBundleIdentifier").value_or("");
    bundleIdentifierRead_ = true;
  }
  return bundleIdentifier_;
}

std::string KVIDAppTokenItem::bundleIdentifier() {
  std::lock_guard<std::mutex> lock(mutex_);
  return bundleIdentifierLocked();
}

// The parts are joined without a separator: identifier "a.b" gives "a.buserId". Changing a suffix
// would orphan values already stored under the old key.
std::string KVIDAppTokenItem::tlUserIdKey() { return bundleIdentifier() + "userId"; }
std::string KVIDAppTokenItem::tlAppTokenKey() { return bundleIdentifier() + "AppToken"; }
std::string KVIDAppTokenItem::tlAppTokenTTLKey() { return bundleIdentifier() + "AppTokenTTL"; }
std::string KVIDAppTokenItem::tlAppTokenExpiresInKey() { return bundleIdentifier() + "AppTokenExpiresIn"; }

// Each getter locks on its own, so this is no single snapshot, and the expiry is not considered.
bool KVIDAppTokenItem::hasLogin() { return !userid().empty() && !appToken().empty() && appTokenTTL() > 0; }

std::string KVIDAppTokenItem::appToken() {
  std::string key = tlAppTokenKey();
  std::lock_guard<std::mutex> lock(mutex_);
  if (appToken_.empty()) {
    auto stored = storeLocked().stringForKey(key);
    // A failed keychain read and a missing value are treated alike: both go on to the preferences.
    if (stored.ok() && stored.value()) {
      appToken_ = *stored.value();
    } else if (auto fallback = defaults().stringForKey(key)) {
      appToken_ = *fallback;
    }
  }
  return appToken_;
}

void KVIDAppTokenItem::setAppToken(const std::string& token) {
  std::lock_guard<std::mutex> lock(mutex_);
  appToken_ = token;
}

int64_t KVIDAppTokenItem::appTokenTTL() {
  std::string key = tlAppTokenTTLKey();
  std::lock_guard<std::mutex> lock(mutex_);
  if (appTokenTTL_ == 0) appTokenTTL_ = defaults().integerForKey(key);
  return appTokenTTL_;
}

void KVIDAppTokenItem::setAppTokenTTL(int64_t ttl) {
  std::lock_guard<std::mutex> lock(mutex_);
  appTokenTTL_ = ttl;
  // Overwrites any earlier expiry, so a known expiry has to be set after the lifetime.
  appTokenExpiresIn_ = cloud::detail::expiryFromNow(ttl);
}

int64_t KVIDAppTokenItem::appTokenExpiresIn() {
  std::string key = tlAppTokenExpiresInKey();
  std::lock_guard<std::mutex> lock(mutex_);
  if (appTokenExpiresIn_ == 0) appTokenExpiresIn_ = defaults().integerForKey(key);
  return appTokenExpiresIn_;
}

void KVIDAppTokenItem::setAppTokenExpiresIn(int64_t expiresIn) {
  std::lock_guard<std::mutex> lock(mutex_);
  appTokenExpiresIn_ = expiresIn;
}

std::string KVIDAppTokenItem::userid() {
  std::string key = tlUserIdKey();
  std::lock_guard<std::mutex> lock(mutex_);
  if (userid_.empty()) {
    if (auto stored = defaults().stringForKey(key)) {
      userid_ = *stored;
    } else if (auto thirdId = defaults().stringForKey(kThirdIdKey)) {
      userid_ = *thirdId;
    }
  }
  return userid_;
}

void KVIDAppTokenItem::setUserid(const std::string& userid) {
  std::lock_guard<std::mutex> lock(mutex_);
  userid_ = userid;
}

bool KVIDAppTokenItem::save() {
  // Reading through the getters first pulls in stored values, so saving an untouched item writes
  // those back instead of empty ones.
  std::string userId = userid();
  std::string token = appToken();
  int64_t expiresIn = appTokenExpiresIn();
  int64_t ttl = appTokenTTL();
  bool tokenStored = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The key is put together here because tlAppTokenKey() would lock mutex_ a second time and
    // deadlock.
    tokenStored = storeLocked().setStringForKey(token, bundleIdentifierLocked() + "AppToken").ok();
  }
  defaults().setObjectForKey(userId, tlUserIdKey());
  defaults().setObjectForKey(expiresIn, tlAppTokenExpiresInKey());
  defaults().setObjectForKey(ttl, tlAppTokenTTLKey());
  bool written = defaults().synchronize();
  // A token that did not reach the keychain is lost at the next start, so
  // that is a failure too.
  return tokenStored && written;
}

void KVIDAppTokenItem::clear() {
  std::string tokenKey = tlAppTokenKey();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    appToken_.clear();
    appTokenExpiresIn_ = 0;
    appTokenTTL_ = 0;
    userid_.clear();
    storeLocked().removeItemForKey(tokenKey);
  }
  // The token is removed here as well, since appToken() falls back to this key and would bring it
  // back.
  defaults().removeObjectForKey(tokenKey);
  defaults().removeObjectForKey(tlUserIdKey());
  defaults().removeObjectForKey(tlAppTokenExpiresInKey());
  defaults().removeObjectForKey(tlAppTokenTTLKey());
  defaults().synchronize();
}

void KVIDAppTokenItem::copyFromItem(KVIDAppTokenItem& other) {
  if (&other == this) return;
  // Everything is read before anything is written, and only one item's lock is held at a time, so
  // two items copying from each other cannot deadlock.
  std::string token = other.appToken();
  int64_t ttl = other.appTokenTTL();
  int64_t expiresIn = other.appTokenExpiresIn();
  std::string userId = other.userid();
  setAppToken(token);
  setAppTokenTTL(ttl);
  // Must follow setAppTokenTTL. For a lifetime of 3600 copied 600 seconds after issue, that call
  // sets the expiry to now + 3600; this one restores the true now + 3000.
  setAppTokenExpiresIn(expiresIn);
  setUserid(userId);
}

std::string KVIDAppTokenItem::description() {
  std::string userId = userid();
  int64_t ttl = appTokenTTL();
  base::Date expiry{static_cast<double>(appTokenExpiresIn())};
  // Written to the log: the user's identifier stays out, as the tokens do.
  return base::stringWithFormat("userId:%@\nappTokenTTL:%lld\nappTokenExpiresIn:%@", foundation::maskedIdentity(userId),
                                ttl, base::Calendar::format(expiry, "yyyy-MM-dd HH:mm:ss ZZZZZ"));
}

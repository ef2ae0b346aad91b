/*
 * Holds the connection record in memory and carries it to and from the user's archive, with the QQ
 * token going to the keychain instead. Loading ends in initWithCoder and saving in
 * encodeWithCoder, and both pick the keychain item by the user id current at that moment. Fields
 * are read and written under storeMutex. The methods that change several fields and then save
 * close their locked block first, because encodeWithCoder takes the same mutex.
 */
#include "screens/profile/KVThirdPlatformConnectionsInfo.h"

#include <mutex>

#include "base/SharedInstance.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Keychain.h"

namespace {

base::SharedInstance<KVThirdPlatformConnectionsInfo>& sharedSlot() {
  // The slot is allocated once and not deleted, so it stays usable while other static objects are
  // being destroyed at exit. The language makes this first initialisation safe between threads.
  static auto* slot = new base::SharedInstance<KVThirdPlatformConnectionsInfo>(
      [] { return KVBaseConfigStore::loadFromFile<KVThirdPlatformConnectionsInfo>(); });
  return *slot;
}

// The token of the user whose file is read or written now; "" when none is kept.
std::string keptAccessToken() {
  const std::string user = KVBaseConfigStore::getAppUserId();
  if (user.empty()) return {};
  base::Result<std::string> kept =
      platform::Keychain::shared().string(KVThirdPlatformConnectionsInfo::kKeychainService, user, "");
  // A keychain failure looks the same as no token: both give "", and isQQConnection then answers
  // false.
  return kept.ok() ? kept.value() : std::string();
}

// The keychain follows the archive: an empty token leaves no item behind.
void keepAccessToken(const std::string& token) {
  const std::string user = KVBaseConfigStore::getAppUserId();
  // With no user id there is no account to file the token under, so the keychain is left as it is.
  if (user.empty()) return;
  platform::Keychain& keychain = platform::Keychain::shared();
  base::Status kept = token.empty()
                          ? keychain.remove(KVThirdPlatformConnectionsInfo::kKeychainService, user, "")
                          : keychain.setString(token, KVThirdPlatformConnectionsInfo::kKeychainService, user, "");
  // Removing an item that was not there is the normal case for a user without a QQ token, so "not
  // found" is passed over, but only when the token is empty. Other failures are logged and the
  // archive is still encoded.
  if (!kept.ok() && !(token.empty() && kept.error().code == platform::Keychain::kErrorItemNotFound)) {
    KVERR("[Third platform] the QQ token could not be kept in the keychain");
  }
}

}  // namespace

std::shared_ptr<KVThirdPlatformConnectionsInfo> KVThirdPlatformConnectionsInfo::sharedInstance() {
  return sharedSlot().get();
}

// A pointer taken from sharedInstance before this call still refers to the old record, so callers
// should ask for it again afterwards.
void KVThirdPlatformConnectionsInfo::reLoad() { sharedSlot().remake(); }

std::optional<std::string> KVThirdPlatformConnectionsInfo::nickNameWithPlatForm(uint64_t platform) {
  auto record = sharedInstance();
  if (platform == KVThirdPlatformTypeWeChat) return record->wechatNickName();
  if (platform == KVThirdPlatformTypeQQ) return record->qqNickName();
  return std::nullopt;
}

void KVThirdPlatformConnectionsInfo::updateNickNamePlatform(const std::optional<std::string>& nickName,
                                                            uint64_t platform) {
  // For WeChat, "Ann" stores the name and sets the flag, while "" or none stores "" and clears it;
  // the head-image address is not touched. QQ has no flag to set, since isQQConnection works its
  // answer out from the token fields. Another platform number changes no field but still saves.
  auto record = sharedInstance();
  const std::string given = nickName.value_or("");
  if (platform == KVThirdPlatformTypeWeChat) {
    record->setWechatNickName(given);
    record->setIsWeChatConnection(!given.empty());
  } else if (platform == KVThirdPlatformTypeQQ) {
    record->setQqNickName(given);
  }
  (void)record->saveToFile();
}

void KVThirdPlatformConnectionsInfo::updateQQHealthAccessTokenExpirationDateOpenIdAppid(
    const std::string& accessToken, std::optional<base::Date> expirationDate, const std::string& openId,
    const std::string& appid) {
  {
    // The four values change under one lock, so a reader such as isQQConnection cannot see a new
    // token beside an old expiry.
    std::lock_guard lock(storeMutex());
    qqAccessToken_ = accessToken;
    qqExpirationDate_ = expirationDate;
    qqOpenId_ = openId;
    qqAppid_ = appid;
  }
  (void)saveToFile();
}

void KVThirdPlatformConnectionsInfo::cancelConnectionWithPlatform(uint64_t platform) {
  {
    std::lock_guard lock(storeMutex());
    if (platform == KVThirdPlatformTypeWeChat) {
      isWeChatConnection_ = false;
      wechatHeadImgURL_.clear();
      wechatNickName_.clear();
    } else if (platform == KVThirdPlatformTypeQQ) {
      qqNickName_.clear();
      // The emptied token also makes the following save remove the user's keychain item.
      qqAccessToken_.clear();
      qqAppid_.clear();
      qqOpenId_.clear();
      qqExpirationDate_.reset();
    }
  }
  (void)saveToFile();
}

// Because nothing is saved, encodeWithCoder does not run and the user's keychain item survives;
// loading that user's record later finds the token again.
void KVThirdPlatformConnectionsInfo::clear() {
  KVBaseConfigStore::clear();
  std::lock_guard lock(storeMutex());
  isWeChatConnection_ = false;
  wechatNickName_.clear();
  wechatHeadImgURL_.clear();
  qqNickName_.clear();
  qqAccessToken_.clear();
  qqOpenId_.clear();
  qqAppid_.clear();
  qqExpirationDate_.reset();
}

bool KVThirdPlatformConnectionsInfo::isQQConnection() const {
  std::lock_guard lock(storeMutex());
  if (qqAccessToken_.empty() || qqAppid_.empty() || qqOpenId_.empty() || !qqExpirationDate_) return false;
  // With 30 days left the difference is 2592000 seconds and the connection counts. Both ends are
  // excluded: an expiry exactly now (0) or exactly 90 days away (7776000) does not.
  const double left = qqExpirationDate_->timeIntervalSinceDate(platform::Clock::current().now());
  return left > 0 && left < kQQTokenWindowSeconds;
}

bool KVThirdPlatformConnectionsInfo::isWeChatConnection() const {
  std::lock_guard lock(storeMutex());
  return isWeChatConnection_;
}

void KVThirdPlatformConnectionsInfo::setIsWeChatConnection(bool connected) {
  std::lock_guard lock(storeMutex());
  isWeChatConnection_ = connected;
}

std::string KVThirdPlatformConnectionsInfo::wechatNickName() const {
  std::lock_guard lock(storeMutex());
  // The getters return copies made under the lock, so a caller's string is not affected by a later
  // change to the record.
  return wechatNickName_;
}

void KVThirdPlatformConnectionsInfo::setWechatNickName(std::string nickName) {
  std::lock_guard lock(storeMutex());
  wechatNickName_ = std::move(nickName);
}

std::string KVThirdPlatformConnectionsInfo::wechatHeadImgURL() const {
  std::lock_guard lock(storeMutex());
  return wechatHeadImgURL_;
}

void KVThirdPlatformConnectionsInfo::setWechatHeadImgURL(std::string address) {
  std::lock_guard lock(storeMutex());
  wechatHeadImgURL_ = std::move(address);
}

std::string KVThirdPlatformConnectionsInfo::qqNickName() const {
  std::lock_guard lock(storeMutex());
  return qqNickName_;
}

void KVThirdPlatformConnectionsInfo::setQqNickName(std::string nickName) {
  std::lock_guard lock(storeMutex());
  qqNickName_ = std::move(nickName);
}

std::string KVThirdPlatformConnectionsInfo::qqAccessToken() const {
  std::lock_guard lock(storeMutex());
  return qqAccessToken_;
}

std::string KVThirdPlatformConnectionsInfo::qqOpenId() const {
  std::lock_guard lock(storeMutex());
  return qqOpenId_;
}

std::string KVThirdPlatformConnectionsInfo::qqAppid() const {
  std::lock_guard lock(storeMutex());
  return qqAppid_;
}

std::optional<base::Date> KVThirdPlatformConnectionsInfo::qqExpirationDate() const {
  std::lock_guard lock(storeMutex());
  return qqExpirationDate_;
}

void KVThirdPlatformConnectionsInfo::initWithCoder(const foundation::StoreCoder& coder) {
  KVBaseConfigStore::initWithCoder(coder);
  std::lock_guard lock(storeMutex());
  // A key absent from the archive gives the field's default, so a file with only some of the keys
  // still loads.
  isWeChatConnection_ = coder.decodeBool(kConnectedKey).value_or(false);
  wechatNickName_ = coder.decodeString(kNickNameKey).value_or("");
  wechatHeadImgURL_ = coder.decodeString(kHeadImageKey).value_or("");
  qqNickName_ = coder.decodeString(kQQNickNameKey).value_or("");
  qqAccessToken_ = keptAccessToken();
  // Reset first, so that decoding an archive without the key cannot leave an earlier expiry
  // behind.
  qqExpirationDate_.reset();
  if (std::optional<double> expiry = coder.decodeDouble(kQQExpirationDateKey)) qqExpirationDate_ = base::Date{*expiry};
  qqOpenId_ = coder.decodeString(kQQOpenIdKey).value_or("");
  qqAppid_ = coder.decodeString(kQQAppIdKey).value_or("");
}

void KVThirdPlatformConnectionsInfo::encodeWithCoder(foundation::StoreCoder& coder) const {
  KVBaseConfigStore::encodeWithCoder(coder);
  std::lock_guard lock(storeMutex());
  // A boolean is archived as a number.
  coder.encodeInt64(isWeChatConnection_ ? 1 : 0, kConnectedKey);
  coder.encodeString(wechatNickName_, kNickNameKey);
  coder.encodeString(wechatHeadImgURL_, kHeadImageKey);
  coder.encodeString(qqNickName_, kQQNickNameKey);
  // Encoding has this effect outside the archive: a save made for a WeChat change also stores or
  // removes the QQ token.
  keepAccessToken(qqAccessToken_);
  // With no expiry the key is left out rather than written as 0, which would be read back as a
  // date in 1970.
  if (qqExpirationDate_) coder.encodeDouble(qqExpirationDate_->secondsSince1970, kQQExpirationDateKey);
  coder.encodeString(qqOpenId_, kQQOpenIdKey);
  coder.encodeString(qqAppid_, kQQAppIdKey);
}

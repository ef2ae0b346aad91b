#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Date.h"
#include "foundation/KVBaseConfigStore.h"

// KVThirdPlatformConnectionsInfo's platform argument (the social hub numbers
// platforms otherwise).
enum KVThirdPlatformType : uint64_t {
  KVThirdPlatformTypeWeChat = 0,
  KVThirdPlatformTypeQQ = 1,
};

// The signed-in user's connections to outside services: whether the user's
// WeChat account is bound to the makers' official account (with the WeChat
// nickname and head-image address shown on the connected-apps screen) and a
// QQ health connection. Archived per user as
// "ThirdPlatformConnectionsInfoConfigStore", with the keys as stored files
// have them: the connected flag under "KVWeChatConnectionHeadImgKey", the
// head-image address under "KVWeChatConnectionStateKey".
//
// The QQ access token is a secret: it is kept in the keychain (service
// kKeychainService, account the user id), written when the record is saved
// and read when it is loaded; the archive never holds it.
//
// The shared record is loaded once and replaced whole by reLoad; clear
// changes memory only (the login manager's per-user hook), so the next user's
// record comes from that user's own file. Every other change is saved at
// once. Fields are guarded by the store's mutex; the screens use it on the
// main thread.
class KVThirdPlatformConnectionsInfo : public KVBaseConfigStore {
 public:
  static constexpr const char* kConnectedKey = "KVWeChatConnectionHeadImgKey";
  static constexpr const char* kNickNameKey = "KVWeChatConnectionNickNameKey";
  static constexpr const char* kHeadImageKey = "KVWeChatConnectionStateKey";
  static constexpr const char* kQQNickNameKey = "kKVQQConnectionNickNameKey";
  static constexpr const char* kQQAccessTokenKey = "kKVQQAccessTokenKey";
  static constexpr const char* kQQExpirationDateKey = "kKVQQExpirationDateKey";
  static constexpr const char* kQQOpenIdKey = "kKVQQOpenIdKey";
  static constexpr const char* kQQAppIdKey = "kKVQQAppIdKey";
  static constexpr const char* kKeychainService = "ThirdPlatformConnectionsInfoConfigStore";
  // A QQ token counts only while its expiry is this close (90 days).
  static constexpr double kQQTokenWindowSeconds = 7776000;

  static std::string storeFileName() { return "ThirdPlatformConnectionsInfoConfigStore"; }
  std::string classStoreFileName() const override { return storeFileName(); }

  static std::shared_ptr<KVThirdPlatformConnectionsInfo> sharedInstance();
  // The shared record read anew from the file of the user signed in now.
  static void reLoad();

  // The shared record's WeChat nickname for 0, QQ nickname for 1, none otherwise.
  static std::optional<std::string> nickNameWithPlatForm(uint64_t platform);
  // On the shared record, then saved: for 0 the WeChat nickname, connected
  // exactly when it is not empty (none counts as empty); for 1 the QQ nickname.
  static void updateNickNamePlatform(const std::optional<std::string>& nickName, uint64_t platform);

  void updateQQHealthAccessTokenExpirationDateOpenIdAppid(const std::string& accessToken,
                                                          std::optional<base::Date> expirationDate,
                                                          const std::string& openId, const std::string& appid);
  // 0: not connected, nickname and address emptied; 1: the QQ fields emptied.
  // Saved in every case.
  void cancelConnectionWithPlatform(uint64_t platform);
  // Every field back to its default; nothing saved.
  void clear() override;
  // Token, app id and open id given and an expiry after now but less than
  // 90 days away.
  bool isQQConnection() const;

  bool isWeChatConnection() const;
  void setIsWeChatConnection(bool connected);
  std::string wechatNickName() const;
  void setWechatNickName(std::string nickName);
  std::string wechatHeadImgURL() const;
  void setWechatHeadImgURL(std::string address);
  std::string qqNickName() const;
  void setQqNickName(std::string nickName);
  std::string qqAccessToken() const;
  std::string qqOpenId() const;
  std::string qqAppid() const;
  std::optional<base::Date> qqExpirationDate() const;

  void initWithCoder(const foundation::StoreCoder& coder) override;
  void encodeWithCoder(foundation::StoreCoder& coder) const override;

 private:
  bool isWeChatConnection_ = false;
  std::string wechatNickName_;
  std::string wechatHeadImgURL_;
  std::string qqNickName_;
  std::string qqAccessToken_;
  std::string qqOpenId_;
  std::string qqAppid_;
  std::optional<base::Date> qqExpirationDate_;
};

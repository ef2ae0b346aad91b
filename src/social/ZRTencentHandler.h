#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Error.h"
#include "platform/social/QQSDK.h"
#include "social/HandlerClassRegistry.h"
#include "social/ZRSocialHandlerProtocol.h"

// The hub's handler of platform 2: signs in with QQ (always an access token
// and the user's open id), reads the QQ profile from the QQ open API at the
// configured host (social::apiHosts), and shares texts, images and web pages
// to a QQ friend (scene 2) or to QZone (scene 3). It is the QQ library's
// login, message and API-request delegate.
//
// Blocks: one request of each kind at a time (a new one replaces the block
// of an unfinished one); state 0 at once, then one final state from the main
// queue, after which the block is dropped. A profile request must pass the
// auth item of this handler's authorisation: another is refused (NO, a
// console line). Main thread only.
class ZRTencentHandler final : public ZRSocialHandlerProtocol,
                               public std::enable_shared_from_this<ZRTencentHandler>,
                               public platform::social::QQSDK::LoginDelegate,
                               public platform::social::QQSDK::MessageDelegate,
                               public platform::social::QQSDK::ApiDelegate {
 public:
  using QQSDK = platform::social::QQSDK;

  static constexpr const char* kClassName = "ZRTencentHandler";
  static constexpr const char* kUserInfoPath = "/user/get_user_info";
  static constexpr const char* kLoginErrorDomain = "tencent login Error";
  static constexpr const char* kUserInfoErrorDomain = "GET USer info Error";
  static constexpr const char* kLocalShareErrorDomain = "QQ Local Share Error";
  static constexpr const char* kShareErrorDomain = "QQ Share Error";
  static constexpr const char* kQZoneShareErrorDomain = "QZone Share Error";
  static constexpr double kImageMaxBytes = 5242880;
  static constexpr double kPreviewMaxBytes = 1048576;
  // What the authorisation asks for, in this order.
  static const std::array<const char*, 13> kPermissions;

  static social::HandlerClass handlerClass();
  static bool isInstalled();
  // The QQ open API's profile address: the configured host and kUserInfoPath.
  static std::string userInfoURL();

  // The error a send's result code gives (none for 0). Codes the library
  // does not list (7 among them) fail too, in kShareErrorDomain.
  static std::optional<base::Error> errorForSendResult(int code);
  struct UserInfoResult {
    std::shared_ptr<ZRUserInfoItem> item;
    std::optional<base::Error> error;
  };
  // A profile reply: a non-zero return code fails with it and the reply's
  // message; otherwise the profile of platform 2.
  static UserInfoResult userInfoResultWithResponse(const QQSDK::ApiResponse& response);

  // Makes the library's OAuth object with the app key (the application id).
  bool registerWithAppKeyAppSecretRedirectURLAppDescription(const std::string& appKey, const std::string& appSecret,
                                                            const std::string& redirectURL,
                                                            const std::string& appDescription) override;
  std::optional<bool> applicationHandleOpenURLSourceApplicationAnnotation(platform::ui::Application& application,
                                                                          const std::string& url,
                                                                          const std::string& sourceApplication,
                                                                          const base::json& annotation) override;
  // The 13 permissions, in the browser when the QQ app is missing or does
  // not sign in for others; the mode is kept, QQ always gives a token.
  std::optional<bool> authWithModeControllerHandler(uint64_t mode, ViewController* controller,
                                                    ZRAuthHandler handler) override;
  std::optional<bool> getUserInfoWithAuthItemHandler(const std::shared_ptr<ZRAuthItem>& item,
                                                     ZRUserInfoHandler handler) override;
  // Scene 2 goes to a friend, any other to QZone.
  std::optional<bool> shareWithControllerShareSceneContentTypeProtocolHandler(
      ViewController* controller, uint64_t scene, uint64_t contentType,
      const std::shared_ptr<ZRSocialShareContentProtocol>& content, ZRShareHandler handler) override;

  bool shareTextWithProtocol(ZRSocialShareTextProtocol& content);
  bool shareImageWithProtocol(ZRSocialShareImageProtocol& content);
  bool shareWebPageWithProtocol(ZRSocialShareWebPageProtocol& content);
  bool sendApiObject(const QQSDK::ApiObject& object);

  const std::shared_ptr<QQSDK::OAuth>& tencentOAuth() const { return tencentOAuth_; }
  uint64_t authMode() const { return authMode_; }
  uint64_t shareScene() const { return shareScene_; }

 private:
  void didLogin() override;
  void didNotLogin(bool cancelled) override;
  void didNotNetWork() override;
  void onRequest(const QQSDK::AppRequest& request) override;
  void onResponse(const QQSDK::SendMessageResponse& response) override;
  void didGetApiResponse(const std::string& requestUrl, const QQSDK::ApiResponse& response) override;
  void failShare(base::Error error);
  void finishAuth(uint64_t state, std::shared_ptr<ZRAuthItem> item, std::optional<base::Error> error);

  std::shared_ptr<QQSDK::OAuth> tencentOAuth_;
  uint64_t authMode_ = 0;
  ZRAuthHandler authEventHandler_;
  ZRUserInfoHandler userInfoEventHandler_;
  ZRShareHandler shareEventHandler_;
  uint64_t shareScene_ = 0;
};

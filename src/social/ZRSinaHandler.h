#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Error.h"
#include "base/Json.h"
#include "platform/social/WeiboSDK.h"
#include "social/HandlerClassRegistry.h"
#include "social/ZRSocialHandlerProtocol.h"

// The hub's handler of platform 3: authorises with Weibo (an access token
// and the user's id; the request carries the registered redirect address),
// reads the profile from the Weibo API at the configured host
// (social::apiHosts) with ZRSoicalRequestHandler, and shares texts, images
// and web pages to Weibo: scene 4 in every report, whatever scene the caller
// names. It is the Weibo library's delegate.
//
// Blocks: one authorisation and one share at a time (a new request replaces
// the block of an unfinished one); state 0 at once, then one final state
// from the main queue, after which the block is dropped. Every status code
// but 0 (succeeded) and -1 (cancelled) fails. Profile requests keep their
// block in the request, so several may run; each block runs once, on the
// main queue. Main thread only.
class ZRSinaHandler final : public ZRSocialHandlerProtocol, public platform::social::WeiboSDK::Delegate {
 public:
  using WeiboSDK = platform::social::WeiboSDK;

  static constexpr const char* kClassName = "ZRSinaHandler";
  static constexpr const char* kUserShowPath = "/2/users/show.json";
  static constexpr const char* kScope = "all";
  static constexpr const char* kAuthErrorDomain = "sina Auth error";
  static constexpr const char* kShareErrorDomain = "Sina Share error";
  static constexpr const char* kFormatErrorDomain = "Sina Share Error";
  static constexpr const char* kLocalShareErrorDomain = "Sina Local Share Error";
  static constexpr const char* kUserInfoErrorDomain = "Sina Error";
  static constexpr double kImageMaxBytes = 5242880;
  static constexpr double kThumbnailMaxBytes = 32768;
  // What the library's limits are, for a refused send.
  static const char* const kShareConditions;

  static social::HandlerClass handlerClass();
  static bool isInstalled();
  // The Weibo API's profile address: the configured host and kUserShowPath.
  static std::string userShowURL();

  struct UserInfoResult {
    std::shared_ptr<ZRUserInfoItem> item;
    std::optional<base::Error> error;
  };
  // A profile reply: the request's error as it is; a non-zero integer
  // "error_code" fails (kUserInfoErrorDomain, that code, the reply's
  // "error"); otherwise the profile of platform 3.
  static UserInfoResult userInfoResultWithReply(const base::json& reply, const std::optional<base::Error>& error);
  // The text of a web page shared as an image: the page's text (when it has
  // one), title, description and address, each when not empty, joined with
  // nothing between.
  static std::string imageTextOfWebPage(ZRSocialShareWebPageProtocol& content);

  // Keeps the key and the redirect address, then registers the key.
  bool registerWithAppKeyAppSecretRedirectURLAppDescription(const std::string& appKey, const std::string& appSecret,
                                                            const std::string& redirectURL,
                                                            const std::string& appDescription) override;
  std::optional<bool> applicationHandleOpenURLSourceApplicationAnnotation(platform::ui::Application& application,
                                                                          const std::string& url,
                                                                          const std::string& sourceApplication,
                                                                          const base::json& annotation) override;
  std::optional<bool> authWithModeControllerHandler(uint64_t mode, ViewController* controller,
                                                    ZRAuthHandler handler) override;
  // NO without an item or a block; the request carries the key as "source".
  std::optional<bool> getUserInfoWithAuthItemHandler(const std::shared_ptr<ZRAuthItem>& item,
                                                     ZRUserInfoHandler handler) override;
  // NO, and nothing reported, without a block.
  std::optional<bool> shareWithControllerShareSceneContentTypeProtocolHandler(
      ViewController* controller, uint64_t scene, uint64_t contentType,
      const std::shared_ptr<ZRSocialShareContentProtocol>& content, ZRShareHandler handler) override;

  bool shareTextWithProtocol(ZRSocialShareTextProtocol& content);
  bool shareImageWithProtocol(ZRSocialShareImageProtocol& content);
  bool shareWebPageWithProtocol(ZRSocialShareWebPageProtocol& content);
  bool sendWithMessage(const WeiboSDK::Message& message);

  const std::string& appkey() const { return appkey_; }
  const std::string& redirectURI() const { return redirectURI_; }
  uint64_t authMode() const { return authMode_; }

 private:
  void didReceiveRequest(const WeiboSDK::AppRequest& request) override;
  void didReceiveResponse(const WeiboSDK::Response& response) override;
  WeiboSDK::AuthorizeRequest authorizeRequest() const;
  void failShare(base::Error error);

  std::string appkey_;
  std::string redirectURI_;
  uint64_t authMode_ = 0;
  ZRAuthHandler authEventHandler_;
  ZRShareHandler shareEventHandler_;
};

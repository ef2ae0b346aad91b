#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/social/WeChatSDK.h"
#include "social/HandlerClassRegistry.h"
#include "social/ZRSocialHandlerProtocol.h"

// The hub's handler of platform 1: signs in with WeChat (an authorisation
// code), shares texts, images and web pages to a chat (scene 0) or to
// Moments (scene 1) and opens an official account's profile, over the
// WeChat library, whose response delegate it is: the WeChat app's answers
// come back through the application's opened URL, which the hub routes here.
//
// Blocks: one authorisation and one share at a time (a new request replaces
// the block of an unfinished one); state 0 at once, then one final state
// from the main queue, after which the block is dropped. No user
// information: WeChat profiles come through the ID service. Main thread only.
class ZRWeChatHandler final : public ZRSocialHandlerProtocol, public platform::social::WeChatSDK::Delegate {
 public:
  static constexpr const char* kClassName = "ZRWeChatHandler";
  static constexpr const char* kScope = "snsapi_userinfo";
  static constexpr const char* kState = "1990";
  static constexpr const char* kLocalShareErrorDomain = "WeChat Local Share Error";
  static constexpr const char* kAuthErrorDomain = "WeChat Auth Error";
  static constexpr const char* kShareErrorDomain = "WeChat Share Error";
  static constexpr const char* kLocalImageLine = "微信分享图片必须使用本地图片";
  static constexpr double kImageMaxBytes = 10485760;
  static constexpr double kThumbnailMaxBytes = 32768;
  // What the library's limits are, for a refused send.
  static const char* const kShareConditions;

  // The class the hub finds by kClassName.
  static social::HandlerClass handlerClass();
  // Whether the WeChat app is on the phone.
  static bool isInstalled();

  // Registers the app key (the application id) and the description.
  bool registerWithAppKeyAppSecretRedirectURLAppDescription(const std::string& appKey, const std::string& appSecret,
                                                            const std::string& redirectURL,
                                                            const std::string& appDescription) override;
  std::optional<bool> applicationHandleOpenURLSourceApplicationAnnotation(platform::ui::Application& application,
                                                                          const std::string& url,
                                                                          const std::string& sourceApplication,
                                                                          const base::json& annotation) override;
  // Scope "snsapi_userinfo", state "1990"; the mode is kept, WeChat always
  // returns a code.
  std::optional<bool> authWithModeControllerHandler(uint64_t mode, ViewController* controller,
                                                    ZRAuthHandler handler) override;
  // Scene 1 goes to Moments, any other to a chat.
  std::optional<bool> shareWithControllerShareSceneContentTypeProtocolHandler(
      ViewController* controller, uint64_t scene, uint64_t contentType,
      const std::shared_ptr<ZRSocialShareContentProtocol>& content, ZRShareHandler handler) override;
  // A refused jump writes a console line; its outcome is not reported.
  std::optional<bool> linkupWithItem(const std::shared_ptr<ZRLinkupItem>& item) override;

  // The steps of a share: the message of each kind, then the send.
  bool shareTextWithProtocol(ZRSocialShareTextProtocol& content);
  // An image without bytes fails (state 2, kLocalShareErrorDomain, -1,
  // kLocalImageLine) after the console line.
  bool shareImageWithProtocol(ZRSocialShareImageProtocol& content);
  bool shareWebPageWithProtocol(ZRSocialShareWebPageProtocol& content);
  bool sendWithTextMediaMessage(const std::optional<std::string>& text,
                                const std::optional<platform::social::WeChatSDK::MediaMessage>& mediaMessage);

  uint64_t authMode() const { return authMode_; }
  uint64_t shareScene() const { return shareScene_; }

 private:
  void onResponse(const platform::social::WeChatSDK::Response& response) override;
  void failShare(base::Error error);

  uint64_t authMode_ = 0;
  ZRAuthHandler authEventHandler_;
  uint64_t shareScene_ = 0;
  ZRShareHandler shareEventHandler_;
};

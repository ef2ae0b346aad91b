#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Json.h"
#include "cloud/account/ZRSocialShareHandler.h"
#include "social/HandlerClassRegistry.h"
#include "social/ZRSocialHandlerProtocol.h"

namespace social {

// The social platform hub: the one place that signs in with, reads the
// profile from, shares to and links up with an outside platform. It holds
// one handler per platform, made from the platform's class name (see the
// table in the source) through HandlerClassRegistry, and forwards each
// request for a platform to its handler. It refuses what it cannot route and
// writes a console line when it does; the platforms' own failures reach the
// callers through their blocks.
//
// Answers: a forwarding call returns the handler's answer. The hub's own NO
// (no handler, or a handler without the operation) calls no block.
//
// Main thread only (the hub has no lock). The account facade reaches it as
// cloud's ::ZRSocialShareHandler, which social::start() registers.
class ZRSocialShareHandler final : public ::ZRSocialShareHandler {
 public:
  using Application = platform::ui::Application;
  using ViewController = platform::ui::ViewController;
  using HandlerPtr = std::shared_ptr<ZRSocialHandlerProtocol>;

  // The keys of an open-URL options dictionary.
  static constexpr const char* kOpenURLOptionsSourceApplicationKey = "UIApplicationOpenURLOptionsSourceApplicationKey";
  static constexpr const char* kOpenURLOptionsAnnotationKey = "UIApplicationOpenURLOptionsAnnotationKey";

  // The one hub, made on first use; forgotten between tests.
  static std::shared_ptr<ZRSocialShareHandler> sharedInstance();

  // The class named for the platform, when it is present.
  static std::optional<HandlerClass> classWithPlatForm(uint64_t platform);
  // Asks the platform's class (registered or not): NO when the class is
  // absent or does not answer.
  static bool isInstalledPlatform(uint64_t platform);
  // isInstalledPlatform for the scene's platform; NO for scenes above 8.
  static bool canShareToScence(uint64_t scene);
  // Content kinds 0 to 2.
  static bool respondsToSelectorWithProtocolType(const std::shared_ptr<ZRSocialShareContentProtocol>& content,
                                                 uint64_t type);

  // Makes the platform's handler (replacing an earlier one) and hands it the
  // four values when it takes them; missing values are empty texts. A
  // platform without a present class stores nothing and reports nothing.
  void registerPlatform(uint64_t platform);
  void registerPlatformAppKey(uint64_t platform, const std::string& appKey);
  void registerPlatformAppKeyAppSecret(uint64_t platform, const std::string& appKey, const std::string& appSecret);
  void registerPlatformAppKeyRedirectURL(uint64_t platform, const std::string& appKey, const std::string& redirectURL);
  void registerPlatformAppKeyAppSecretRedirectURLAppDescription(uint64_t platform, const std::string& appKey,
                                                                const std::string& appSecret,
                                                                const std::string& redirectURL,
                                                                const std::string& appDescription);
  // A new handler of the platform's class in its slot; null when the class
  // is absent.
  HandlerPtr registerHandlerWithPlatForm(uint64_t platform);
  HandlerPtr handlerWithPlatForm(uint64_t platform) const;

  // Every registered handler that implements it sees the URL, in platform
  // order; YES when any took it.
  bool applicationHandleOpenURLSourceApplicationAnnotation(Application& application, const std::string& url,
                                                           const std::string& sourceApplication,
                                                           const base::json& annotation);
  // The options' source application and annotation, then the form above.
  bool applicationOpenURLOptions(Application& application, const std::string& url, const base::json& options);

  bool authWithPlatformAuthModeControllerHandler(uint64_t platform, uint64_t authMode, ViewController* controller,
                                                 ZRAuthHandler handler) override;
  // `item` must come from the same platform's authorisation.
  bool getUserInfoWithPlatformAuthItemHandler(uint64_t platform, const std::shared_ptr<ZRAuthItem>& item,
                                              ZRUserInfoHandler handler);
  // Refused without a line for a kind above 2 or no block; without a
  // handler with a line; a handler that cannot share, silently.
  bool shareWithPlatformControllerShareSceneContentTypeProtocolHandler(
      uint64_t platform, ViewController* controller, uint64_t scene, uint64_t contentType,
      const std::shared_ptr<ZRSocialShareContentProtocol>& content, ZRShareHandler handler);
  bool linkupWithPlatformItem(uint64_t platform, const std::shared_ptr<ZRLinkupItem>& item);

 private:
  // Slots 1 to 8; 0 unused.
  std::array<HandlerPtr, 9> handlers_;
};

}  // namespace social

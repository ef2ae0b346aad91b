#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "social/HandlerClassRegistry.h"
#include "social/ZRSocialHandlerProtocol.h"

namespace platform::social {
class ComposeSheet;
}

// The hub's handler of platform 7: signs in through the Twitter library and
// shares texts, images and links through the system's compose sheet for
// Twitter, presented from the sharing screen. Every share report carries
// scene 8, whatever scene the caller names. The application never registers
// it; it serves an application that does.
//
// Blocks: the authorisation's is held by the library's login; one share at a
// time (a new one replaces the block of an unfinished one). State 0 at once,
// then one final state from the main queue, after which the block is
// dropped. A sheet that cannot be presented (the screen has gone or presents
// something else) fails the share. Main thread only.
class ZRTwitterHandler final : public ZRSocialHandlerProtocol, public std::enable_shared_from_this<ZRTwitterHandler> {
 public:
  static constexpr const char* kClassName = "ZRTwitterHandler";
  static constexpr const char* kLocalShareErrorDomain = "Twitter Local Share Error";

  static social::HandlerClass handlerClass();
  // Whether the compose sheet has the Twitter service.
  static bool isInstalled();

  // Starts the library with the key and the secret when both are given;
  // the kit container in every case.
  bool registerWithAppKeyAppSecretRedirectURLAppDescription(const std::string& appKey, const std::string& appSecret,
                                                            const std::string& redirectURL,
                                                            const std::string& appDescription) override;
  // Always NO: no answer comes through a URL.
  std::optional<bool> applicationHandleOpenURLSourceApplicationAnnotation(platform::ui::Application& application,
                                                                          const std::string& url,
                                                                          const std::string& sourceApplication,
                                                                          const base::json& annotation) override;
  std::optional<bool> authWithModeControllerHandler(uint64_t mode, ViewController* controller,
                                                    ZRAuthHandler handler) override;
  std::optional<bool> shareWithControllerShareSceneContentTypeProtocolHandler(
      ViewController* controller, uint64_t scene, uint64_t contentType,
      const std::shared_ptr<ZRSocialShareContentProtocol>& content, ZRShareHandler handler) override;

  bool shareTextWithProtocol(ZRSocialShareTextProtocol& content);
  // The content's own image object when it offers one, else its bytes decoded.
  bool shareImageWithProtocol(ZRSocialShareImageProtocol& content);
  bool shareWebPageWithProtocol(ZRSocialShareWebPageProtocol& content);
  bool sendInComposeViewController(const std::shared_ptr<platform::social::ComposeSheet>& sheet);

 private:
  void finishShare(uint64_t state, std::optional<base::Error> error = std::nullopt);

  std::weak_ptr<platform::ui::ViewController> viewController_;
  ZRShareHandler shareEventHandler_;
};

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Bytes.h"
#include "base/Error.h"
#include "base/Json.h"
#include "cloud/account/ZRSocialShareHandler.h"

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class Application;
class ViewController;
}  // namespace platform::ui

class ZRUserInfoItem;

// The hub's platform numbers. 5 and 8 have no handler class in the
// application; any other number has no class at all.
enum ZRSocialPlatform : uint64_t {
  ZRSocialPlatformWeChat = 1,
  ZRSocialPlatformQQ = 2,
  ZRSocialPlatformWeibo = 3,
  ZRSocialPlatformRV = 4,      // the partner account
  ZRSocialPlatformDelvan = 5,  // the partner chat product
  ZRSocialPlatformFacebook = 6,
  ZRSocialPlatformTwitter = 7,
  ZRSocialPlatformGoogle = 8,
};

// Where a share goes; each handler reads only its own scenes.
enum ZRShareScene : uint64_t {
  ZRShareSceneWeChatSession = 0,
  ZRShareSceneWeChatTimeline = 1,  // Moments
  ZRShareSceneQQFriend = 2,
  ZRShareSceneQZone = 3,
  ZRShareSceneWeibo = 4,
  ZRShareSceneDelvanSession = 5,
  ZRShareSceneDelvanTimeline = 6,
  ZRShareSceneFacebook = 7,
  ZRShareSceneTwitter = 8,
};

enum ZRShareContentType : uint64_t {
  ZRShareContentTypeText = 0,
  ZRShareContentTypeImage = 1,
  ZRShareContentTypeWebPage = 2,
};

enum ZRAuthMode : uint64_t { ZRAuthModeCode = 0, ZRAuthModeToken = 1 };

// What auth and share blocks hear: 0 once a request starts, then one of 1, 2, 3.
enum ZRSocialEventState : uint64_t {
  ZRSocialEventStateStarted = 0,
  ZRSocialEventStateSucceeded = 1,
  ZRSocialEventStateFailed = 2,  // with an error
  ZRSocialEventStateCancelled = 3,
};

// The content of a share: an object of the caller's that conforms to the
// protocol of the content kind. Optional operations answer none when the
// object does not implement them (or has nothing to give).
class ZRSocialShareContentProtocol {
 public:
  virtual ~ZRSocialShareContentProtocol() = default;
};

// Kind 0.
class ZRSocialShareTextProtocol : public virtual ZRSocialShareContentProtocol {
 public:
  virtual std::string zrShareText() = 0;
};

// Kind 1. The image data is the image file's bytes; none when there is no
// image.
class ZRSocialShareImageProtocol : public virtual ZRSocialShareContentProtocol {
 public:
  virtual std::string zrShareImageWithTitle() = 0;
  virtual std::optional<base::Bytes> zrShareImageWithImageData() = 0;
  virtual std::string zrShareImageWithDescription() = 0;
  virtual std::string zrShareImageWithWebpageUrl() = 0;
  virtual std::optional<std::string> zrShareImageText() { return std::nullopt; }
  virtual std::optional<base::Bytes> zrShareImageWithThumbnailData() { return std::nullopt; }
  virtual std::optional<std::string> zrShareImageWithImageURL() { return std::nullopt; }
  virtual std::shared_ptr<const platform::graphics::Image> zrShareImageWithUIImage() { return nullptr; }
};

// Kind 2.
class ZRSocialShareWebPageProtocol : public virtual ZRSocialShareContentProtocol {
 public:
  virtual std::string zrShareWebPageWithTitle() = 0;
  virtual std::string zrShareWebPageWithDescription() = 0;
  virtual std::optional<base::Bytes> zrShareWebPageWithImageData() = 0;
  virtual std::string zrShareWebPageWithWebpageUrl() = 0;
  virtual std::string zrShareWebPageWithObjectID() = 0;
  virtual std::optional<std::string> zrShareWebPageText() { return std::nullopt; }
  virtual std::optional<std::string> zrShareWebPageWithThumbnailURL() { return std::nullopt; }
  // Whether to share the page as an image in that scene; none: not implemented.
  virtual std::optional<bool> zrShareWebPageByImageWithScence(uint64_t /*scene*/) { return std::nullopt; }
};

// A request to open an official account's profile in a platform's app.
class ZRLinkupItem {
 public:
  static std::shared_ptr<ZRLinkupItem> initWithUserNameExtMsgType(std::string username, std::string extMsg,
                                                                  uint64_t linkupType) {
    return std::make_shared<ZRLinkupItem>(std::move(username), std::move(extMsg), linkupType);
  }
  ZRLinkupItem(std::string username, std::string extMsg, uint64_t linkupType)
      : username_(std::move(username)), extMsg_(std::move(extMsg)), linkupType_(linkupType) {}

  const std::string& username() const { return username_; }
  const std::string& extMsg() const { return extMsg_; }
  uint64_t linkupType() const { return linkupType_; }

 private:
  const std::string username_;
  const std::string extMsg_;
  const uint64_t linkupType_;
};

// The blocks: auth (the account facade's own type), user information and share.
using ZRAuthHandler = ::ZRSocialShareHandler::AuthHandler;
using ZRUserInfoHandler =
    std::function<void(const std::shared_ptr<ZRUserInfoItem>& item, const std::optional<base::Error>& error)>;
using ZRShareHandler =
    std::function<void(uint64_t platform, uint64_t scene, uint64_t state, const std::optional<base::Error>& error)>;

// One platform's handler. Every operation is optional: the defaults answer
// "not implemented" (none, or false for registration), which the hub tells
// apart from a handler's NO. A flag answer of YES means the request went to
// the platform's library and its outcome follows in the block (state 0, then
// exactly one of 1, 2, 3, on the main thread); NO that it could not start.
// Handlers keep the presenting screens weakly (weak_from_this()) and the
// block of the request they run until its final state. Main thread only.
//
// The class-level `isInstalled` lives with the handler's class in
// social::HandlerClassRegistry.
class ZRSocialHandlerProtocol {
 public:
  using ViewController = platform::ui::ViewController;

  virtual ~ZRSocialHandlerProtocol() = default;

  // Takes the registration values; false: not implemented.
  virtual bool registerWithAppKeyAppSecretRedirectURLAppDescription(const std::string& /*appKey*/,
                                                                    const std::string& /*appSecret*/,
                                                                    const std::string& /*redirectURL*/,
                                                                    const std::string& /*appDescription*/) {
    return false;
  }
  // Offered every URL the application opens: whether the library took it.
  virtual std::optional<bool> applicationHandleOpenURLSourceApplicationAnnotation(
      platform::ui::Application& /*application*/, const std::string& /*url*/, const std::string& /*sourceApplication*/,
      const base::json& /*annotation*/) {
    return std::nullopt;
  }
  virtual std::optional<bool> authWithModeControllerHandler(uint64_t /*mode*/, ViewController* /*controller*/,
                                                            ZRAuthHandler /*handler*/) {
    return std::nullopt;
  }
  virtual std::optional<bool> getUserInfoWithAuthItemHandler(const std::shared_ptr<ZRAuthItem>& /*item*/,
                                                             ZRUserInfoHandler /*handler*/) {
    return std::nullopt;
  }
  virtual std::optional<bool> shareWithControllerShareSceneContentTypeProtocolHandler(
      ViewController* /*controller*/, uint64_t /*scene*/, uint64_t /*contentType*/,
      const std::shared_ptr<ZRSocialShareContentProtocol>& /*content*/, ZRShareHandler /*handler*/) {
    return std::nullopt;
  }
  virtual std::optional<bool> linkupWithItem(const std::shared_ptr<ZRLinkupItem>& /*item*/) { return std::nullopt; }
};

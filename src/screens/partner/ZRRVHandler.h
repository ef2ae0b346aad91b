#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Json.h"
#include "social/HandlerClassRegistry.h"
#include "social/ZRSocialHandlerProtocol.h"
#include "screens/partner/ZRRVAuthViewController.h"

namespace platform::ui {
class NavigationController;
}
class ZRRVRequestHandle;

// The hub's handler of platform 4, the partner account: a native login
// (the module's screens in a modal navigation controller of its own) and
// then the OAuth2 authorisation page. The hub's block hears state 0 at the
// start and then exactly one of 1 (an auth item: the code or the access
// token by mode, the redirect's parameters as raw object), 2 (the page's
// error) or 3 (a cancel button of the module), each after the screens are
// dismissed; later callbacks and notifications are ignored. The profile
// needs a token-mode item of this handler. Observes "ZRRVLoginAuthNotification"
// and "ZRRVLoginCancelNotification" from creation to release. Main thread.
class ZRRVHandler final : public ZRSocialHandlerProtocol,
                          public ZRRVAuthViewControllerDelegate,
                          public std::enable_shared_from_this<ZRRVHandler> {
 public:
  static constexpr const char* kClassName = "ZRRVHandler";
  static constexpr const char* kLoginAuthNotification = "ZRRVLoginAuthNotification";
  static constexpr const char* kLoginCancelNotification = "ZRRVLoginCancelNotification";
  static constexpr const char* kTokenNeededLine = "获取Ravonia个人信息需要使用token方式授权";

  static social::HandlerClass handlerClass();
  static std::shared_ptr<ZRRVHandler> create();
  ~ZRRVHandler() override;

  // The login screens made from now on show the register and the
  // forgotten-password links (both off until set). Tests set them back.
  static void configShouldShowRegisterShowForgotPassword(bool showRegister, bool showForgotPassword);

  const std::string& appKey() const { return appKey_; }
  const std::string& redirectUrl() const { return redirectUrl_; }
  uint64_t authMode() const { return authMode_; }
  const std::shared_ptr<platform::ui::NavigationController>& navigationController() const {
    return navigationController_;
  }
  // Made on first use; shared by every sign-in and the profile.
  const std::shared_ptr<ZRRVRequestHandle>& requestHandle();

  // --- the hub's protocol
  bool registerWithAppKeyAppSecretRedirectURLAppDescription(const std::string& appKey, const std::string& appSecret,
                                                            const std::string& redirectURL,
                                                            const std::string& appDescription) override;
  // NO without a block or a screen to present from.
  std::optional<bool> authWithModeControllerHandler(uint64_t mode, ViewController* controller,
                                                    ZRAuthHandler handler) override;
  std::optional<bool> getUserInfoWithAuthItemHandler(const std::shared_ptr<ZRAuthItem>& item,
                                                     ZRUserInfoHandler handler) override;

  void presetLoginViewControllerInViewController(ViewController& controller);
  // Dismisses the held navigation controller, then forgets it and runs
  // `completion`; with none held, nothing happens.
  void disMissWithCompletion(std::function<void()> completion);
  void rvLoginAuthNotification();
  void rvLoginCancelNotification();

  // --- the page's delegate
  void authViewControllerSuccessWithResponse(ZRRVAuthViewController& page,
                                             const std::map<std::string, std::string>& response) override;
  void authViewControllerFailedWithError(ZRRVAuthViewController& page, const base::Error& error) override;

 private:
  ZRRVHandler() = default;
  // Ends the running sign-in after the dismissal; the block is taken now, so
  // nothing later reaches it.
  void finish(uint64_t state, std::shared_ptr<ZRAuthItem> item, std::optional<base::Error> error);

  std::string appKey_;
  std::string redirectUrl_;
  std::shared_ptr<platform::ui::NavigationController> navigationController_;
  std::shared_ptr<ZRRVRequestHandle> requestHandle_;
  ZRAuthHandler authEventHandle_;
  uint64_t authMode_ = 0;
  // The raw objects of this handler's auth items, to know them again.
  std::vector<std::weak_ptr<base::json>> issued_;
};

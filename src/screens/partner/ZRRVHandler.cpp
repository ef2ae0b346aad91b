/*
 * Runs a partner sign-in from start to end. It reports the start to the hub's block, presents the
 * login screen in its own navigation controller, pushes the authorisation page when the login
 * notification arrives, and ends in success, failure or cancel. These endings share finish, which
 * empties authEventHandle_; a block in that member marks a running sign-in, and the callbacks test
 * it before they act. Fetching the profile is a separate step that relies on the raw objects
 * remembered from earlier successes.
 */
#include "screens/partner/ZRRVHandler.h"

#include "base/NotificationCenter.h"
#include "platform/Console.h"
#include "platform/ui/NavigationController.h"
#include "screens/partner/ZRRVLoginViewController.h"
#include "screens/partner/ZRRVRequestHandle.h"
#include "social/ZRUserInfoItem.h"

namespace {

// Read by login screens when they are made.
struct LinkFlags {
  bool showRegister = false;
  bool showForgotPassword = false;
};

// One set of flags for the whole process, made on first use. A login screen copies the values when
// it is made, so a later change does not reach a screen already showing.
LinkFlags& linkFlags() {
  static LinkFlags flags;
  return flags;
}

}  // namespace

social::HandlerClass ZRRVHandler::handlerClass() {
  return {kClassName, [] { return create(); }, {}};
}

std::shared_ptr<ZRRVHandler> ZRRVHandler::create() {
  // The constructor is private, which rules out make_shared. The handler has to be owned by a
  // shared_ptr, because shared_from_this and weak_from_this are used later.
  std::shared_ptr<ZRRVHandler> handler(new ZRRVHandler());
  // The observers hold the handler weakly; a strong capture would let the notification centre keep
  // it alive and the destructor would not run.
  std::weak_ptr<ZRRVHandler> weak = handler;
  auto& centre = base::NotificationCenter::defaultCenter();
  centre.addObserver(handler.get(), kLoginAuthNotification, [weak](const base::Notification&) {
    if (auto self = weak.lock()) self->rvLoginAuthNotification();
  });
  centre.addObserver(handler.get(), kLoginCancelNotification, [weak](const base::Notification&) {
    if (auto self = weak.lock()) self->rvLoginCancelNotification();
  });
  return handler;
}

ZRRVHandler::~ZRRVHandler() {
  // The observers were added under this raw address, so they are removed before the memory is
  // given back.
  base::NotificationCenter::defaultCenter().removeObserver(this);
  platform::Console::write("dealloc");
}

void ZRRVHandler::configShouldShowRegisterShowForgotPassword(bool showRegister, bool showForgotPassword) {
  linkFlags() = {showRegister, showForgotPassword};
}

const std::shared_ptr<ZRRVRequestHandle>& ZRRVHandler::requestHandle() {
  if (!requestHandle_) requestHandle_ = std::make_shared<ZRRVRequestHandle>();
  return requestHandle_;
}

// Only the app key and the redirect address are kept; the secret and the description are ignored.
bool ZRRVHandler::registerWithAppKeyAppSecretRedirectURLAppDescription(const std::string& appKey, const std::string&,
                                                                       const std::string& redirectURL,
                                                                       const std::string&) {
  appKey_ = appKey;
  redirectUrl_ = redirectURL;
  return true;
}

// False means that nothing was started and the block was not called.
std::optional<bool> ZRRVHandler::authWithModeControllerHandler(uint64_t mode, ViewController* controller,
                                                               ZRAuthHandler handler) {
  // Without a screen to present from, the sign-in could never end.
  if (!handler || controller == nullptr) return false;
  authMode_ = mode;
  authEventHandle_ = std::move(handler);
  // Mode and block are stored by now, and the start is reported before any screen is presented.
  authEventHandle_(ZRSocialPlatformRV, ZRSocialEventStateStarted, nullptr, std::nullopt);
  presetLoginViewControllerInViewController(*controller);
  return true;
}

void ZRRVHandler::presetLoginViewControllerInViewController(ViewController& controller) {
  auto login = ZRRVLoginViewController::initWithRequestHandle(requestHandle());
  login->showRegister = linkFlags().showRegister;
  login->showForgotPassword = linkFlags().showForgotPassword;
  navigationController_ = platform::ui::NavigationController::withRootViewController(login);
  controller.presentViewController(navigationController_, true);
}

void ZRRVHandler::disMissWithCompletion(std::function<void()> completion) {
  if (!navigationController_) return;
  // A weak reference lets the completion run, and the block hear its ending, even if the handler
  // is released during the dismissal.
  std::weak_ptr<ZRRVHandler> weak = weak_from_this();
  navigationController_->dismissViewControllerAnimated(true, [weak, completion = std::move(completion)] {
    // Cleared before the completion runs: a block that starts a new sign-in from there stores a
    // new controller, which a later reset would drop.
    if (auto self = weak.lock()) self->navigationController_.reset();
    if (completion) completion();
  });
}

void ZRRVHandler::rvLoginAuthNotification() {
  // Without a running sign-in and its controller there is nothing to push the page onto, so the
  // notification is ignored.
  if (!authEventHandle_ || !navigationController_) return;
  auto page = ZRRVAuthViewController::initWithAppidRedirectUrl(appKey_, redirectUrl_);
  page->delegate = shared_from_this();
  page->authMode = authMode_;
  navigationController_->pushViewController(page, true);
}

void ZRRVHandler::rvLoginCancelNotification() {
  if (authEventHandle_) finish(ZRSocialEventStateCancelled, nullptr, std::nullopt);
}

void ZRRVHandler::authViewControllerSuccessWithResponse(ZRRVAuthViewController&,
                                                        const std::map<std::string, std::string>& response) {
  if (!authEventHandle_) return;
  auto raw = std::make_shared<base::json>(base::json::object());
  for (const auto& [key, value] : response) (*raw)[key] = value;
  // Held weakly, so this list does not prolong the life of the tokens inside the raw object.
  issued_.push_back(raw);
  auto item = std::make_shared<ZRAuthItem>();
  // Token mode takes "access_token", any other mode takes "code"; if the parameter is absent,
  // thirdToken is empty.
  auto token = response.find(authMode_ == ZRAuthModeToken ? "access_token" : "code");
  item->thirdToken = token == response.end() ? std::string() : token->second;
  item->rawObject = raw;
  finish(ZRSocialEventStateSucceeded, std::move(item), std::nullopt);
}

void ZRRVHandler::authViewControllerFailedWithError(ZRRVAuthViewController&, const base::Error& error) {
  if (authEventHandle_) finish(ZRSocialEventStateFailed, nullptr, error);
}

void ZRRVHandler::finish(uint64_t state, std::shared_ptr<ZRAuthItem> item, std::optional<base::Error> error) {
  ZRAuthHandler block = std::move(authEventHandle_);
  // A moved-from std::function has an unspecified state, so it is cleared explicitly for the tests
  // in the callbacks to work.
  authEventHandle_ = nullptr;
  disMissWithCompletion([block = std::move(block), state, item = std::move(item), error = std::move(error)] {
    block(ZRSocialPlatformRV, state, item, error);
  });
}

std::optional<bool> ZRRVHandler::getUserInfoWithAuthItemHandler(const std::shared_ptr<ZRAuthItem>& item,
                                                                ZRUserInfoHandler handler) {
  if (!handler) return false;
  std::shared_ptr<base::json> raw;
  for (const auto& issued : issued_) {
    // Items are recognised by the address of their raw object, not by content, so an equal copy is
    // not accepted. The lock keeps the object alive while it is compared.
    if (auto known = issued.lock(); known && item && known.get() == item->rawObject.get()) raw = known;
  }
  // An item from code mode normally stops here, as its redirect carries a code and no access
  // token.
  if (!raw || !raw->contains("access_token") || !(*raw)["access_token"].is_string()) {
    platform::Console::write(kTokenNeededLine);
    return false;
  }
  return requestHandle()->getProfileWithAccessTokenClientIdCompleteHandler(
      (*raw)["access_token"].get<std::string>(), appKey_,
      [handler = std::move(handler)](const std::optional<base::json>& data,
                                     const std::optional<social::PartnerError>& error) {
        if (error) {
          // The hub's block takes a base::Error, so domain, code and description are carried over
          // and the user information is left behind.
          handler(nullptr, base::Error{error->domain(), error->code(), error->localizedDescription()});
          return;
        }
        // An answer with neither error nor data still yields a user item, built from an empty
        // object.
        handler(ZRUserInfoItem::initWithPlatFormRawObject(ZRSocialPlatformRV, data.value_or(base::json::object())),
                std::nullopt);
      });
}

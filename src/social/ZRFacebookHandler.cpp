/*
 * Translates the hub's calls into calls of the Facebook library and the library's answers back
 * into the hub's event states. Sign-in and profile requests hand their block to the library's
 * completion, which refers to nothing in the handler. A share instead parks its block, scene and
 * controller in members, because its outcome comes back through the delegate methods. Failures
 * found here and the delegate callbacks alike go through finishShare, which empties the stored
 * block.
 */
#include "social/ZRFacebookHandler.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "base/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "social/UIImageZoom.h"
#include "social/ZRUserInfoItem.h"
#include "social/detail/HandlerReports.h"

namespace {

using platform::social::FacebookSDK;
using social::detail::postAuthState;
using social::detail::postShareState;
using social::detail::shareFormatError;

constexpr uint64_t kPlatform = ZRSocialPlatformFacebook;

}  // namespace

// The header only declares the array, so this is its one definition; each sign-in copies the names
// into strings for the library.
const std::array<const char*, 3> ZRFacebookHandler::kReadPermissions = {"email", "user_friends", "public_profile"};

social::HandlerClass ZRFacebookHandler::handlerClass() {
  // The factory makes the handler with make_shared, which sendWithContent relies on:
  // weak_from_this gives an empty pointer for a handler that no shared_ptr owns.
  return {kClassName, [] { return std::make_shared<ZRFacebookHandler>(); }, &ZRFacebookHandler::isInstalled};
}

bool ZRFacebookHandler::isInstalled() { return platform::ui::Application::sharedApplication().canOpenURL(kAppURL); }

ZRFacebookHandler::~ZRFacebookHandler() { base::NotificationCenter::defaultCenter().removeObserver(this); }

bool ZRFacebookHandler::registerWithAppKeyAppSecretRedirectURLAppDescription(const std::string& /*appKey*/,
                                                                             const std::string& /*appSecret*/,
                                                                             const std::string& /*redirectURL*/,
                                                                             const std::string& /*appDescription*/) {
  FacebookSDK::shared()->setAutoRefreshProfileOnTokenChange(true);
  // `this` is only the key under which removeObserver finds both observers again; neither block
  // captures the handler.
  auto& center = base::NotificationCenter::defaultCenter();
  // A second registration observes once, as the first did.
  center.removeObserver(this);
  // The observers go in the destructor, before this handler does.
  center.addObserver(this, platform::ui::kApplicationDidFinishLaunchingNotification,
                     [](const base::Notification& notice) {
                       FacebookSDK::shared()->applicationDidFinishLaunchingWithOptions(notice.userInfo());
                     });
  center.addObserver(this, platform::ui::kApplicationDidBecomeActiveNotification,
                     [](const base::Notification&) { FacebookSDK::shared()->activateApp(); });
  return true;
}

std::optional<bool> ZRFacebookHandler::applicationHandleOpenURLSourceApplicationAnnotation(
    platform::ui::Application& /*application*/, const std::string& url, const std::string& sourceApplication,
    const base::json& annotation) {
  return FacebookSDK::shared()->applicationOpenURLSourceApplicationAnnotation(url, sourceApplication, annotation);
}

std::optional<bool> ZRFacebookHandler::authWithModeControllerHandler(uint64_t /*mode*/, ViewController* controller,
                                                                     ZRAuthHandler handler) {
  // Reported within the call, before the library is asked for anything, so the started state comes
  // ahead of any result. The block is moved into the completion only afterwards.
  if (handler) handler(kPlatform, ZRSocialEventStateStarted, nullptr, std::nullopt);
  if (fbLoginManager_) fbLoginManager_->logOut();
  // Kept in the member so that the manager outlives this method while the login is under way; the
  // next sign-in logs it out and replaces it.
  fbLoginManager_ = std::make_shared<FacebookSDK::LoginManager>();
  fbLoginManager_->logInWithReadPermissions(
      std::vector<std::string>(kReadPermissions.begin(), kReadPermissions.end()), controller,
      [handler = std::move(handler)](const std::optional<FacebookSDK::LoginResult>& result,
                                     const std::optional<base::Error>& error) {
        if (!handler) return;
        // Tested before isCancelled, since a missing result must not be dereferenced. A login that
        // gives neither result nor error counts as failed, with a made-up error of code -1, so a
        // failed state carries an error in both cases.
        if (error || !result) {
          postAuthState(handler, kPlatform, ZRSocialEventStateFailed, nullptr,
                        error.value_or(base::Error{FacebookSDK::kErrorDomain, -1, "the login gave no result"}));
        } else if (result->isCancelled) {
          postAuthState(handler, kPlatform, ZRSocialEventStateCancelled);
        } else {
          // The token is optional even in a result that was not cancelled; a default-constructed
          // one then stands in. The result is copied into the auth item, so it outlives this
          // callback.
          const FacebookSDK::AccessToken token = result->token.value_or(FacebookSDK::AccessToken{});
          postAuthState(handler, kPlatform, ZRSocialEventStateSucceeded,
                        std::make_shared<ZRAuthItem>(token.tokenString, token.userID,
                                                     std::make_shared<FacebookSDK::LoginResult>(*result)));
        }
      });
  // Says only that the login was started; its outcome reaches the block.
  return true;
}

std::optional<bool> ZRFacebookHandler::getUserInfoWithAuthItemHandler(const std::shared_ptr<ZRAuthItem>& /*item*/,
                                                                      ZRUserInfoHandler handler) {
  FacebookSDK::GraphRequest request("me", {{"fields", kProfileFields}});
  // No started state is sent here. The block is called with a null item and the error, or with the
  // item made from the raw JSON and no error.
  request.start([handler = std::move(handler)](const base::json& result, const std::optional<base::Error>& error) {
    if (!handler) return;
    if (error) {
      handler(nullptr, error);
    } else {
      handler(ZRUserInfoItem::initWithPlatFormRawObject(kPlatform, result), std::nullopt);
    }
  });
  return true;
}

std::optional<bool> ZRFacebookHandler::shareWithControllerShareSceneContentTypeProtocolHandler(
    ViewController* controller, uint64_t scene, uint64_t contentType,
    const std::shared_ptr<ZRSocialShareContentProtocol>& content, ZRShareHandler handler) {
  // Held weakly, so an unfinished share does not keep the controller alive; a null controller
  // leaves the member empty.
  viewController_ = controller ? controller->weak_from_this() : std::weak_ptr<ViewController>();
  shareScene_ = scene;
  // Scene and block must be stored before the content is dispatched, because finishShare reads
  // both and may run before the dispatch returns, as it does for a text.
  shareEventHandler_ = std::move(handler);
  if (shareEventHandler_) shareEventHandler_(kPlatform, scene, ZRSocialEventStateStarted, std::nullopt);
  // An answer, even false, is returned as it stands; only an empty one ends the share here with
  // the format error. shareTextWithProtocol has already reported its failure when it returns
  // false, so no second report may follow.
  if (std::optional<bool> answer = social::detail::shareByKind(*this, contentType, content)) return *answer;
  finishShare(ZRSocialEventStateFailed,
              shareFormatError(kFormatErrorDomain, social::detail::kShareFormatErrorChinese, content, contentType));
  return false;
}

bool ZRFacebookHandler::shareTextWithProtocol(ZRSocialShareTextProtocol& /*content*/) {
  finishShare(ZRSocialEventStateFailed, base::Error{kUnsupportedErrorDomain, -1, ""});
  return false;
}

bool ZRFacebookHandler::shareImageWithProtocol(ZRSocialShareImageProtocol& content) {
  FacebookSDK::Photo photo;
  // Kind 1 has its own cap of 1048576 bytes and the smaller limit counts, so the 12582912 passed
  // here does not raise it: a picture of 3145728 bytes is still scaled to a long side of 1024 and
  // encoded again.
  photo.image = UIImageZoom::imageWithImageDataMaxBytesType(content.zrShareImageWithImageData(), kPhotoMaxBytes, 1);
  photo.userGenerated = true;
  return sendWithContent(FacebookSDK::PhotoContent{{photo}});
}

bool ZRFacebookHandler::shareWebPageWithProtocol(ZRSocialShareWebPageProtocol& content) {
  FacebookSDK::LinkContent link;
  link.contentURL = content.zrShareWebPageWithWebpageUrl();
  link.title = content.zrShareWebPageWithTitle();
  link.description = content.zrShareWebPageWithDescription();
  link.imageURL = content.zrShareWebPageWithThumbnailURL().value_or("");
  return sendWithContent(link);
}

bool ZRFacebookHandler::sendWithContent(const FacebookSDK::ShareContent& content) {
  FacebookSDK::ShareDialog dialog;
  // Asked anew for each share, so installing or removing the app between two shares changes the
  // mode of the next one.
  dialog.mode = isInstalled() ? FacebookSDK::ShareDialogMode::native : FacebookSDK::ShareDialogMode::browser;
  dialog.shareContent = content;
  // The dialog gets a weak reference, so it does not keep the handler alive; the outcome can only
  // arrive while something else still owns the handler.
  dialog.delegate = std::weak_ptr<FacebookSDK::SharingDelegate>(weak_from_this());
  dialog.fromViewController = viewController_;
  dialog.show();
  return true;
}

void ZRFacebookHandler::didCompleteWithResults(const base::json& results) {
  // An object with at least one key counts as posted; {} as well as null or an array gives the
  // cancelled state.
  const bool posted = results.is_object() && !results.empty();
  finishShare(posted ? ZRSocialEventStateSucceeded : ZRSocialEventStateCancelled);
}

void ZRFacebookHandler::didFailWithError(const base::Error& error) { finishShare(ZRSocialEventStateFailed, error); }

void ZRFacebookHandler::didCancel() { finishShare(ZRSocialEventStateCancelled); }

void ZRFacebookHandler::finishShare(uint64_t state, std::optional<base::Error> error) {
  // The exchange empties the member before the report goes out. A later delegate call then finds
  // no block, and a share begun from inside the block keeps the one it has just stored.
  postShareState(std::exchange(shareEventHandler_, nullptr), kPlatform, shareScene_, state, std::move(error));
}

/*
 * Turns one share request into a filled compose sheet and one login into an auth item, and reports
 * both to the caller's block. A share stores the presenting screen and the block, reports the
 * start, and goes through shareByKind to the method for its kind of content; each of these fills a
 * sheet and ends in sendInComposeViewController. The sheet's result and the local failures meet in
 * finishShare, which empties the stored block. A login keeps no state in the handler: its block
 * travels inside the library's callback.
 */
#include "social/ZRTwitterHandler.h"

#include "platform/graphics/Image.h"
#include "platform/social/ComposeSheet.h"
#include "platform/social/TwitterKit.h"
#include "platform/ui/ViewController.h"
#include "social/detail/HandlerReports.h"

namespace {

using platform::social::ComposeSheet;
using platform::social::TwitterKit;
using social::detail::postAuthState;
using social::detail::postShareState;
using social::detail::shareFormatError;

constexpr uint64_t kPlatform = ZRSocialPlatformTwitter;
constexpr uint64_t kScene = ZRShareSceneTwitter;

std::shared_ptr<ComposeSheet> twitterSheet() {
  return ComposeSheet::composeViewControllerForServiceType(ComposeSheet::kServiceTypeTwitter);
}

// Missing bytes, empty bytes and bytes that do not decode all end as null, so a caller cannot tell
// these cases apart.
std::shared_ptr<const platform::graphics::Image> decoded(const std::optional<base::Bytes>& bytes) {
  if (!bytes || bytes->empty()) return nullptr;
  base::Result<platform::graphics::Image> image = platform::graphics::Image::fromData(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  return image.ok() ? std::make_shared<const platform::graphics::Image>(std::move(image.value())) : nullptr;
}

}  // namespace

// The factory must use make_shared: sendInComposeViewController calls weak_from_this, which is
// empty for a handler no shared_ptr owns, and the sheet's result would then go unreported.
social::HandlerClass ZRTwitterHandler::handlerClass() {
  return {kClassName, [] { return std::make_shared<ZRTwitterHandler>(); }, &ZRTwitterHandler::isInstalled};
}

bool ZRTwitterHandler::isInstalled() {
  return ComposeSheet::isAvailableForServiceType(ComposeSheet::kServiceTypeTwitter);
}

bool ZRTwitterHandler::registerWithAppKeyAppSecretRedirectURLAppDescription(const std::string& appKey,
                                                                            const std::string& appSecret,
                                                                            const std::string& /*redirectURL*/,
                                                                            const std::string& /*appDescription*/) {
  std::shared_ptr<TwitterKit> kit = TwitterKit::shared();
  // The credentials go in before the container starts; when either is empty this step is skipped
  // and the answer is still true.
  if (!appKey.empty() && !appSecret.empty()) kit->startWithConsumerKeyConsumerSecret(appKey, appSecret);
  kit->startKitContainer();
  return true;
}

std::optional<bool> ZRTwitterHandler::applicationHandleOpenURLSourceApplicationAnnotation(
    platform::ui::Application& /*application*/, const std::string& /*url*/, const std::string& /*sourceApplication*/,
    const base::json& /*annotation*/) {
  return false;
}

std::optional<bool> ZRTwitterHandler::authWithModeControllerHandler(uint64_t /*mode*/, ViewController* /*controller*/,
                                                                    ZRAuthHandler handler) {
  // This call has to come before the next statement, which moves the block into the login callback
  // and leaves this parameter unusable.
  if (handler) handler(kPlatform, ZRSocialEventStateStarted, nullptr, std::nullopt);
  TwitterKit::shared()->logIn([handler = std::move(handler)](const std::optional<TwitterKit::Session>& session,
                                                             const std::optional<base::Error>& error) {
    if (!handler) return;
    // A cancel comes as an error too.
    if (error || !session) {
      // The library's own error is passed on unchanged and wins over a session; an answer with
      // neither gets code -1 in the kit's domain.
      postAuthState(handler, kPlatform, ZRSocialEventStateFailed, nullptr,
                    error.value_or(base::Error{TwitterKit::kErrorDomain, -1, "the login gave no session"}));
      return;
    }
    // The session is only a reference parameter of the callback, so the item gets its own heap
    // copy.
    postAuthState(handler, kPlatform, ZRSocialEventStateSucceeded,
                  std::make_shared<ZRAuthItem>(session->authToken, session->userID,
                                               std::make_shared<TwitterKit::Session>(*session)));
  });
  return true;
}

std::optional<bool> ZRTwitterHandler::shareWithControllerShareSceneContentTypeProtocolHandler(
    ViewController* controller, uint64_t /*scene*/, uint64_t contentType,
    const std::shared_ptr<ZRSocialShareContentProtocol>& content, ZRShareHandler handler) {
  // Held weakly, so a pending share does not keep the screen alive. A null controller clears the
  // screen of the previous share, which must not present this sheet.
  viewController_ = controller ? controller->weak_from_this() : std::weak_ptr<ViewController>();
  shareEventHandler_ = std::move(handler);
  if (shareEventHandler_) shareEventHandler_(kPlatform, kScene, ZRSocialEventStateStarted, std::nullopt);
  // Only an empty answer leads to the format error below. A false from a share method is returned
  // as it is, because sendInComposeViewController has already reported that failure.
  if (std::optional<bool> answer = social::detail::shareByKind(*this, contentType, content)) return *answer;
  finishShare(ZRSocialEventStateFailed,
              shareFormatError(kLocalShareErrorDomain, social::detail::kShareFormatError, content, contentType));
  return false;
}

bool ZRTwitterHandler::shareTextWithProtocol(ZRSocialShareTextProtocol& content) {
  std::shared_ptr<ComposeSheet> sheet = twitterSheet();
  sheet->setInitialText(content.zrShareText());
  return sendInComposeViewController(sheet);
}

bool ZRTwitterHandler::shareImageWithProtocol(ZRSocialShareImageProtocol& content) {
  std::shared_ptr<ComposeSheet> sheet = twitterSheet();
  if (std::optional<std::string> text = content.zrShareImageText()) sheet->setInitialText(*text);
  std::shared_ptr<const platform::graphics::Image> image = content.zrShareImageWithUIImage();
  // The bytes are fetched and decoded only when the content gives no image object.
  sheet->addImage(image ? image : decoded(content.zrShareImageWithImageData()));
  return sendInComposeViewController(sheet);
}

bool ZRTwitterHandler::shareWebPageWithProtocol(ZRSocialShareWebPageProtocol& content) {
  std::shared_ptr<ComposeSheet> sheet = twitterSheet();
  if (std::optional<std::string> text = content.zrShareWebPageText()) sheet->setInitialText(*text);
  sheet->addImage(decoded(content.zrShareWebPageWithImageData()));
  sheet->addURL(content.zrShareWebPageWithWebpageUrl());
  return sendInComposeViewController(sheet);
}

bool ZRTwitterHandler::sendInComposeViewController(const std::shared_ptr<ComposeSheet>& sheet) {
  // Set before the sheet is presented, so that its result has somewhere to go from the start. The
  // sheet owns this closure; the weak pointer keeps it from extending the handler's life.
  sheet->completionHandler = [weak = weak_from_this()](ComposeSheet::Result result) {
    if (auto self = weak.lock()) {
      // Every result other than done counts as a cancel; the sheet's result carries no error.
      self->finishShare(result == ComposeSheet::Result::done ? ZRSocialEventStateSucceeded
                                                             : ZRSocialEventStateCancelled);
    }
  };
  if (std::shared_ptr<ViewController> presenter = viewController_.lock()) {
    presenter->presentViewController(sheet, true);
  }
  // A sheet nobody shows would leave the share without an end.
  if (!sheet->presentingViewController()) {
    finishShare(ZRSocialEventStateFailed,
                base::Error{kLocalShareErrorDomain, -1, "the compose sheet could not be presented"});
    return false;
  }
  // True means the sheet is on screen, not that anything was posted; the outcome follows through
  // completionHandler.
  return true;
}

// The block is taken out of the member before it is posted, so a new share started from inside the
// block keeps its own block, and a second call for the same share finds none.
void ZRTwitterHandler::finishShare(uint64_t state, std::optional<base::Error> error) {
  postShareState(std::exchange(shareEventHandler_, nullptr), kPlatform, kScene, state, std::move(error));
}

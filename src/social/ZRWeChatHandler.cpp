/*
 * Sends sign-in, share and profile-jump requests to the WeChat library and turns its answers into
 * reports for the caller's blocks. A sign-in or share stores its block, reports the start and
 * sends; the answer comes later through the opened URL, which is handed to the library with this
 * handler as delegate, and onResponse finishes the request of the matching kind. All kinds of
 * share meet in sendWithTextMediaMessage, and failures found before an answer leave through
 * failShare. The scene stored at the start of a share serves both the send and its reports.
 */
#include "social/ZRWeChatHandler.h"

#include "platform/Console.h"
#include "social/UIImageZoom.h"
#include "social/detail/HandlerReports.h"

namespace {

using platform::social::WeChatSDK;
using social::detail::postAuthState;
using social::detail::postShareState;
using social::detail::shareFormatError;

constexpr uint64_t kPlatform = ZRSocialPlatformWeChat;

}  // namespace

// The text shown when the library refuses a send. Two of its limits also exist as constants and
// must change together with them: 32K is kThumbnailMaxBytes (32 * 1024 = 32768) and 10M is
// kImageMaxBytes (10 * 1024 * 1024 = 10485760).
const char* const ZRWeChatHandler::kShareConditions =
    "请检查分享格式是否满足如下条件(如果有内容的话):\n1、文本分享\n(1)文本长度必须大于0且小于10K\n2、多媒体分享\n(1)"
    "标题长度不能超过512字节(2)描述内容长度不能超过1K(3)缩略图数据大小不能超过32K(4)图片真实数据内容大小不能超过10M("
    "5)网页的url地址长度不能超过10K";

social::HandlerClass ZRWeChatHandler::handlerClass() {
  return {kClassName, [] { return std::make_shared<ZRWeChatHandler>(); }, &ZRWeChatHandler::isInstalled};
}

bool ZRWeChatHandler::isInstalled() { return WeChatSDK::shared()->isAppInstalled(); }

bool ZRWeChatHandler::registerWithAppKeyAppSecretRedirectURLAppDescription(const std::string& appKey,
                                                                           const std::string& /*appSecret*/,
                                                                           const std::string& /*redirectURL*/,
                                                                           const std::string& appDescription) {
  WeChatSDK::shared()->registerApp(appKey, appDescription);
  return true;
}

std::optional<bool> ZRWeChatHandler::applicationHandleOpenURLSourceApplicationAnnotation(
    platform::ui::Application& /*application*/, const std::string& url, const std::string& /*sourceApplication*/,
    const base::json& /*annotation*/) {
  // Passing the handler as delegate is what brings the answer to onResponse, which is private here
  // and reached through the delegate interface.
  return WeChatSDK::shared()->handleOpenURL(url, *this);
}

std::optional<bool> ZRWeChatHandler::authWithModeControllerHandler(uint64_t mode, ViewController* controller,
                                                                   ZRAuthHandler handler) {
  authMode_ = mode;
  // Stored before the request goes out, because onResponse looks for the block in this member.
  authEventHandler_ = std::move(handler);
  if (authEventHandler_) authEventHandler_(kPlatform, ZRSocialEventStateStarted, nullptr, std::nullopt);
  return WeChatSDK::shared()->sendAuthRequest(WeChatSDK::AuthRequest{kScope, kState}, controller);
}

std::optional<bool> ZRWeChatHandler::shareWithControllerShareSceneContentTypeProtocolHandler(
    ViewController* /*controller*/, uint64_t scene, uint64_t contentType,
    const std::shared_ptr<ZRSocialShareContentProtocol>& content, ZRShareHandler handler) {
  // Kept exactly as the caller gave it, since reports repeat it, while the send maps it to one of
  // two targets: scene 5 would go to a chat and still be reported as 5. It must be set before
  // shareByKind, whose share methods read it on sending and on failing.
  shareScene_ = scene;
  shareEventHandler_ = std::move(handler);
  if (shareEventHandler_) shareEventHandler_(kPlatform, scene, ZRSocialEventStateStarted, std::nullopt);
  // A false from a share method is final: that method has already reported its failure and used up
  // the block. Only an empty answer goes on to the format error.
  if (std::optional<bool> answer = social::detail::shareByKind(*this, contentType, content)) return *answer;
  failShare(shareFormatError(kLocalShareErrorDomain, social::detail::kShareFormatError, content, contentType));
  return false;
}

bool ZRWeChatHandler::shareTextWithProtocol(ZRSocialShareTextProtocol& content) {
  return sendWithTextMediaMessage(content.zrShareText(), std::nullopt);
}

bool ZRWeChatHandler::shareImageWithProtocol(ZRSocialShareImageProtocol& content) {
  WeChatSDK::MediaMessage message;
  message.title = content.zrShareImageWithTitle();
  std::optional<base::Bytes> image = content.zrShareImageWithImageData();
  // Checked before any scaling, because the same bytes feed both the image object and, without a
  // thumbnail, the preview.
  if (!image || image->empty()) {
    platform::Console::write(kLocalImageLine);
    failShare(base::Error{kLocalShareErrorDomain, -1, kLocalImageLine});
    return false;
  }
  // If the scaling gives nothing, the object carries empty bytes; that is not treated as a failure
  // at this step.
  message.mediaObject =
      WeChatSDK::ImageObject{UIImageZoom::imageDataMaxBytesType(*image, kImageMaxBytes, 1).value_or(base::Bytes())};
  std::optional<base::Bytes> thumbnail = content.zrShareImageWithThumbnailData();
  // The content's own thumbnail is preferred; otherwise the full image is the source, this time
  // with the 32768-byte limit.
  message.thumbData = UIImageZoom::imageDataMaxBytesType(thumbnail ? *thumbnail : *image, kThumbnailMaxBytes, 0)
                          .value_or(base::Bytes());
  return sendWithTextMediaMessage(std::nullopt, message);
}

bool ZRWeChatHandler::shareWebPageWithProtocol(ZRSocialShareWebPageProtocol& content) {
  WeChatSDK::MediaMessage message;
  message.title = content.zrShareWebPageWithTitle();
  message.description = content.zrShareWebPageWithDescription();
  message.thumbData = UIImageZoom::imageDataMaxBytesType(content.zrShareWebPageWithImageData(), kThumbnailMaxBytes, 0)
                          .value_or(base::Bytes());
  // The type placed in mediaObject is what makes this a web page message; shareImageWithProtocol
  // puts an ImageObject in the same field.
  message.mediaObject = WeChatSDK::WebPageObject{content.zrShareWebPageWithWebpageUrl()};
  return sendWithTextMediaMessage(std::nullopt, message);
}

// Callers give either a text or a media message and pass nullopt for the other.
bool ZRWeChatHandler::sendWithTextMediaMessage(const std::optional<std::string>& text,
                                               const std::optional<WeChatSDK::MediaMessage>& mediaMessage) {
  WeChatSDK::SendMessageRequest request;
  request.message = mediaMessage;
  request.text = text.value_or("");
  // Taken from the presence of the text, not its length: an empty string still goes out as a text
  // message.
  request.bText = text.has_value();
  request.scene = shareScene_ == ZRShareSceneWeChatTimeline ? WeChatSDK::kSceneTimeline : WeChatSDK::kSceneSession;
  const bool sent = WeChatSDK::shared()->sendRequest(request);
  // The library answers only yes or no here, so the error lists all the conditions. The share
  // methods return this false without reporting again.
  if (!sent) failShare(base::Error{kLocalShareErrorDomain, -1, kShareConditions});
  return sent;
}

std::optional<bool> ZRWeChatHandler::linkupWithItem(const std::shared_ptr<ZRLinkupItem>& item) {
  // The item is dereferenced below, so a null one is refused first, without a console line.
  if (!item) return false;
  const bool sent = WeChatSDK::shared()->sendRequest(
      WeChatSDK::JumpToProfileRequest{item->username(), item->extMsg(), item->linkupType()});
  if (!sent) platform::Console::write("WeChat: the jump to the profile of " + item->username() + " failed");
  return sent;
}

void ZRWeChatHandler::onResponse(const WeChatSDK::Response& response) {
  // The response holds one of several types, and get_if gives null for the others, so each branch
  // sees only its own kind.
  if (const auto* auth = std::get_if<WeChatSDK::AuthResponse>(&response)) {
    // The member is emptied before the report is posted, so a block that starts a new sign-in does
    // not have its successor erased.
    ZRAuthHandler block = std::exchange(authEventHandler_, nullptr);
    if (auth->errCode == WeChatSDK::kErrCodeSuccess) {
      // The code takes the token's place, and the user id stays empty. The response is copied
      // because it is only a reference parameter of this call.
      auto item = std::make_shared<ZRAuthItem>(auth->code, "", std::make_shared<WeChatSDK::AuthResponse>(*auth));
      postAuthState(std::move(block), kPlatform, ZRSocialEventStateSucceeded, std::move(item));
    } else if (auth->errCode == WeChatSDK::kErrCodeUserCancel) {
      // A cancel is a state of its own and carries no error; every other non-success code becomes
      // a failure with the library's code and text.
      postAuthState(std::move(block), kPlatform, ZRSocialEventStateCancelled);
    } else {
      postAuthState(std::move(block), kPlatform, ZRSocialEventStateFailed, nullptr,
                    base::Error{kAuthErrorDomain, auth->errCode, auth->errStr});
    }
    return;
  }
  if (const auto* sent = std::get_if<WeChatSDK::SendMessageResponse>(&response)) {
    ZRShareHandler block = std::exchange(shareEventHandler_, nullptr);
    if (sent->errCode == WeChatSDK::kErrCodeSuccess) {
      postShareState(std::move(block), kPlatform, shareScene_, ZRSocialEventStateSucceeded);
    } else if (sent->errCode == WeChatSDK::kErrCodeUserCancel) {
      postShareState(std::move(block), kPlatform, shareScene_, ZRSocialEventStateCancelled);
    } else {
      // This domain marks failures answered by WeChat; those found before an answer use
      // kLocalShareErrorDomain, so the domain tells the two apart.
      postShareState(std::move(block), kPlatform, shareScene_, ZRSocialEventStateFailed,
                     base::Error{kShareErrorDomain, sent->errCode, sent->errStr});
    }
  }
  // Any other answer (the app opened from a shared message) is not ours.
}

// Ends a share that gets no answer from WeChat. Taking the block out here means that a later
// response cannot report the same share twice.
void ZRWeChatHandler::failShare(base::Error error) {
  postShareState(std::exchange(shareEventHandler_, nullptr), kPlatform, shareScene_, ZRSocialEventStateFailed,
                 std::move(error));
}

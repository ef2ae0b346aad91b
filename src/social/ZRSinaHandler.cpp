/*
 * Carries authorisation, profile and share calls to Weibo and turns the answers into the states
 * the blocks hear. Registration stores the key and redirect address that later requests carry, so
 * it has to come first. An authorisation or share parks its block in a member, reports the start
 * and sends the request; the answer comes back through a URL the application is opened with, and
 * the library then calls didReceiveResponse, which takes the block out and posts the outcome.
 * Profile requests go to the web API instead and keep their block in the request itself.
 */
#include "social/ZRSinaHandler.h"

#include <nlohmann/json.hpp>

#include "social/ApiHosts.h"
#include "social/UIImageZoom.h"
#include "social/ZRSoicalRequestHandler.h"
#include "social/ZRUserInfoItem.h"
#include "social/detail/HandlerReports.h"
#include "social/detail/JsonValues.h"

namespace {

using platform::social::WeiboSDK;
using social::detail::postAuthState;
using social::detail::postShareState;
using social::detail::shareFormatError;

constexpr uint64_t kPlatform = ZRSocialPlatformWeibo;
constexpr uint64_t kScene = ZRShareSceneWeibo;

}  // namespace

const char* const ZRSinaHandler::kShareConditions =
    "请检查分享格式是否满足如下条件(如果有内容的话):\n1、文本分享\n(1)文本长度不能超过140个汉字\n2、多媒体分享\n(1)"
    "标题长"
    "度不能超过1K(2)描述内容长度不能超过1K(3)缩略图数据大小不能超过32K(4)图片真实数据内容大小不能超过10M(5)网页的url地"
    "址长度不能超过225";

social::HandlerClass ZRSinaHandler::handlerClass() {
  return {kClassName, [] { return std::make_shared<ZRSinaHandler>(); }, &ZRSinaHandler::isInstalled};
}

bool ZRSinaHandler::isInstalled() { return WeiboSDK::shared()->isAppInstalled(); }

std::string ZRSinaHandler::userShowURL() { return social::apiHosts().weibo + kUserShowPath; }

ZRSinaHandler::UserInfoResult ZRSinaHandler::userInfoResultWithReply(const base::json& reply,
                                                                     const std::optional<base::Error>& error) {
  if (error) return {nullptr, error};
  // A reply without this code, or with 0, passes as a profile; {"error_code": 7, "error": "x"}
  // gives no item and an error with code 7 and message "x".
  if (std::optional<int64_t> code = social::detail::integerValue(reply, "error_code"); code && *code != 0) {
    return {nullptr, base::Error{kUserInfoErrorDomain, static_cast<long>(*code),
                                 social::detail::text(reply, "error").value_or("")}};
  }
  return {ZRUserInfoItem::initWithPlatFormRawObject(kPlatform, reply), std::nullopt};
}

std::string ZRSinaHandler::imageTextOfWebPage(ZRSocialShareWebPageProtocol& content) {
  std::string text = content.zrShareWebPageText().value_or("");
  // With the text "A", title "B", an empty description and the address "C" the result is "ABC"; an
  // empty part adds nothing, so it needs no test.
  for (const std::string& part : {content.zrShareWebPageWithTitle(), content.zrShareWebPageWithDescription(),
                                  content.zrShareWebPageWithWebpageUrl()}) {
    text += part;
  }
  return text;
}

bool ZRSinaHandler::registerWithAppKeyAppSecretRedirectURLAppDescription(const std::string& appKey,
                                                                         const std::string& /*appSecret*/,
                                                                         const std::string& redirectURL,
                                                                         const std::string& /*appDescription*/) {
  // Kept because the profile request sends the key as "source" and authorizeRequest puts the
  // redirect address into both kinds of library request. The secret and the description are not
  // used.
  appkey_ = appKey;
  redirectURI_ = redirectURL;
  WeiboSDK::shared()->registerApp(appKey);
  return true;
}

std::optional<bool> ZRSinaHandler::applicationHandleOpenURLSourceApplicationAnnotation(
    platform::ui::Application& /*application*/, const std::string& url, const std::string& /*sourceApplication*/,
    const base::json& /*annotation*/) {
  // Passing this object as the delegate is what routes the library's answer to didReceiveResponse.
  return WeiboSDK::shared()->handleOpenURL(url, *this);
}

WeiboSDK::AuthorizeRequest ZRSinaHandler::authorizeRequest() const {
  return WeiboSDK::AuthorizeRequest{redirectURI_, kScope, false};
}

std::optional<bool> ZRSinaHandler::authWithModeControllerHandler(uint64_t mode, ViewController* /*controller*/,
                                                                 ZRAuthHandler handler) {
  authMode_ = mode;
  // Stored before the request is sent, so that the response finds it. An empty block is accepted
  // here, unlike in the share call, and the request still goes out.
  authEventHandler_ = std::move(handler);
  if (authEventHandler_) authEventHandler_(kPlatform, ZRSocialEventStateStarted, nullptr, std::nullopt);
  return WeiboSDK::shared()->sendRequest(authorizeRequest());
}

void ZRSinaHandler::didReceiveRequest(const WeiboSDK::AppRequest& /*request*/) {}

void ZRSinaHandler::didReceiveResponse(const WeiboSDK::Response& response) {
  if (const auto* auth = std::get_if<WeiboSDK::AuthorizeResponse>(&response)) {
    // Emptying the member before posting keeps a second response from finding the same block, and
    // lets the block start a new authorisation whose own block is not then wiped.
    ZRAuthHandler block = std::exchange(authEventHandler_, nullptr);
    if (auth->statusCode == WeiboSDK::kStatusSuccess) {
      auto item = std::make_shared<ZRAuthItem>(social::detail::text(auth->userInfo, "access_token").value_or(""),
                                               social::detail::text(auth->userInfo, "uid").value_or(""),
                                               std::make_shared<WeiboSDK::AuthorizeResponse>(*auth));
      postAuthState(std::move(block), kPlatform, ZRSocialEventStateSucceeded, std::move(item));
    } else if (auth->statusCode == WeiboSDK::kStatusUserCancel) {
      postAuthState(std::move(block), kPlatform, ZRSocialEventStateCancelled);
    } else {
      // Codes past the listed ones fail as well: a request never ends silently.
      postAuthState(std::move(block), kPlatform, ZRSocialEventStateFailed, nullptr,
                    base::Error{kAuthErrorDomain, auth->statusCode, "授权失败"});
    }
    return;
  }
  // Whatever is not an authorisation answer is taken as the answer to a share; std::get would
  // throw if the variant held some third type.
  const auto& sent = std::get<WeiboSDK::SendMessageResponse>(response);
  ZRShareHandler block = std::exchange(shareEventHandler_, nullptr);
  if (sent.statusCode == WeiboSDK::kStatusSuccess) {
    postShareState(std::move(block), kPlatform, kScene, ZRSocialEventStateSucceeded);
  } else if (sent.statusCode == WeiboSDK::kStatusUserCancel) {
    postShareState(std::move(block), kPlatform, kScene, ZRSocialEventStateCancelled);
  } else {
    postShareState(std::move(block), kPlatform, kScene, ZRSocialEventStateFailed,
                   base::Error{kShareErrorDomain, sent.statusCode, "分享失败"});
  }
}

std::optional<bool> ZRSinaHandler::getUserInfoWithAuthItemHandler(const std::shared_ptr<ZRAuthItem>& item,
                                                                  ZRUserInfoHandler handler) {
  if (!item || !handler) return false;
  const base::json params = {{"source", appkey_}, {"access_token", item->thirdToken}, {"uid", item->thirdId}};
  ZRSoicalRequestHandler::sendAsynWithURLParamsCompleteHandle(
      userShowURL(), params,
      [handler = std::move(handler)](const base::json& reply, const std::optional<base::Error>& error) {
        UserInfoResult result = userInfoResultWithReply(reply, error);
        handler(result.item, result.error);
      });
  return true;
}

std::optional<bool> ZRSinaHandler::shareWithControllerShareSceneContentTypeProtocolHandler(
    ViewController* /*controller*/, uint64_t /*scene*/, uint64_t contentType,
    const std::shared_ptr<ZRSocialShareContentProtocol>& content, ZRShareHandler handler) {
  if (!handler) return false;
  // Stored before shareByKind runs, because a refused send calls failShare, which takes the block
  // from this member.
  shareEventHandler_ = std::move(handler);
  shareEventHandler_(kPlatform, kScene, ZRSocialEventStateStarted, std::nullopt);
  // An answer of false is returned without another report, since sendWithMessage has already
  // failed the share by then; only the lack of an answer becomes a format error.
  if (std::optional<bool> answer = social::detail::shareByKind(*this, contentType, content)) return *answer;
  failShare(shareFormatError(kFormatErrorDomain, social::detail::kShareFormatErrorChinese, content, contentType));
  return false;
}

bool ZRSinaHandler::shareTextWithProtocol(ZRSocialShareTextProtocol& content) {
  WeiboSDK::Message message;
  message.text = content.zrShareText();
  return sendWithMessage(message);
}

bool ZRSinaHandler::shareImageWithProtocol(ZRSocialShareImageProtocol& content) {
  WeiboSDK::Message message;
  message.text = content.zrShareImageText().value_or("");
  // The limit is 5 * 1024 * 1024 = 5242880 bytes. When the zoom step gives no data, the message is
  // still sent, with empty image bytes.
  message.imageObject =
      WeiboSDK::ImageObject{UIImageZoom::imageDataMaxBytesType(content.zrShareImageWithImageData(), kImageMaxBytes, 1)
                                .value_or(base::Bytes())};
  return sendWithMessage(message);
}

bool ZRSinaHandler::shareWebPageWithProtocol(ZRSocialShareWebPageProtocol& content) {
  WeiboSDK::Message message;
  // No answer counts as no, so a page object without this operation is shared as a link with a
  // thumbnail.
  if (content.zrShareWebPageByImageWithScence(kScene).value_or(false)) {
    message.imageObject = WeiboSDK::ImageObject{
        UIImageZoom::imageDataMaxBytesType(content.zrShareWebPageWithImageData(), kImageMaxBytes, 1)
            .value_or(base::Bytes())};
    message.text = imageTextOfWebPage(content);
    return sendWithMessage(message);
  }
  WeiboSDK::WebPageObject page;
  page.objectID = content.zrShareWebPageWithObjectID();
  page.title = content.zrShareWebPageWithTitle();
  page.description = content.zrShareWebPageWithDescription();
  // The thumbnail has its own, much smaller limit of 32 * 1024 = 32768 bytes, matching the 32K
  // named in kShareConditions.
  page.thumbnailData = UIImageZoom::imageDataMaxBytesType(content.zrShareWebPageWithImageData(), kThumbnailMaxBytes, 0)
                           .value_or(base::Bytes());
  page.webpageUrl = content.zrShareWebPageWithWebpageUrl();
  message.mediaObject = std::move(page);
  message.text = content.zrShareWebPageText().value_or("");
  return sendWithMessage(message);
}

bool ZRSinaHandler::sendWithMessage(const WeiboSDK::Message& message) {
  const bool sent = WeiboSDK::shared()->sendRequest(WeiboSDK::SendMessageRequest{message, authorizeRequest(), ""});
  // The -1 here is an error code in the local domain and arrives with the failed state; it is not
  // the library's status for a cancelled share.
  if (!sent) failShare(base::Error{kLocalShareErrorDomain, -1, kShareConditions});
  return sent;
}

void ZRSinaHandler::failShare(base::Error error) {
  postShareState(std::exchange(shareEventHandler_, nullptr), kPlatform, kScene, ZRSocialEventStateFailed,
                 std::move(error));
}

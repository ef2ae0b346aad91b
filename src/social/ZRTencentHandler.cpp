/*
 * Connects the social hub to the QQ SDK for login, profile and sharing. Registration makes the
 * OAuth object that login and profile requests need; sharing goes through the shared SDK object
 * instead. Each operation stores its block in a slot of its own, starts the SDK call and returns
 * whether it started, and an SDK callback later takes the block out and reports the outcome. Share
 * methods turn content into an SDK object and meet in sendApiObject, which picks QQ or QZone by
 * the stored scene and reports a refused send at once.
 */
#include "social/ZRTencentHandler.h"

#include <vector>

#include "platform/Console.h"
#include "social/ApiHosts.h"
#include "social/UIImageZoom.h"
#include "social/ZRUserInfoItem.h"
#include "social/detail/HandlerReports.h"
#include "social/detail/JsonValues.h"

namespace {

using platform::social::QQSDK;
using social::detail::postAuthState;
using social::detail::postShareState;
using social::detail::shareFormatError;

constexpr uint64_t kTencentPlatform = ZRSocialPlatformQQ;
// Compared with the integer read from a share response in onResponse; it is not one of the send
// codes that errorForSendResult maps.
constexpr int kResultCancelled = -4;

// The message for kSendParamsError. That code does not say which limit was broken, so the text
// lists them all.
constexpr const char* kParamsConditions =
    "请检查分享格式是否满足如下条件(如果有内容的话):\n1、文本分享\n(1)文本长度不能超过1536个字符\n2、多媒体分享\n(1)"
    "标题长度不能超过128个字符(2)描述内容长度不能超过512个字符(3)缩略图数据大小不能超过1M(4)图片真实数据内容大小不能超"
    "过5M(5)网页的url地址长度不能超过512个字符";

}  // namespace

// The whole list is requested at each login. The size is part of the type: removing a name without
// lowering the 13 leaves a null entry, from which authWithModeControllerHandler cannot build a
// std::string.
const std::array<const char*, 13> ZRTencentHandler::kPermissions = {
    "add_topic",           "add_one_blog", "add_album",      "upload_pic",   "list_album",        "add_share",
    "check_page_fans",     "get_info",     "get_other_info", "get_vip_info", "get_vip_rich_info", "get_user_info",
    "get_simple_userinfo",
};

// The factory must use make_shared: the handler passes weak_from_this() to the SDK as its
// delegate, and that pointer is empty for an object no shared_ptr owns.
social::HandlerClass ZRTencentHandler::handlerClass() {
  return {kClassName, [] { return std::make_shared<ZRTencentHandler>(); }, &ZRTencentHandler::isInstalled};
}

bool ZRTencentHandler::isInstalled() { return QQSDK::shared()->isAppInstalled(); }

// Built anew at each call. didGetApiResponse compares the reply's address with it, so the host
// must not change while a profile request is under way.
std::string ZRTencentHandler::userInfoURL() { return social::apiHosts().qq + kUserInfoPath; }

// Only kSendSuccess gives no error, which sendApiObject relies on to decide whether to report a
// failure. QZone's two refusals have their own domain; an unlisted code such as 42 keeps its
// number in the share domain.
std::optional<base::Error> ZRTencentHandler::errorForSendResult(int code) {
  switch (code) {
    case QQSDK::kSendSuccess:
      return std::nullopt;
    case QQSDK::kSendUninstalled:
      return base::Error{kShareErrorDomain, 1, "QQ客户端未安装"};
    case QQSDK::kSendApiNotSupported:
    case 8:
      return base::Error{kShareErrorDomain, 2, "QQ不支持的API"};
    case 3:
      return base::Error{kShareErrorDomain, 3, "分享类型不合法"};
    case QQSDK::kSendContentNull:
      return base::Error{kShareErrorDomain, 4, "分享内容为NULL"};
    case QQSDK::kSendContentInvalid:
      return base::Error{kShareErrorDomain, 5, "分享内容不合法"};
    case QQSDK::kSendAppNotRegistered:
      return base::Error{kShareErrorDomain, 6, "应用未注册"};
    case QQSDK::kSendQZoneNotSupportText:
      return base::Error{kQZoneShareErrorDomain, 10000, "qzone分享不支持text类型分享"};
    case QQSDK::kSendQZoneNotSupportImage:
      return base::Error{kQZoneShareErrorDomain, 10001, "qzone分享不支持image类型分享"};
    case QQSDK::kSendParamsError:
      return base::Error{kShareErrorDomain, -1, kParamsConditions};
    default:
      // An unlisted code is a send that did not happen: a failure, never silence.
      return base::Error{kShareErrorDomain, code, "QQ分享失败"};
  }
}

// A nonzero retCode becomes an error with the SDK's own code and text, and no item; the JSON is
// read only when retCode is 0.
ZRTencentHandler::UserInfoResult ZRTencentHandler::userInfoResultWithResponse(const QQSDK::ApiResponse& response) {
  if (response.retCode != 0) {
    return {nullptr, base::Error{kUserInfoErrorDomain, static_cast<long>(response.retCode), response.errorMsg}};
  }
  return {ZRUserInfoItem::initWithPlatFormRawObject(kTencentPlatform, response.jsonResponse), std::nullopt};
}

bool ZRTencentHandler::registerWithAppKeyAppSecretRedirectURLAppDescription(const std::string& appKey,
                                                                            const std::string& /*appSecret*/,
                                                                            const std::string& /*redirectURL*/,
                                                                            const std::string& /*appDescription*/) {
  // The handler owns the OAuth object, so the delegate is handed over weakly to avoid an ownership
  // cycle. Registering again replaces the object, and auth items from the earlier one then fail
  // the identity check in getUserInfoWithAuthItemHandler.
  tencentOAuth_ = QQSDK::shared()->makeOAuth(appKey, std::weak_ptr<QQSDK::LoginDelegate>(weak_from_this()));
  return true;
}

std::optional<bool> ZRTencentHandler::applicationHandleOpenURLSourceApplicationAnnotation(
    platform::ui::Application& /*application*/, const std::string& url, const std::string& /*sourceApplication*/,
    const base::json& /*annotation*/) {
  std::shared_ptr<QQSDK> sdk = QQSDK::shared();
  // Login addresses are tried first. Any other address goes to the SDK's message handling with
  // this object as the receiver, and its answer tells whether the address was taken.
  if (sdk->oauthCanHandleOpenURL(url)) return sdk->oauthHandleOpenURL(url);
  return sdk->handleOpenURL(url, *this);
}

std::optional<bool> ZRTencentHandler::authWithModeControllerHandler(uint64_t mode, ViewController* /*controller*/,
                                                                    ZRAuthHandler handler) {
  authMode_ = mode;
  // There is one slot for the login block, so a further login replaces the block of the one
  // before. The slot is filled before authorize() so that the login callbacks find it.
  authEventHandler_ = std::move(handler);
  // Started is reported inside this call, before the check for a registration; the final state
  // goes through finishAuth.
  if (authEventHandler_) authEventHandler_(kTencentPlatform, ZRSocialEventStateStarted, nullptr, std::nullopt);
  if (!tencentOAuth_) return false;
  std::shared_ptr<QQSDK> sdk = QQSDK::shared();
  // The app is used only when it is installed and supports single sign-on; an installed app
  // without that support still means the browser.
  const bool inBrowser = !sdk->isAppInstalled() || !sdk->supportsSingleSignOn();
  return tencentOAuth_->authorize(std::vector<std::string>(kPermissions.begin(), kPermissions.end()), inBrowser);
}

void ZRTencentHandler::finishAuth(uint64_t state, std::shared_ptr<ZRAuthItem> item, std::optional<base::Error> error) {
  // The exchange empties the slot as the block is handed on, so one login's block is not used for
  // a second final state.
  postAuthState(std::exchange(authEventHandler_, nullptr), kTencentPlatform, state, std::move(item), std::move(error));
}

void ZRTencentHandler::didLogin() {
  // The item carries the OAuth object itself, not only its token. getUserInfoWithAuthItemHandler
  // compares that pointer to recognise its own logins.
  auto item = std::make_shared<ZRAuthItem>(tencentOAuth_->accessToken(), tencentOAuth_->openId(), tencentOAuth_);
  finishAuth(ZRSocialEventStateSucceeded, std::move(item), std::nullopt);
}

void ZRTencentHandler::didNotLogin(bool cancelled) {
  // Cancelling is a state of its own and carries no error.
  if (cancelled) {
    finishAuth(ZRSocialEventStateCancelled, nullptr, std::nullopt);
  } else {
    finishAuth(ZRSocialEventStateFailed, nullptr, base::Error{kLoginErrorDomain, -1, "登录失败"});
  }
}

// Shares domain and code -1 with a failed login, so only the message tells the two apart.
void ZRTencentHandler::didNotNetWork() {
  finishAuth(ZRSocialEventStateFailed, nullptr, base::Error{kLoginErrorDomain, -1, "网络出错了"});
}

std::optional<bool> ZRTencentHandler::getUserInfoWithAuthItemHandler(const std::shared_ptr<ZRAuthItem>& item,
                                                                     ZRUserInfoHandler handler) {
  if (!handler) return false;
  // The item's raw object must be this handler's OAuth object: its token,
  // application id and open id go into the request.
  if (!item || !tencentOAuth_ || item->rawObject.get() != tencentOAuth_.get()) {
    platform::Console::write("ZRTencentHandler: the auth item is not of this handler's QQ authorisation");
    return false;
  }
  // Stored before the request is sent, because didGetApiResponse drops a reply that finds no
  // block.
  userInfoEventHandler_ = std::move(handler);
  QQSDK::ApiRequest request;
  request.url = userInfoURL();
  request.params = {{"access_token", tencentOAuth_->accessToken()},
                    {"oauth_consumer_key", tencentOAuth_->appId()},
                    {"openid", tencentOAuth_->openId()}};
  return tencentOAuth_->sendApiRequest(request, std::weak_ptr<QQSDK::ApiDelegate>(weak_from_this()));
}

void ZRTencentHandler::didGetApiResponse(const std::string& requestUrl, const QQSDK::ApiResponse& response) {
  // Replies to other addresses are ignored, as is a further reply once the block has been taken.
  if (requestUrl != userInfoURL() || !userInfoEventHandler_) return;
  // The slot is emptied before the block runs, so the block may start another profile request
  // without its new block being lost.
  ZRUserInfoHandler block = std::exchange(userInfoEventHandler_, nullptr);
  UserInfoResult result = userInfoResultWithResponse(response);
  block(result.item, result.error);
}

std::optional<bool> ZRTencentHandler::shareWithControllerShareSceneContentTypeProtocolHandler(
    ViewController* /*controller*/, uint64_t scene, uint64_t contentType,
    const std::shared_ptr<ZRSocialShareContentProtocol>& content, ZRShareHandler handler) {
  // The scene is kept because later steps need it: the image form, the choice of QQ or QZone, and
  // the state reported when the response arrives.
  shareScene_ = scene;
  shareEventHandler_ = std::move(handler);
  if (shareEventHandler_) shareEventHandler_(kTencentPlatform, scene, ZRSocialEventStateStarted, std::nullopt);
  // Any answer, even false, is final. Only an empty one becomes the format error, so a send that
  // sendApiObject already reported as failed is not reported twice.
  if (std::optional<bool> answer = social::detail::shareByKind(*this, contentType, content)) return *answer;
  failShare(shareFormatError(kLocalShareErrorDomain, social::detail::kShareFormatError, content, contentType));
  return false;
}

bool ZRTencentHandler::shareTextWithProtocol(ZRSocialShareTextProtocol& content) {
  return sendApiObject(QQSDK::TextObject{content.zrShareText()});
}

bool ZRTencentHandler::shareImageWithProtocol(ZRSocialShareImageProtocol& content) {
  std::optional<base::Bytes> image = content.zrShareImageWithImageData();
  std::optional<base::Bytes> previewSource = content.zrShareImageWithThumbnailData();
  // Without a thumbnail the preview is made from the full image.
  if (!previewSource) previewSource = image;
  // Image and preview are each fitted to their own byte limit. If no data results, empty bytes go
  // into the object and the SDK's send code decides.
  base::Bytes imageData = UIImageZoom::imageDataMaxBytesType(image, kImageMaxBytes, 1).value_or(base::Bytes());
  base::Bytes preview = UIImageZoom::imageDataMaxBytesType(previewSource, kPreviewMaxBytes, 0).value_or(base::Bytes());
  // QZone refuses plain images (see kSendQZoneNotSupportImage), so the picture goes there as a
  // news object with the page address and the preview; the full image data is not sent.
  if (shareScene_ == ZRShareSceneQZone) {
    return sendApiObject(QQSDK::NewsObject{content.zrShareImageWithWebpageUrl(), content.zrShareImageWithTitle(),
                                           content.zrShareImageWithDescription(), std::move(preview),
                                           QQSDK::kTargetTypeNews});
  }
  return sendApiObject(QQSDK::ImageObject{std::move(imageData), std::move(preview), content.zrShareImageWithTitle(),
                                          content.zrShareImageWithDescription()});
}

bool ZRTencentHandler::shareWebPageWithProtocol(ZRSocialShareWebPageProtocol& content) {
  base::Bytes preview = UIImageZoom::imageDataMaxBytesType(content.zrShareWebPageWithImageData(), kPreviewMaxBytes, 0)
                            .value_or(base::Bytes());
  return sendApiObject(QQSDK::NewsObject{content.zrShareWebPageWithWebpageUrl(), content.zrShareWebPageWithTitle(),
                                         content.zrShareWebPageWithDescription(), std::move(preview),
                                         QQSDK::kTargetTypeNews});
}

bool ZRTencentHandler::sendApiObject(const QQSDK::ApiObject& object) {
  std::shared_ptr<QQSDK> sdk = QQSDK::shared();
  const QQSDK::SendMessageRequest request{object};
  // Only the QQ friend scene goes to QQ; every other scene goes to QZone.
  const int code = shareScene_ == ZRShareSceneQQFriend ? sdk->sendToQQ(request) : sdk->sendToQZone(request);
  // A refused send is reported here, since no response will follow. With kSendUninstalled, for
  // instance, the block gets Failed with code 1 and the method returns false. After kSendSuccess
  // the block stays stored, and onResponse reports the outcome.
  if (std::optional<base::Error> error = errorForSendResult(code)) failShare(std::move(*error));
  return code == QQSDK::kSendSuccess;
}

void ZRTencentHandler::onRequest(const QQSDK::AppRequest& /*request*/) {}

void ZRTencentHandler::onResponse(const QQSDK::SendMessageResponse& response) {
  ZRShareHandler block = std::exchange(shareEventHandler_, nullptr);
  // A result that holds no integer is no success.
  const std::optional<int64_t> result = social::detail::integerValue(base::json(response.result));
  // An empty optional equals neither 0 nor -4, so a result without an integer falls through to the
  // failure branch and is reported with code -1.
  if (result == 0) {
    postShareState(std::move(block), kTencentPlatform, shareScene_, ZRSocialEventStateSucceeded);
  } else if (result == kResultCancelled) {
    postShareState(std::move(block), kTencentPlatform, shareScene_, ZRSocialEventStateCancelled);
  } else {
    postShareState(std::move(block), kTencentPlatform, shareScene_, ZRSocialEventStateFailed,
                   base::Error{kShareErrorDomain, static_cast<long>(result.value_or(-1)), response.errorDescription});
  }
}

void ZRTencentHandler::failShare(base::Error error) {
  // Takes the block out of its slot, so a response arriving later cannot report this share again.
  postShareState(std::exchange(shareEventHandler_, nullptr), kTencentPlatform, shareScene_, ZRSocialEventStateFailed,
                 std::move(error));
}

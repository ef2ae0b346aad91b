/*
 * Checks and records the requests made of WeChat, and turns an opened URL into a typed answer for
 * the delegate. Each send method works out whether the request is handed over, records it either
 * way and returns that result. registerApp has to come first: handsOver and handleOpenURL test its
 * flag, and the URL scheme is built from its id. urlForResponse writes the URLs that handleOpenURL
 * reads, so the host and field names in the two must stay alike.
 */
#include "platform/social/WeChatSDK.h"

#include "base/SharedInstance.h"
#include "platform/social/detail/ResponseUrl.h"
#include "platform/ui/ViewController.h"

namespace platform::social {

namespace {

// The bounds count bytes and are inclusive. 10 * 1024 - 1 is 10,239, which at three UTF-8 bytes a
// character holds 3,413 Chinese characters.
constexpr size_t kMaxTextBytes = 10 * 1024 - 1;
constexpr size_t kMaxTitleBytes = 512;
constexpr size_t kMaxDescriptionBytes = 1024;
constexpr size_t kMaxThumbBytes = 32 * 1024;
constexpr size_t kMaxImageBytes = 10 * 1024 * 1024;
constexpr size_t kMaxUrlBytes = 10 * 1024;

// Answer URL hosts.
constexpr const char* kAuthHost = "oauth";
constexpr const char* kMessageHost = "sendmessage";
constexpr const char* kLaunchHost = "launch";

bool withinLimits(const WeChatSDK::SendMessageRequest& request) {
  // bText alone decides: a text-only request is judged by its text, and a message it may also
  // carry is not looked at.
  if (request.bText) return !request.text.empty() && request.text.size() <= kMaxTextBytes;
  if (!request.message) return false;
  const WeChatSDK::MediaMessage& message = *request.message;
  if (message.title.size() > kMaxTitleBytes || message.description.size() > kMaxDescriptionBytes ||
      message.thumbData.size() > kMaxThumbBytes) {
    return false;
  }
  if (const auto* image = std::get_if<WeChatSDK::ImageObject>(&message.mediaObject)) {
    return !image->imageData.empty() && image->imageData.size() <= kMaxImageBytes;
  }
  // mediaObject has two alternatives, so what is not an image is a page here; with a third one
  // std::get would throw std::bad_variant_access.
  const auto& page = std::get<WeChatSDK::WebPageObject>(message.mediaObject);
  return !page.webpageUrl.empty() && page.webpageUrl.size() <= kMaxUrlBytes;
}

// Lists what was asked without judging it, so the text is recorded for a media message too, and
// the message for a text-only request.
SdkCall messageCall(const WeChatSDK::SendMessageRequest& request) {
  SdkCall call{"sendMessage"};
  if (request.message) {
    const WeChatSDK::MediaMessage& message = *request.message;
    call.add("message.title", message.title).add("message.description", message.description);
    call.addBytes("message.thumbData", message.thumbData);
    if (const auto* image = std::get_if<WeChatSDK::ImageObject>(&message.mediaObject)) {
      call.addBytes("message.imageData", image->imageData);
    } else {
      call.add("message.webpageUrl", std::get<WeChatSDK::WebPageObject>(message.mediaObject).webpageUrl);
    }
  } else {
    call.add("message", "(null)");
  }
  return call.add("text", request.text).addFlag("bText", request.bText).addNumber("scene", request.scene);
}

}  // namespace

std::shared_ptr<WeChatSDK> WeChatSDK::shared() {
  static auto* slot = new base::SharedInstance<WeChatSDK>();
  return slot->get();
}

bool WeChatSDK::registerApp(const std::string& appId, const std::string& description) {
  recorder_.record(SdkCall{"register"}.add("appId", appId).add("description", description));
  registered_ = true;
  // A later registration with another id changes the scheme, and URLs carrying the earlier one are
  // then no longer recognised.
  appId_ = appId;
  return true;
}

bool WeChatSDK::handsOver(bool needsApp) const {
  return registered_ && recorder_.accepts() && (!needsApp || recorder_.isInstalled());
}

bool WeChatSDK::sendAuthRequest(const AuthRequest& request, platform::ui::ViewController* viewController) {
  const bool handed = handsOver(true);
  recorder_.record(SdkCall{"auth"}
                       .add("scope", request.scope)
                       .add("state", request.state)
                       .add("viewController", viewController ? viewController->className() : "(null)"),
                   handed);
  return handed;
}

bool WeChatSDK::sendRequest(const SendMessageRequest& request) {
  const bool handed = handsOver(true) && withinLimits(request);
  recorder_.record(messageCall(request), handed);
  return handed;
}

bool WeChatSDK::sendRequest(const JumpToProfileRequest& request) {
  const bool handed = handsOver(true);
  recorder_.record(SdkCall{"jumpToProfile"}
                       .add("username", request.username)
                       .add("extMsg", request.extMsg)
                       .addNumber("profileType", static_cast<long long>(request.profileType)));
  return handed;
}

bool WeChatSDK::handleOpenURL(const std::string& url, Delegate& delegate) {
  if (!registered_) return false;
  std::optional<detail::ResponseUrl> parsed = detail::parseResponseUrl(url, urlScheme());
  if (!parsed) return false;
  const Fields& fields = parsed->fields;
  // A launch carries no errCode, so it has to be handled before that field is required.
  if (parsed->host == kLaunchHost) {
    delegate.onResponse(LaunchResponse{fieldValue(fields, "extInfo").value_or("")});
    return true;
  }
  std::optional<long long> errCode = detail::integerField(fields, "errCode");
  // The range is tested before the cast to int: 2147483648 fits a long long but is refused here
  // instead of changing value.
  if (!errCode || *errCode < INT32_MIN || *errCode > INT32_MAX) return false;
  const std::string errStr = fieldValue(fields, "errStr").value_or("");
  if (parsed->host == kAuthHost) {
    delegate.onResponse(AuthResponse{static_cast<int>(*errCode), errStr, fieldValue(fields, "code").value_or(""),
                                     fieldValue(fields, "state").value_or("")});
    return true;
  }
  if (parsed->host == kMessageHost) {
    delegate.onResponse(SendMessageResponse{static_cast<int>(*errCode), errStr});
    return true;
  }
  return false;
}

// A cancelled authorisation, errCode -2 with its other fields empty, becomes host oauth with the
// query errCode=-2&errStr=&code=&state=, and handleOpenURL reads the empty fields back as empty
// texts.
std::string WeChatSDK::urlForResponse(const Response& response) const {
  if (const auto* auth = std::get_if<AuthResponse>(&response)) {
    return detail::responseUrl(urlScheme(), kAuthHost,
                               {{"errCode", std::to_string(auth->errCode)},
                                {"errStr", auth->errStr},
                                {"code", auth->code},
                                {"state", auth->state}});
  }
  if (const auto* message = std::get_if<SendMessageResponse>(&response)) {
    return detail::responseUrl(urlScheme(), kMessageHost,
                               {{"errCode", std::to_string(message->errCode)}, {"errStr", message->errStr}});
  }
  // extInfo is written even when empty, because parseResponseUrl refuses a URL without a field.
  return detail::responseUrl(urlScheme(), kLaunchHost, {{"extInfo", std::get<LaunchResponse>(response).extInfo}});
}

}  // namespace platform::social

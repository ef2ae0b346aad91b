/*
 * Decides which requests are handed over to Weibo, records them with that decision, and reads and
 * writes the URLs of the answers. handleOpenURL sorts a URL by its host, then a response by its
 * kind field; for a response it takes the matching pending request from the recorder before it
 * calls the delegate. urlForResponse and urlForAppRequest write the same hosts and kinds, so both
 * directions share the constants below. registerApp must come first, as it supplies the key in the
 * URL scheme.
 */
#include "platform/social/WeiboSDK.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "base/SharedInstance.h"
#include "platform/social/detail/ResponseUrl.h"

namespace platform::social {

namespace {

constexpr size_t kMaxTextUnits = 280;
constexpr size_t kMaxTitleBytes = 1024;
constexpr size_t kMaxDescriptionBytes = 1024;
constexpr size_t kMaxThumbnailBytes = 32 * 1024;
constexpr size_t kMaxImageBytes = 10 * 1024 * 1024;
constexpr size_t kMaxUrlBytes = 225;

constexpr const char* kResponseHost = "response";
constexpr const char* kRequestHost = "request";
constexpr const char* kAuthKind = "auth";
constexpr const char* kMessageKind = "message";

// ASCII counts one, every other character two.
size_t textUnits(const std::string& text) {
  size_t units = 0;
  // Counts characters by their lead bytes: a UTF-8 continuation byte has the form 10xxxxxx and
  // adds nothing. The letter a followed by one Chinese character is four bytes and 1 + 2 = 3
  // units.
  for (unsigned char c : text) {
    if (c < 0x80) {
      units += 1;
    } else if ((c & 0xC0) != 0x80) {
      units += 2;
    }
  }
  return units;
}

bool withinLimits(const WeiboSDK::Message& message) {
  if (message.text.empty() && !message.imageObject && !message.mediaObject) return false;
  if (textUnits(message.text) > kMaxTextUnits) return false;
  if (message.imageObject &&
      (message.imageObject->imageData.empty() || message.imageObject->imageData.size() > kMaxImageBytes)) {
    return false;
  }
  // An image and a page may both be present, so an image within its limits does not end the check.
  if (const auto& page = message.mediaObject) {
    return page->title.size() <= kMaxTitleBytes && page->description.size() <= kMaxDescriptionBytes &&
           page->thumbnailData.size() <= kMaxThumbnailBytes && !page->webpageUrl.empty() &&
           page->webpageUrl.size() <= kMaxUrlBytes;
  }
  return true;
}

// Serves an authorisation sent by itself, with an empty prefix, and the one nested in a
// send-message request, where the prefix keeps its fields apart and the kind is dropped.
SdkCall authorizeCall(const char* kind, const WeiboSDK::AuthorizeRequest& request, const std::string& prefix) {
  SdkCall call{kind};
  call.add(prefix + "redirectURI", request.redirectURI).add(prefix + "scope", request.scope);
  return call.addFlag(prefix + "shouldOpenInstallPage", request.shouldOpenInstallPage);
}

}  // namespace

std::shared_ptr<WeiboSDK> WeiboSDK::shared() {
  static auto* slot = new base::SharedInstance<WeiboSDK>();
  return slot->get();
}

bool WeiboSDK::registerApp(const std::string& appKey) {
  recorder_.record(SdkCall{"register"}.add("appKey", appKey));
  registered_ = true;
  appKey_ = appKey;
  return true;
}

bool WeiboSDK::sendRequest(const AuthorizeRequest& request) {
  const bool handed = registered_ && recorder_.accepts();
  recorder_.record(authorizeCall("authorize", request, ""), handed);
  return handed;
}

bool WeiboSDK::sendRequest(const SendMessageRequest& request) {
  const bool handed = registered_ && recorder_.accepts() && recorder_.isInstalled() && withinLimits(request.message);
  SdkCall call{"sendMessage"};
  const Message& message = request.message;
  call.add("text", message.text);
  if (message.imageObject) call.addBytes("imageData", message.imageObject->imageData);
  if (const auto& page = message.mediaObject) {
    call.add("objectID", page->objectID).add("title", page->title).add("description", page->description);
    call.addBytes("thumbnailData", page->thumbnailData).add("webpageUrl", page->webpageUrl);
  }
  SdkCall auth = authorizeCall("", request.authRequest, "auth.");
  // Only the fields are copied, after those of the message and before accessToken, which keeps the
  // recorded order fixed.
  call.fields.insert(call.fields.end(), auth.fields.begin(), auth.fields.end());
  call.add("accessToken", request.accessToken);
  recorder_.record(call, handed);
  return handed;
}

bool WeiboSDK::handleOpenURL(const std::string& url, Delegate& delegate) {
  if (!registered_) return false;
  std::optional<detail::ResponseUrl> parsed = detail::parseResponseUrl(url, urlScheme());
  if (!parsed) return false;
  const std::string kind = fieldValue(parsed->fields, "kind").value_or("");
  // A request of the app's own needs no status code, so it is handled before one is required;
  // without a kind it is delivered with an empty one.
  if (parsed->host == kRequestHost) {
    delegate.didReceiveRequest(AppRequest{kind});
    return true;
  }
  std::optional<long long> status = detail::integerField(parsed->fields, "statusCode");
  if (parsed->host != kResponseHost || !status || *status < std::numeric_limits<int>::min() ||
      *status > std::numeric_limits<int>::max()) {
    return false;
  }
  const int statusCode = static_cast<int>(*status);
  if (kind == kAuthKind) {
    base::json userInfo = base::json::object();
    // Each field other than the two that route the answer becomes user info, as text; when a name
    // is repeated its last value stays.
    for (const auto& [name, value] : parsed->fields) {
      if (name != "kind" && name != "statusCode") userInfo[name] = value;
    }
    // Taken before the delegate is called, so that an authorisation the delegate sends from its
    // callback is not the one taken.
    recorder_.takePending("authorize");
    delegate.didReceiveResponse(AuthorizeResponse{statusCode, std::move(userInfo)});
    return true;
  }
  if (kind == kMessageKind) {
    recorder_.takePending("sendMessage");
    delegate.didReceiveResponse(SendMessageResponse{statusCode});
    return true;
  }
  return false;
}

std::string WeiboSDK::urlForResponse(const Response& response) const {
  if (const auto* message = std::get_if<SendMessageResponse>(&response)) {
    return detail::responseUrl(urlScheme(), kResponseHost,
                               {{"kind", kMessageKind}, {"statusCode", std::to_string(message->statusCode)}});
  }
  const auto& auth = std::get<AuthorizeResponse>(response);
  Fields fields{{"kind", kAuthKind}, {"statusCode", std::to_string(auth.statusCode)}};
  // A userInfo left at its default is JSON null, not an object; the URL then carries only kind and
  // statusCode.
  if (auth.userInfo.is_object()) {
    for (const auto& [name, value] : auth.userInfo.items()) {
      // A string goes as it is, since dump would put quotes around it; another value goes as
      // compact JSON text, so the number 7200 comes back from handleOpenURL as a string. The
      // replace handler keeps dump from throwing on invalid UTF-8.
      fields.emplace_back(name, value.is_string() ? value.get<std::string>()
                                                  : value.dump(-1, ' ', false, base::json::error_handler_t::replace));
    }
  }
  return detail::responseUrl(urlScheme(), kResponseHost, fields);
}

std::string WeiboSDK::urlForAppRequest(const AppRequest& request) const {
  return detail::responseUrl(urlScheme(), kRequestHost, {{"kind", request.kind}});
}

}  // namespace platform::social

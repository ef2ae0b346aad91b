/*
 * Judges, records and answers the calls for login, messages and API requests. Registration through
 * makeOAuth comes first: without it logins and messages are refused, unless a send result is
 * forced, and incoming URLs are not recognised. Logins and messages go out as pending records and
 * are answered by a URL whose host tells a login answer, a message answer and an incoming request
 * apart. API requests differ: they go through a real HTTP transport, and their reply is read into
 * an ApiResponse. The OAuth and its delegates are held weakly, so an answer for an object that is
 * gone is dropped.
 */
#include "platform/social/QQSDK.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <numeric>

#include "base/JsonParse.h"
#include "base/SharedInstance.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/net/CurlHttpTransport.h"
#include "platform/social/detail/ResponseUrl.h"

namespace platform::social {

namespace {

// The text limits count characters, not bytes, and the data limits count bytes: 1048576 for a
// preview and 5242880 for an image. judge accepts a value equal to its limit.
constexpr size_t kMaxTextCharacters = 1536;
constexpr size_t kMaxTitleCharacters = 128;
constexpr size_t kMaxDescriptionCharacters = 512;
constexpr size_t kMaxUrlCharacters = 512;
constexpr size_t kMaxPreviewBytes = 1024 * 1024;
constexpr size_t kMaxImageBytes = 5 * 1024 * 1024;

constexpr const char* kAuthHost = "auth";
constexpr const char* kResponseHost = "response";
constexpr const char* kRequestHost = "request";

// Counts UTF-8 code points by skipping continuation bytes, those of the form 10xxxxxx. "é" is the
// bytes C3 A9; A9 is skipped, so it counts as 1.
size_t characters(const std::string& text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Builds the record of a message for any of the three objects, including one that judge refuses.
// The last std::get relies on news being the sole alternative left.
SdkCall sendCall(const QQSDK::SendMessageRequest& request, bool toQZone) {
  SdkCall call{"sendMessage"};
  call.add("to", toQZone ? "QZone" : "QQ");
  if (const auto* text = std::get_if<QQSDK::TextObject>(&request.message)) {
    return call.add("object", "text").add("text", text->text);
  }
  if (const auto* image = std::get_if<QQSDK::ImageObject>(&request.message)) {
    call.add("object", "image").addBytes("data", image->data).addBytes("previewImageData", image->previewImageData);
    return call.add("title", image->title).add("description", image->description);
  }
  const auto& news = std::get<QQSDK::NewsObject>(request.message);
  call.add("object", "news").add("url", news.url).add("title", news.title).add("description", news.description);
  return call.addBytes("previewImageData", news.previewImageData).addNumber("targetType", news.targetType);
}

// The reply's "ret": an integer, or a text holding nothing but one.
std::optional<int64_t> returnCode(const base::json& reply) {
  auto it = reply.find("ret");
  if (it == reply.end()) return std::nullopt;
  if (it->is_number_integer()) return it->get<int64_t>();
  if (!it->is_string()) return std::nullopt;
  const std::string& text = it->get_ref<const std::string&>();
  int64_t value = 0;
  const char* end = text.data() + text.size();
  // The whole text must be consumed: "0" gives 0, while "12x", " 1" and "+5" give nothing. A value
  // too large for 64 bits comes back as an error.
  auto [at, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || at != end) return std::nullopt;
  return value;
}

}  // namespace

std::shared_ptr<QQSDK> QQSDK::shared() {
  static auto* slot = new base::SharedInstance<QQSDK>();
  return slot->get();
}

// Registers the whole library, not just the returned object; a later call replaces the stored
// application id.
std::shared_ptr<QQSDK::OAuth> QQSDK::makeOAuth(const std::string& appId, std::weak_ptr<LoginDelegate> delegate) {
  recorder_.record(SdkCall{"register"}.add("appId", appId));
  registered_ = true;
  appId_ = appId;
  return std::make_shared<OAuth>(appId, std::move(delegate));
}

// Answers whether the login was handed over; the outcome comes later through oauthHandleOpenURL or
// answerLoginWithoutNetwork.
bool QQSDK::OAuth::authorize(const std::vector<std::string>& permissions, bool inSafari) {
  std::shared_ptr<QQSDK> sdk = shared();
  const std::string joined = std::accumulate(
      permissions.begin(), permissions.end(), std::string(),
      [](const std::string& all, const std::string& one) { return all.empty() ? one : all + "," + one; });
  // The app need not be installed for a login in Safari, but registration and an accepting
  // recorder are needed either way.
  const bool handed = sdk->registered_ && sdk->recorder_.accepts() && (inSafari || sdk->recorder_.isInstalled());
  sdk->recorder_.record(SdkCall{"authorize"}.add("permissions", joined).addFlag("inSafari", inSafari), handed);
  // Held weakly, so the caller must keep this OAuth alive to receive its token. A refused login
  // leaves the one noted earlier in place.
  if (handed) sdk->authorizing_ = weak_from_this();
  return handed;
}

// Records the request before deciding, so a refused one shows in the record too. Answers NO
// without calling the delegate when refused; otherwise the delegate hears the outcome if it is
// still alive.
bool QQSDK::OAuth::sendApiRequest(const ApiRequest& request, std::weak_ptr<ApiDelegate> delegate) {
  std::shared_ptr<QQSDK> sdk = shared();
  SdkCall call{"apiRequest"};
  call.add("url", request.url).add("method", request.method);
  for (const auto& [name, value] : request.params) call.add(name, value);
  const bool handed = sdk->recorder_.accepts();
  sdk->recorder_.record(call);
  if (!handed) return false;
  net::HttpRequest http;
  http.method = request.method;
  http.url = request.url;
  // The first parameter follows "?" and the later ones "&", so a=1 and b=2 add "?a=1&b=2". The
  // address must therefore bring no query of its own. The parameters go into the URL whatever the
  // method is.
  char separator = '?';
  for (const auto& [name, value] : request.params) {
    http.url += separator + detail::percentEncoded(name) + "=" + detail::percentEncoded(value);
    separator = '&';
  }
  auto task = sdk->transport()->dataTask(
      std::move(http), [url = request.url, delegate = std::move(delegate)](const net::HttpResponse& response,
                                                                           const std::optional<base::Error>& error) {
        if (auto listener = delegate.lock()) listener->didGetApiResponse(url, apiResponseWithReply(response, error));
      });
  task->resume();
  return true;
}

// Reads a reply in stages and stops at the first that fails, leaving the reason in errorMsg and
// retCode untouched. The HTTP status decides nothing and appears just in the text for a body that
// is not JSON, so an error page holding valid JSON is judged by its "ret".
QQSDK::ApiResponse QQSDK::apiResponseWithReply(const net::HttpResponse& response,
                                               const std::optional<base::Error>& error) {
  ApiResponse read;
  if (error) {
    read.errorMsg = "the request failed: " + error->toString();
    return read;
  }
  std::string problem;
  base::json reply = base::parseJson(response.body, &problem);
  if (reply.is_discarded()) {
    read.errorMsg = "the reply (HTTP " + std::to_string(response.status) + ") is not JSON: " + problem;
    return read;
  }
  // Kept before the shape is checked, so a caller still sees JSON that is not an object or has no
  // usable "ret".
  read.jsonResponse = reply;
  if (!reply.is_object()) {
    read.errorMsg = "the reply is not a JSON object";
    return read;
  }
  std::optional<int64_t> ret = returnCode(reply);
  if (!ret) {
    read.errorMsg = "the reply has no integer \"ret\"";
    return read;
  }
  read.retCode = *ret;
  auto msg = reply.find("msg");
  // On a reply that was read in full, errorMsg carries the service's own message:
  // {"ret":"0","msg":"ok"} gives retCode 0 and errorMsg "ok".
  if (msg != reply.end() && msg->is_string()) read.errorMsg = msg->get<std::string>();
  return read;
}

std::shared_ptr<net::HttpTransport> QQSDK::transport() {
  // Built on the first request and kept for the later ones; a transport already in place is used
  // as it is.
  if (!transport_) {
    net::CurlHttpTransport::Settings settings;
    settings.label = "social.qq.api";
    transport_ = std::make_shared<net::CurlHttpTransport>(std::move(settings));
  }
  return transport_;
}

bool QQSDK::oauthCanHandleOpenURL(const std::string& url) const {
  if (!registered_) return false;
  std::optional<detail::ResponseUrl> parsed = detail::parseResponseUrl(url, urlScheme());
  // The presence of a result is enough, whatever its value; oauthHandleOpenURL treats an unknown
  // one as a failed login.
  return parsed && parsed->host == kAuthHost && fieldValue(parsed->fields, "result").has_value();
}

bool QQSDK::oauthHandleOpenURL(const std::string& url) {
  if (!oauthCanHandleOpenURL(url)) return false;
  // The check above has parsed the same URL successfully, which is what makes reading the optional
  // directly valid here.
  const Fields fields = detail::parseResponseUrl(url, urlScheme())->fields;
  recorder_.takePending("authorize");
  // Clears the waiting login before any delegate call, so a delegate may start a new login from
  // its callback.
  std::shared_ptr<OAuth> oauth = std::exchange(authorizing_, {}).lock();
  std::shared_ptr<LoginDelegate> delegate = oauth ? oauth->delegate_.lock() : nullptr;
  const std::string result = fieldValue(fields, "result").value_or("");
  if (result == "ok") {
    if (oauth) {
      oauth->accessToken_ = fieldValue(fields, "access_token").value_or("");
      oauth->openId_ = fieldValue(fields, "openid").value_or("");
      // Turns a lifetime in seconds into a point in time: at 1000 with expires_in 7200 the token
      // expires at 8200. Without a readable lifetime it expires at the current time.
      oauth->expirationDate_ = Clock::current().now().timeIntervalSince1970() +
                               static_cast<double>(detail::integerField(fields, "expires_in").value_or(0));
    }
    // Called after the three fields are set, so the delegate can read the token from its OAuth.
    if (delegate) delegate->didLogin();
  } else if (delegate) {
    // The flag tells a cancel by the user from any other failure.
    delegate->didNotLogin(result == "cancel");
  }
  return true;
}

// Takes message answers and incoming requests; a login answer has another host and gets NO here,
// so the application must offer the URL to oauthHandleOpenURL as well.
bool QQSDK::handleOpenURL(const std::string& url, MessageDelegate& delegate) {
  if (!registered_) return false;
  std::optional<detail::ResponseUrl> parsed = detail::parseResponseUrl(url, urlScheme());
  if (!parsed) return false;
  // An incoming request answers no message of ours, so the pending one is left alone. A missing
  // kind is passed on as an empty text.
  if (parsed->host == kRequestHost) {
    delegate.onRequest(AppRequest{fieldValue(parsed->fields, "kind").value_or("")});
    return true;
  }
  std::optional<std::string> result = fieldValue(parsed->fields, "result");
  if (parsed->host != kResponseHost || !result) return false;
  recorder_.takePending("sendMessage");
  delegate.onResponse(SendMessageResponse{*result, fieldValue(parsed->fields, "error_description").value_or("")});
  return true;
}

int QQSDK::sendToQQ(const SendMessageRequest& request) { return send(request, false); }

int QQSDK::sendToQZone(const SendMessageRequest& request) { return send(request, true); }

int QQSDK::send(const SendMessageRequest& request, bool toQZone) {
  // Judged before recording, because a message is recorded as pending just when its code is
  // kSendSuccess.
  const int code = judge(request, toQZone);
  recorder_.record(sendCall(request, toQZone), code == kSendSuccess);
  return code;
}

// Returns the first code that applies, so the order is part of the behaviour: the state of the
// library comes before the content, and an unsupported target before empty content.
int QQSDK::judge(const SendMessageRequest& request, bool toQZone) const {
  // A forced result outranks all checks, so a forced success passes even without registration.
  if (forcedSendResult_) return *forcedSendResult_;
  if (!registered_) return kSendAppNotRegistered;
  if (!recorder_.isInstalled()) return kSendUninstalled;
  if (!recorder_.accepts()) return kSendApiNotSupported;
  if (const auto* text = std::get_if<TextObject>(&request.message)) {
    // Checked before the text itself, so an empty text to QZone reports the unsupported kind, not
    // empty content.
    if (toQZone) return kSendQZoneNotSupportText;
    if (text->text.empty()) return kSendContentNull;
    // 1536 characters pass and 1537 give kSendParamsError.
    return characters(text->text) <= kMaxTextCharacters ? kSendSuccess : kSendParamsError;
  }
  // The limits images and news have in common; the image data and the news address are checked
  // separately below.
  auto fits = [](const std::string& title, const std::string& description, const base::Bytes& preview) {
    return characters(title) <= kMaxTitleCharacters && characters(description) <= kMaxDescriptionCharacters &&
           preview.size() <= kMaxPreviewBytes;
  };
  if (const auto* image = std::get_if<ImageObject>(&request.message)) {
    if (toQZone) return kSendQZoneNotSupportImage;
    if (image->data.empty()) return kSendContentNull;
    return fits(image->title, image->description, image->previewImageData) && image->data.size() <= kMaxImageBytes
               ? kSendSuccess
               : kSendParamsError;
  }
  const auto& news = std::get<NewsObject>(request.message);
  // An empty address has its own code, unlike an empty text or image, which gives
  // kSendContentNull.
  if (news.url.empty()) return kSendContentInvalid;
  return fits(news.title, news.description, news.previewImageData) && characters(news.url) <= kMaxUrlCharacters
             ? kSendSuccess
             : kSendParamsError;
}

// Writes the fields oauthHandleOpenURL reads back, with the lifetime in seconds as decimal text.
std::string QQSDK::urlForLogin(const LoginAnswer& answer) const {
  switch (answer.outcome) {
    case LoginAnswer::Outcome::loggedIn:
      return detail::responseUrl(urlScheme(), kAuthHost,
                                 {{"result", "ok"},
                                  {"access_token", answer.accessToken},
                                  {"openid", answer.openId},
                                  {"expires_in", std::to_string(answer.expiresIn)}});
    case LoginAnswer::Outcome::cancelled:
      return detail::responseUrl(urlScheme(), kAuthHost, {{"result", "cancel"}});
    case LoginAnswer::Outcome::failed:
      break;
  }
  // Carries no reason: the receiving side reports any result other than "ok" or "cancel" as a
  // plain failure.
  return detail::responseUrl(urlScheme(), kAuthHost, {{"result", "failed"}});
}

std::string QQSDK::urlForResponse(const SendMessageResponse& response) const {
  return detail::responseUrl(urlScheme(), kResponseHost,
                             {{"result", response.result}, {"error_description", response.errorDescription}});
}

std::string QQSDK::urlForAppRequest(const AppRequest& request) const {
  return detail::responseUrl(urlScheme(), kRequestHost, {{"kind", request.kind}});
}

// Ends the waiting login without a URL. Answers NO when no login is pending.
bool QQSDK::answerLoginWithoutNetwork() {
  if (!recorder_.takePending("authorize")) return false;
  std::weak_ptr<OAuth> oauth = std::exchange(authorizing_, {});
  // The OAuth is captured weakly and locked when the queue runs, so nothing is called if it or its
  // delegate has gone in between.
  mainQueue().async([oauth] {
    std::shared_ptr<OAuth> asked = oauth.lock();
    if (auto delegate = asked ? asked->delegate_.lock() : nullptr) delegate->didNotNetWork();
  });
  return true;
}

}  // namespace platform::social

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/Bytes.h"
#include "base/Error.h"
#include "base/Json.h"
#include "platform/social/SdkRecord.h"

namespace platform::net {
class HttpTransport;
struct HttpResponse;
}  // namespace platform::net

namespace platform::social {

// The QQ client library as the application uses it: an OAuth object that
// signs in and sends open-API requests, and the message interface that
// shares to a QQ friend or to QZone. No QQ app runs here: the stand-in
// records what it is asked (SdkRecorder), the QQ app's answers come back
// through the URL the application is opened with (urlForLogin,
// urlForResponse, urlForAppRequest), and open-API requests really go out
// through an HTTP transport to the address the caller names.
//
// Contract:
// - makeOAuth registers the application id; the URL scheme of the answers is
//   "tencent" followed by it. Before that no URL is recognised, an
//   authorisation cannot start and every send answers 6 (not registered).
// - authorize is handed over (YES) when the switch accepts and, unless it
//   runs in the browser, the app is installed; it then stays pending. Its
//   answer reaches the OAuth object that asked, whose login delegate hears
//   it; on success the object keeps the access token, the open id and the
//   expiry. answerLoginWithoutNetwork ends the pending authorisation with the
//   "no network" callback, posted to the main queue.
// - A send answers a result code at once, in this order: the code set with
//   setSendResult; 6 unregistered; 1 the app missing; 2 the switch refuses;
//   to QZone 10000 for a text and 10001 for an image object; 4 a text or an
//   image without content; 5 news without an address; -1 past the limits
//   (text 1,536 characters, title 128, description 512, address 512, preview
//   1 MB, image 5 MB); 0 handed over, and then pending.
// - handleOpenURL and oauthHandleOpenURL recognise only answer URLs of the
//   scheme (at most 8 KB of UTF-8, with a query) naming a known answer, and
//   deliver it before they answer YES.
// - sendApiRequest sends a GET (parameters percent-encoded into the query)
//   through the transport (by default libcurl, answering on the main queue)
//   and gives the request's address and the reply, read by
//   apiResponseWithReply, to the delegate if it still lives. NO when the
//   switch refuses.
// Main thread only; forgotten between tests.
class QQSDK {
 public:
  // Send result codes.
  static constexpr int kSendSuccess = 0;
  static constexpr int kSendUninstalled = 1;
  static constexpr int kSendApiNotSupported = 2;
  static constexpr int kSendContentNull = 4;
  static constexpr int kSendContentInvalid = 5;
  static constexpr int kSendAppNotRegistered = 6;
  static constexpr int kSendParamsError = -1;
  static constexpr int kSendQZoneNotSupportText = 10000;
  static constexpr int kSendQZoneNotSupportImage = 10001;
  static constexpr int kTargetTypeNews = 3;
  // The open-API return code of a request that failed or whose reply could
  // not be read; errorMsg says why.
  static constexpr int64_t kApiRetFailed = 1;

  // Content objects of a share.
  struct TextObject {
    std::string text;
  };
  struct ImageObject {
    base::Bytes data;
    base::Bytes previewImageData;
    std::string title;
    std::string description;
  };
  struct NewsObject {
    std::string url;
    std::string title;
    std::string description;
    base::Bytes previewImageData;
    int targetType = kTargetTypeNews;
  };
  using ApiObject = std::variant<TextObject, ImageObject, NewsObject>;
  struct SendMessageRequest {
    ApiObject message;
  };

  // The QQ app's answer to a share, and a request of its own (to show a
  // message, say), which answers nothing.
  struct SendMessageResponse {
    std::string result;  // the result code as text: "0" shared, "-4" cancelled
    std::string errorDescription;
  };
  struct AppRequest {
    std::string kind;
  };
  class MessageDelegate {
   public:
    virtual ~MessageDelegate() = default;
    virtual void onRequest(const AppRequest& request) = 0;
    virtual void onResponse(const SendMessageResponse& response) = 0;
  };

  // How a login ended in the QQ app or the browser.
  struct LoginAnswer {
    enum class Outcome { loggedIn, cancelled, failed };
    Outcome outcome = Outcome::loggedIn;
    std::string accessToken;
    std::string openId;
    long long expiresIn = 0;  // seconds

    static LoginAnswer loggedIn(std::string accessToken, std::string openId, long long expiresIn) {
      return {Outcome::loggedIn, std::move(accessToken), std::move(openId), expiresIn};
    }
    static LoginAnswer cancelled() { return {Outcome::cancelled, {}, {}, 0}; }
    static LoginAnswer failed() { return {Outcome::failed, {}, {}, 0}; }
  };
  class LoginDelegate {
   public:
    virtual ~LoginDelegate() = default;
    virtual void didLogin() = 0;
    virtual void didNotLogin(bool cancelled) = 0;
    virtual void didNotNetWork() = 0;
  };

  struct ApiRequest {
    std::string url;  // the address without a query
    std::string method = "GET";
    Fields params;
  };
  struct ApiResponse {
    int64_t retCode = kApiRetFailed;  // the reply's "ret"
    std::string errorMsg;             // the reply's "msg", or why the request failed
    base::json jsonResponse;          // the decoded reply; null when there is none
  };
  class ApiDelegate {
   public:
    virtual ~ApiDelegate() = default;
    virtual void didGetApiResponse(const std::string& requestUrl, const ApiResponse& response) = 0;
  };

  class OAuth : public std::enable_shared_from_this<OAuth> {
   public:
    OAuth(std::string appId, std::weak_ptr<LoginDelegate> delegate)
        : appId_(std::move(appId)), delegate_(std::move(delegate)) {}
    const std::string& appId() const { return appId_; }
    const std::string& accessToken() const { return accessToken_; }
    const std::string& openId() const { return openId_; }
    // The expiry in seconds since 1970; 0 before a login.
    double expirationDate() const { return expirationDate_; }

    // "authorize" permissions (joined by ","), inSafari.
    bool authorize(const std::vector<std::string>& permissions, bool inSafari);
    // "apiRequest" url, method, then the parameters.
    bool sendApiRequest(const ApiRequest& request, std::weak_ptr<ApiDelegate> delegate);

   private:
    friend class QQSDK;
    std::string appId_;
    std::weak_ptr<LoginDelegate> delegate_;
    std::string accessToken_;
    std::string openId_;
    double expirationDate_ = 0;
  };

  static std::shared_ptr<QQSDK> shared();

  // "register" appId.
  std::shared_ptr<OAuth> makeOAuth(const std::string& appId, std::weak_ptr<LoginDelegate> delegate);
  bool isAppInstalled() const { return recorder_.isInstalled(); }
  // Whether the installed app signs in for other applications (YES by default).
  bool supportsSingleSignOn() const { return singleSignOn_; }
  void setSupportsSingleSignOn(bool supports) { singleSignOn_ = supports; }

  bool oauthCanHandleOpenURL(const std::string& url) const;
  bool oauthHandleOpenURL(const std::string& url);
  bool handleOpenURL(const std::string& url, MessageDelegate& delegate);

  // "sendMessage" to (QQ or QZone), object (text, image or news), then the
  // object's fields.
  int sendToQQ(const SendMessageRequest& request);
  int sendToQZone(const SendMessageRequest& request);

  // --- the test's side
  void setSendResult(std::optional<int> code) { forcedSendResult_ = code; }
  std::string urlForLogin(const LoginAnswer& answer) const;
  std::string urlForResponse(const SendMessageResponse& response) const;
  std::string urlForAppRequest(const AppRequest& request) const;
  // Whether an authorisation was pending.
  bool answerLoginWithoutNetwork();
  // Null restores the default.
  void setTransport(std::shared_ptr<net::HttpTransport> transport) { transport_ = std::move(transport); }
  std::string urlScheme() const { return "tencent" + appId_; }

  // A reply read as the open API gives it: "ret" (a number, or a text of
  // one) and "msg" of a JSON object. A transport error, or a body that is
  // not such an object, gives kApiRetFailed and says why.
  static ApiResponse apiResponseWithReply(const net::HttpResponse& response, const std::optional<base::Error>& error);

  SdkRecorder& recorder() { return recorder_; }
  const SdkRecorder& recorder() const { return recorder_; }

 private:
  int send(const SendMessageRequest& request, bool toQZone);
  int judge(const SendMessageRequest& request, bool toQZone) const;
  std::shared_ptr<net::HttpTransport> transport();

  SdkRecorder recorder_;
  bool registered_ = false;
  std::string appId_;
  bool singleSignOn_ = true;
  std::optional<int> forcedSendResult_;
  std::weak_ptr<OAuth> authorizing_;
  std::shared_ptr<net::HttpTransport> transport_;
};

}  // namespace platform::social

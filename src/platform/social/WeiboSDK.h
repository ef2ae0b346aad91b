#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "base/Bytes.h"
#include "base/Json.h"
#include "platform/social/SdkRecord.h"

namespace platform::social {

// The Weibo client library as the application uses it. No Weibo app runs
// here: the stand-in records what it is asked (SdkRecorder) and the Weibo
// app's answers come back through the URL the application is opened with
// (urlForResponse, urlForAppRequest build it).
//
// Contract:
// - registerApp takes the application key; the URL scheme of the answers is
//   "wb" followed by it. Before that every request is refused and no URL is
//   recognised.
// - An authorisation is handed over (YES) when the switch accepts (without
//   the app it runs in a web page); a send-message request when the switch
//   accepts, the app is installed and the message keeps the limits below.
//   Handed-over requests stay pending until answered.
// - Limits: a message carries a text, an image or a web page; its text is at
//   most 280 units (a character of ASCII counts one, any other two: 140
//   Chinese characters); an image 1 byte to 10 MB; a web page a title and a
//   description of at most 1 KB each, a thumbnail of at most 32 KB and an
//   address of 1 to 225 bytes.
// - handleOpenURL recognises only answer URLs of its scheme (at most 8 KB of
//   UTF-8, with a query) naming a known answer with an integer status code,
//   and delivers the answer before it answers YES.
// Main thread only; forgotten between tests.
class WeiboSDK {
 public:
  static constexpr int kStatusSuccess = 0;
  static constexpr int kStatusUserCancel = -1;
  static constexpr int kStatusSentFail = -2;
  static constexpr int kStatusAuthDeny = -3;
  static constexpr int kStatusUnsupport = -99;
  static constexpr int kStatusUnknown = -100;

  struct AuthorizeRequest {
    std::string redirectURI;
    std::string scope;
    bool shouldOpenInstallPage = false;  // offer the install page when the app is missing
  };
  struct ImageObject {
    base::Bytes imageData;
  };
  struct WebPageObject {
    std::string objectID;
    std::string title;
    std::string description;
    base::Bytes thumbnailData;
    std::string webpageUrl;
  };
  struct Message {
    std::string text;
    std::optional<ImageObject> imageObject;
    std::optional<WebPageObject> mediaObject;
  };
  struct SendMessageRequest {
    Message message;
    AuthorizeRequest authRequest;
    std::string accessToken;
  };

  // The Weibo app's answers.
  struct AuthorizeResponse {
    int statusCode = kStatusSuccess;
    // On success: "access_token", "uid" and "expires_in", as texts.
    base::json userInfo;
  };
  struct SendMessageResponse {
    int statusCode = kStatusSuccess;
  };
  using Response = std::variant<AuthorizeResponse, SendMessageResponse>;
  // A request of the Weibo app's own, which answers nothing.
  struct AppRequest {
    std::string kind;
  };
  class Delegate {
   public:
    virtual ~Delegate() = default;
    virtual void didReceiveRequest(const AppRequest& request) = 0;
    virtual void didReceiveResponse(const Response& response) = 0;
  };

  static std::shared_ptr<WeiboSDK> shared();

  // "register" appKey.
  bool registerApp(const std::string& appKey);
  bool isAppInstalled() const { return recorder_.isInstalled(); }
  bool handleOpenURL(const std::string& url, Delegate& delegate);
  // "authorize" redirectURI, scope, shouldOpenInstallPage.
  bool sendRequest(const AuthorizeRequest& request);
  // "sendMessage" text, then imageData or the web page's objectID, title,
  // description, thumbnailData and webpageUrl, then the authorisation
  // request's fields (prefixed "auth.") and accessToken.
  bool sendRequest(const SendMessageRequest& request);

  std::string urlForResponse(const Response& response) const;
  std::string urlForAppRequest(const AppRequest& request) const;
  std::string urlScheme() const { return "wb" + appKey_; }

  SdkRecorder& recorder() { return recorder_; }
  const SdkRecorder& recorder() const { return recorder_; }

 private:
  SdkRecorder recorder_;
  bool registered_ = false;
  std::string appKey_;
};

}  // namespace platform::social

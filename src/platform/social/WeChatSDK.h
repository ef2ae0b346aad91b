#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "base/Bytes.h"
#include "platform/social/SdkRecord.h"

namespace platform::ui {
class ViewController;
}

namespace platform::social {

// The WeChat client library as the application uses it. No WeChat app runs
// here: the stand-in records what it is asked (SdkRecorder: the installed
// flag and the accept-or-refuse switch are the test's) and the WeChat app's
// answers come back as the app would send them, through the URL the
// application is opened with (urlForResponse builds it).
//
// Contract:
// - registerApp takes the application id; the URL scheme of the answers is
//   "wx" followed by it. Before a registration every request is refused and
//   no URL is recognised.
// - A request is handed over (YES) when the application is registered, the
//   app is installed, the switch accepts and the request keeps the limits
//   below; otherwise it is refused (NO). Handed-over authorisations and
//   send-message requests stay pending until answered; a jump-to-profile
//   request gets no answer.
// - Limits of a send-message request: a text-only request carries 1 to 10,239
//   bytes of text; a media message a title of at most 512 bytes, a
//   description of at most 1,024, a thumbnail of at most 32,768 bytes and one
//   media object: an image of 1 to 10,485,760 bytes or a page address of 1 to
//   10,240 bytes.
// - handleOpenURL recognises only an answer URL of its own scheme (see
//   ResponseUrl: at most 8 KB of UTF-8 with a query) naming a known answer;
//   it delivers the answer to the delegate before it returns YES. Anything
//   else: NO and no call.
// Main thread only; forgotten between tests.
class WeChatSDK {
 public:
  static constexpr int kSceneSession = 0;   // a chat
  static constexpr int kSceneTimeline = 1;  // Moments
  static constexpr int kErrCodeSuccess = 0;
  static constexpr int kErrCodeUserCancel = -2;

  // Requests.
  struct AuthRequest {
    std::string scope;
    std::string state;
  };
  struct ImageObject {
    base::Bytes imageData;
  };
  struct WebPageObject {
    std::string webpageUrl;
  };
  struct MediaMessage {
    std::string title;
    std::string description;
    base::Bytes thumbData;
    std::variant<ImageObject, WebPageObject> mediaObject;
  };
  struct SendMessageRequest {
    std::optional<MediaMessage> message;
    std::string text;
    bool bText = false;  // a text-only request
    int scene = kSceneSession;
  };
  struct JumpToProfileRequest {
    std::string username;
    std::string extMsg;
    uint64_t profileType = 0;
  };

  // Answers of the WeChat app.
  struct AuthResponse {
    int errCode = kErrCodeSuccess;
    std::string errStr;
    std::string code;  // on success: the authorisation code
    std::string state;
  };
  struct SendMessageResponse {
    int errCode = kErrCodeSuccess;
    std::string errStr;
  };
  // The WeChat app opening the application from a shared message; not the
  // answer to a request.
  struct LaunchResponse {
    std::string extInfo;
  };
  using Response = std::variant<AuthResponse, SendMessageResponse, LaunchResponse>;

  class Delegate {
   public:
    virtual ~Delegate() = default;
    virtual void onResponse(const Response& response) = 0;
  };

  static std::shared_ptr<WeChatSDK> shared();

  // Recorded as "register" appId, description.
  bool registerApp(const std::string& appId, const std::string& description);
  bool isAppInstalled() const { return recorder_.isInstalled(); }
  bool handleOpenURL(const std::string& url, Delegate& delegate);
  // "auth" scope, state, viewController (its class, or "(null)").
  bool sendAuthRequest(const AuthRequest& request, platform::ui::ViewController* viewController);
  // "sendMessage" message.title, message.description, message.thumbData,
  // message.imageData or message.webpageUrl (or message=(null)), text,
  // bText, scene.
  bool sendRequest(const SendMessageRequest& request);
  // "jumpToProfile" username, extMsg, profileType.
  bool sendRequest(const JumpToProfileRequest& request);

  // The URL through which the WeChat app gives the application `response`.
  std::string urlForResponse(const Response& response) const;
  std::string urlScheme() const { return "wx" + appId_; }

  SdkRecorder& recorder() { return recorder_; }
  const SdkRecorder& recorder() const { return recorder_; }

 private:
  bool handsOver(bool needsApp) const;

  SdkRecorder recorder_;
  bool registered_ = false;
  std::string appId_;
};

}  // namespace platform::social

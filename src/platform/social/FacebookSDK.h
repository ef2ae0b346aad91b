#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/Error.h"
#include "base/Json.h"
#include "platform/social/SdkRecord.h"

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class ViewController;
}

namespace platform::social {

// The Facebook client library as the application uses it: the
// application-delegate entries, app events, a login manager, graph requests
// and the share dialog. No Facebook app or service runs here: the stand-in
// records what it is asked (SdkRecorder), answers graph requests with the
// replies the test set, and the app's (or the browser's) answers to a login
// or a share come back through the URL the application is opened with
// (urlForLogin, urlForShare build it).
//
// Contract:
// - The application id is the information dictionary's "FacebookAppID" (a
//   setting, absent in the repository); the URL scheme of the answers is
//   "fb" followed by it. The app counts as installed when the recorder says
//   so; whether the application may open "fbauth2:/" is the platform's
//   answer (Application::canOpenURL), which the test keeps in step.
// - A login runs in the app when installed, else in the browser (the
//   recorded mode). It is refused when the switch refuses: its handler hears
//   an error from the main queue. Otherwise it waits for its answer; a later
//   login replaces it (the earlier handler is never called). A granted login
//   becomes the current access token; logOut forgets it.
// - A graph request is answered from the main queue, after start returns:
//   without a current access token with an error (kErrorNoAccessToken), else
//   with the reply or the error the test set for its path, else with an
//   error (kErrorNoReply).
// - A share dialog's show is refused (its delegate hears the failure from
//   the main queue, show answers NO) when the switch refuses, when it is in
//   the native mode and the app is missing, or when its content is empty (no
//   photo with an image, no link address). Otherwise the library holds the
//   dialog until the answer arrives; a later dialog replaces it.
// - The open-URL entry recognises only answer URLs of the scheme (at most 8 KB
//   of UTF-8, with a query) naming a known answer, delivers it and answers
//   YES; an answer without a waiting login or dialog is recognised and
//   dropped.
// Main thread only; forgotten between tests.
class FacebookSDK {
 public:
  static constexpr const char* kAppIdKey = "FacebookAppID";
  static constexpr const char* kErrorDomain = "FacebookSDK";
  static constexpr long kErrorRefused = 1;
  static constexpr long kErrorNoAccessToken = 2;
  static constexpr long kErrorNoReply = 3;
  static constexpr long kErrorAppMissing = 4;
  static constexpr long kErrorInvalidContent = 5;

  struct AccessToken {
    std::string tokenString;
    std::string userID;
  };
  struct LoginResult {
    bool isCancelled = false;
    std::optional<AccessToken> token;  // granted logins only
    std::vector<std::string> grantedPermissions;
  };
  using LoginHandler =
      std::function<void(const std::optional<LoginResult>& result, const std::optional<base::Error>& error)>;

  class LoginManager {
   public:
    LoginManager();
    // Counts the managers made, from 1.
    uint64_t serial() const { return serial_; }
    // "logOut" manager.
    void logOut();
    // "logIn" manager, permissions (joined by ","), fromViewController (its
    // class, or "(null)"), mode (native or browser).
    void logInWithReadPermissions(const std::vector<std::string>& permissions,
                                  platform::ui::ViewController* fromViewController, LoginHandler handler);

   private:
    uint64_t serial_;
  };

  using GraphHandler = std::function<void(const base::json& result, const std::optional<base::Error>& error)>;
  class GraphRequest {
   public:
    GraphRequest(std::string graphPath, Fields parameters)
        : graphPath_(std::move(graphPath)), parameters_(std::move(parameters)) {}
    // "graphRequest" path, then the parameters.
    void start(GraphHandler handler) const;

   private:
    std::string graphPath_;
    Fields parameters_;
  };

  struct Photo {
    std::shared_ptr<const graphics::Image> image;
    bool userGenerated = false;
  };
  struct PhotoContent {
    std::vector<Photo> photos;
  };
  struct LinkContent {
    std::string contentURL;
    std::string title;
    std::string description;
    std::string imageURL;
  };
  using ShareContent = std::variant<PhotoContent, LinkContent>;

  class SharingDelegate {
   public:
    virtual ~SharingDelegate() = default;
    virtual void didCompleteWithResults(const base::json& results) = 0;
    virtual void didFailWithError(const base::Error& error) = 0;
    virtual void didCancel() = 0;
  };

  enum class ShareDialogMode { native, browser };
  class ShareDialog {
   public:
    ShareDialogMode mode = ShareDialogMode::native;
    std::optional<ShareContent> shareContent;
    std::weak_ptr<SharingDelegate> delegate;
    std::weak_ptr<platform::ui::ViewController> fromViewController;
    // "shareDialog" mode, the content (photos: count, then each photo's size
    // and userGenerated; a link: contentURL, title, description, imageURL),
    // fromViewController.
    bool show() const;
  };

  // How the app or the browser ends a login or a share.
  struct LoginAnswer {
    enum class Outcome { granted, cancelled, failed };
    Outcome outcome = Outcome::granted;
    AccessToken token;
    std::vector<std::string> grantedPermissions;
    long errorCode = 0;  // failed
    std::string errorMessage;

    static LoginAnswer granted(AccessToken token, std::vector<std::string> permissions) {
      return {Outcome::granted, std::move(token), std::move(permissions), 0, {}};
    }
    static LoginAnswer cancelled() { return {Outcome::cancelled, {}, {}, 0, {}}; }
    static LoginAnswer failed(long code, std::string message) {
      return {Outcome::failed, {}, {}, code, std::move(message)};
    }
  };
  struct ShareAnswer {
    enum class Outcome { completed, cancelled, failed };
    Outcome outcome = Outcome::completed;
    std::map<std::string, std::string> results;  // completed: may be empty
    long errorCode = 0;                          // failed
    std::string errorMessage;

    static ShareAnswer completed(std::map<std::string, std::string> results) {
      return {Outcome::completed, std::move(results), 0, {}};
    }
    static ShareAnswer cancelled() { return {Outcome::cancelled, {}, 0, {}}; }
    static ShareAnswer failed(long code, std::string message) {
      return {Outcome::failed, {}, code, std::move(message)};
    }
  };

  static std::shared_ptr<FacebookSDK> shared();

  // "profileRefresh" enabled.
  void setAutoRefreshProfileOnTokenChange(bool enabled);
  // "didFinishLaunching" options (compact JSON).
  bool applicationDidFinishLaunchingWithOptions(const base::json& launchOptions);
  // "activateApp".
  void activateApp();
  bool applicationOpenURLSourceApplicationAnnotation(const std::string& url, const std::string& sourceApplication,
                                                     const base::json& annotation);
  const std::optional<AccessToken>& currentAccessToken() const { return currentToken_; }
  bool isAppInstalled() const { return recorder_.isInstalled(); }

  // --- the test's side
  void setGraphReply(const std::string& path, base::json reply);
  void setGraphError(const std::string& path, base::Error error);
  std::string urlForLogin(const LoginAnswer& answer) const;
  std::string urlForShare(const ShareAnswer& answer) const;
  std::string urlScheme() const;

  SdkRecorder& recorder() { return recorder_; }
  const SdkRecorder& recorder() const { return recorder_; }

 private:
  void deliverLogin(const Fields& fields);
  void deliverShare(const Fields& fields);

  SdkRecorder recorder_;
  uint64_t managersMade_ = 0;
  std::optional<AccessToken> currentToken_;
  // The waiting login's handler and the shown dialog's delegate.
  std::optional<LoginHandler> pendingLogin_;
  std::optional<std::weak_ptr<SharingDelegate>> pendingDialog_;
  std::map<std::string, base::json> graphReplies_;
  std::map<std::string, base::Error> graphErrors_;
};

}  // namespace platform::social

#pragma once

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "base/Error.h"
#include "base/Json.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/StatusBar.h"

namespace platform::ui {

// Life-cycle notices, posted on base::NotificationCenter::defaultCenter().
inline constexpr const char* kApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
// Before the status bar's frame changes (the in-call bar); the object is the new frame, a Rect.
inline constexpr const char* kApplicationWillChangeStatusBarFrameNotification =
    "UIApplicationWillChangeStatusBarFrameNotification";

enum class ApplicationState { active, inactive, background };

// What a background fetch found, with the platform's values.
enum class BackgroundFetchResult { newData = 0, noData = 1, failed = 2 };
// Whether the user lets the application refresh in the background (2 available).
enum class BackgroundRefreshStatus { restricted = 0, denied = 1, available = 2 };

inline constexpr double kBackgroundFetchIntervalMinimum = 0;
// How long the platform waits for a fetch's answer.
inline constexpr double kBackgroundFetchAnswerSeconds = 30;
// How long background tasks may run once the application is in the background.
inline constexpr double kBackgroundTaskAllowanceSeconds = 180;
inline constexpr uint64_t kInvalidBackgroundTask = 0;
// The address that opens the application's page of the system settings.
inline constexpr const char* kOpenSettingsURLString = "app-settings:";
// The first foundation release that offers that address.
inline constexpr double kFoundationVersionNumberWithSettingsURL = 1140.11;
inline constexpr double kBackgroundFetchIntervalNever = std::numeric_limits<double>::infinity();

// Why the process was launched. A launch from a tapped remote notification
// carries its payload.
struct LaunchOptions {
  std::optional<base::json> remoteNotification;
};

// The application's delegate: every operation is optional (the defaults do
// nothing and answer no). Called on the main thread by Application.
class ApplicationDelegate {
 public:
  using FetchCompletion = std::function<void(BackgroundFetchResult)>;
  virtual ~ApplicationDelegate() = default;
  virtual bool applicationDidFinishLaunchingWithOptions(const LaunchOptions& /*options*/) { return true; }
  virtual void applicationWillResignActive() {}
  virtual void applicationDidEnterBackground() {}
  virtual void applicationWillEnterForeground() {}
  virtual void applicationDidBecomeActive() {}
  virtual void applicationWillTerminate() {}
  virtual void applicationPerformFetchWithCompletionHandler(FetchCompletion /*completion*/) {}
  virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const base::Bytes& /*token*/) {}
  virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(const base::Error& /*error*/) {}
  virtual void applicationDidReceiveRemoteNotificationFetchCompletionHandler(const base::json& /*payload*/,
                                                                             FetchCompletion /*completion*/) {}
  virtual void applicationDidReceiveLocalNotification(const base::json& /*userInfo*/) {}
  // The three forms in which an incoming URL arrives (oldest first).
  virtual bool applicationHandleOpenURL(const std::string& /*url*/) { return false; }
  virtual bool applicationOpenURLSourceApplicationAnnotation(const std::string& /*url*/,
                                                             const std::string& /*sourceApplication*/,
                                                             const base::json& /*annotation*/) {
    return false;
  }
  virtual bool applicationOpenURLOptions(const std::string& /*url*/, const base::json& /*options*/) { return false; }
};

// The application object: the status bar (every change recorded with its
// animation), URLs it was asked to open (whether one can be opened is
// answered by a handler, no by default), the network-activity spinner, the
// idle timer and the life-cycle state, which moves only when a notice is
// posted (tests post them; the executable's run loop would), the icon's
// badge, the background fetch interval and refresh status, and the delegate
// that hears the launch, each notice (before its notification is posted),
// fetches, push and local notifications and incoming URLs. The events below
// are raised by tests and the executable. Main thread only; forgotten between tests.
class Application {
 public:
  enum class Notice {
    didFinishLaunching,
    didBecomeActive,
    willResignActive,
    didEnterBackground,
    willEnterForeground,
    willTerminate
  };
  // One call that changed, or asked to change, the status bar.
  struct StatusBarChange {
    enum class Kind { style, hidden };
    Kind kind = Kind::style;
    StatusBarStyle style = StatusBarStyle::darkContent;       // for style
    bool hidden = false;                                      // for hidden
    bool animated = false;                                    // for style
    StatusBarAnimation animation = StatusBarAnimation::none;  // for hidden
    bool operator==(const StatusBarChange&) const = default;
  };

  static Application& sharedApplication();

  StatusBarStyle statusBarStyle() const { return style_; }
  void setStatusBarStyle(StatusBarStyle style, bool animated);
  // The status bar's frame: 20 points high, 40 with the in-call bar. Setting
  // it changes the value only; the owner posts the change notices.
  const Rect& statusBarFrame() const { return statusBarFrame_; }
  void setStatusBarFrame(const Rect& frame) { statusBarFrame_ = frame; }
  bool isStatusBarHidden() const { return hidden_; }
  void setStatusBarHidden(bool hidden, StatusBarAnimation animation);
  const std::vector<StatusBarChange>& statusBarChanges() const { return changes_; }
  // Whether the status bar follows the shown controller's preferences (then
  // the two setters above are refused with a console line) or the
  // application-wide settings (the default).
  bool viewControllerBasedStatusBarAppearance() const { return controllerBased_; }
  void setViewControllerBasedStatusBarAppearance(bool based) { controllerBased_ = based; }
  // Applies the preferences of the key window's shown controller when the
  // status bar follows controllers; otherwise nothing.
  void updateStatusBarFromControllers();

  bool canOpenURL(const std::string& url) const { return canOpen_ && canOpen_(url); }
  void setCanOpenURLHandler(std::function<bool(const std::string& url)> handler) { canOpen_ = std::move(handler); }
  // Records the URL; whether it could be opened.
  bool openURL(const std::string& url);
  const std::vector<std::string>& openedURLs() const { return opened_; }

  // The status bar's network-activity spinner; every call recorded with the
  // value asked for, in order.
  bool isNetworkActivityIndicatorVisible() const { return networkActivity_; }
  void setNetworkActivityIndicatorVisible(bool visible);
  const std::vector<bool>& networkActivityIndicatorChanges() const { return networkActivityChanges_; }

  bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
  void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }

  ApplicationState applicationState() const { return state_; }
  // Moves the state as the notice says, tells the delegate and posts its notification.
  void post(Notice notice);

  const std::shared_ptr<ApplicationDelegate>& delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
  // The launch: the delegate's answer (yes without a delegate), then the
  // did-finish-launching notice is posted. The options stay readable.
  bool launchWithOptions(const LaunchOptions& options);
  const LaunchOptions& launchOptions() const { return launchOptions_; }

  // How an incoming URL is delivered to the delegate.
  enum class OpenURLForm { handleOpenURL, sourceApplication, options };
  // The delegate's answer (no without a delegate); every URL is recorded.
  bool openIncomingURL(const std::string& url, OpenURLForm form = OpenURLForm::options,
                       const std::string& sourceApplication = {}, const base::json& annotationOrOptions = {});
  const std::vector<std::string>& incomingURLs() const { return incoming_; }

  // Events from the push service and the fetch scheduler, handed to the delegate.
  void receiveRemoteNotification(const base::json& payload, ApplicationDelegate::FetchCompletion completion = {});
  void receiveLocalNotification(const base::json& userInfo);
  void registerDeviceToken(const base::Bytes& token);
  void failToRegisterForRemoteNotifications(const base::Error& error);
  // A background fetch: the delegate's answer is recorded and handed to
  // `completion`. The platform wants exactly one answer within
  // kBackgroundFetchAnswerSeconds: a second answer, or none by then, is
  // recorded as a fault (fetchFaults) and the late or second answer is not
  // handed on. Answers the fetch's number, from 1.
  size_t performFetch(ApplicationDelegate::FetchCompletion completion = {});
  // Each fetch's answer, by number - 1; none while unanswered.
  const std::vector<std::optional<BackgroundFetchResult>>& fetchResults() const { return fetchResults_; }
  // "fetch 2 answered twice", "fetch 3 not answered within 30 s".
  const std::vector<std::string>& fetchFaults() const { return fetchFaults_; }

  // Background tasks: work that asks for time to finish once the application
  // is in the background. From the moment it enters the background, open
  // tasks have kBackgroundTaskAllowanceSeconds; then each open task's expiry
  // handler runs on the main queue, and a task still open after its handler
  // is recorded as a fault (the platform would end the process). Returning
  // to the foreground stops the count.
  uint64_t beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
  void endBackgroundTask(uint64_t task);
  std::vector<uint64_t> openBackgroundTasks() const;
  // The time left in the background; infinity in the foreground.
  double backgroundTimeRemaining() const;
  const std::vector<std::string>& backgroundTaskFaults() const { return taskFaults_; }

  // The foundation release the application runs on (1349.1 unless a test
  // sets an older one).
  double foundationVersionNumber() const { return foundationVersion_; }
  void setFoundationVersionNumber(double number) { foundationVersion_ = number; }

  long applicationIconBadgeNumber() const { return badge_; }
  void setApplicationIconBadgeNumber(long number) { badge_ = number; }
  // kBackgroundFetchIntervalNever until set.
  double minimumBackgroundFetchInterval() const { return fetchInterval_; }
  void setMinimumBackgroundFetchInterval(double seconds) { fetchInterval_ = seconds; }
  // Available unless a test sets otherwise.
  BackgroundRefreshStatus backgroundRefreshStatus() const { return refreshStatus_; }
  void setBackgroundRefreshStatus(BackgroundRefreshStatus status) { refreshStatus_ = status; }

  void reset();

 private:
  void answerFetch(size_t number, BackgroundFetchResult result, const ApplicationDelegate::FetchCompletion& completion);
  void startBackgroundAllowance();
  void expireBackgroundTasks(uint64_t epoch);

  StatusBarStyle style_ = StatusBarStyle::darkContent;
  bool hidden_ = false;
  Rect statusBarFrame_ = Rect::make(0, 0, 375, 20);
  std::vector<StatusBarChange> changes_;
  bool controllerBased_ = false;
  std::function<bool(const std::string&)> canOpen_;
  std::vector<std::string> opened_;
  bool networkActivity_ = false;
  std::vector<bool> networkActivityChanges_;
  bool idleTimerDisabled_ = false;
  ApplicationState state_ = ApplicationState::inactive;
  std::shared_ptr<ApplicationDelegate> delegate_;
  LaunchOptions launchOptions_;
  std::vector<std::string> incoming_;
  long badge_ = 0;
  double foundationVersion_ = 1349.1;
  double fetchInterval_ = kBackgroundFetchIntervalNever;
  BackgroundRefreshStatus refreshStatus_ = BackgroundRefreshStatus::available;
  std::vector<std::optional<BackgroundFetchResult>> fetchResults_;
  std::vector<std::string> fetchFaults_;
  std::vector<int> fetchAnswers_;  // answers heard per fetch
  std::map<uint64_t, std::function<void()>> backgroundTasks_;
  uint64_t nextBackgroundTask_ = 1;
  std::optional<double> backgroundDeadline_;  // monotonic seconds
  std::vector<std::string> taskFaults_;
  // Bumped by reset and by each stay in the background, so the expiry of an
  // earlier one does nothing.
  uint64_t epoch_ = 0;
  uint64_t resets_ = 0;  // bumped by reset alone
};

}  // namespace platform::ui

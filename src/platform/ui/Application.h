#pragma once

#include <functional>
#include <string>
#include <vector>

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

enum class ApplicationState { active, inactive, background };

// The application object: the status bar (every change recorded with its
// animation), URLs it was asked to open (whether one can be opened is
// answered by a handler, no by default), the network-activity spinner, the
// idle timer and the life-cycle state, which moves only when a notice is
// posted (tests post them; the executable's run loop would). Main thread only; forgotten between tests.
class Application {
 public:
  enum class Notice { didFinishLaunching, didBecomeActive, willResignActive, didEnterBackground,
                      willEnterForeground, willTerminate };
  // One call that changed, or asked to change, the status bar.
  struct StatusBarChange {
    enum class Kind { style, hidden };
    Kind kind = Kind::style;
    StatusBarStyle style = StatusBarStyle::darkContent;  // for style
    bool hidden = false;                                 // for hidden
    bool animated = false;                               // for style
    StatusBarAnimation animation = StatusBarAnimation::none;  // for hidden
    bool operator==(const StatusBarChange&) const = default;
  };

  static Application& sharedApplication();

  StatusBarStyle statusBarStyle() const { return style_; }
  void setStatusBarStyle(StatusBarStyle style, bool animated);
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
  // Moves the state as the notice says and posts its notification.
  void post(Notice notice);

  void reset();

 private:
  StatusBarStyle style_ = StatusBarStyle::darkContent;
  bool hidden_ = false;
  std::vector<StatusBarChange> changes_;
  bool controllerBased_ = false;
  std::function<bool(const std::string&)> canOpen_;
  std::vector<std::string> opened_;
  bool networkActivity_ = false;
  std::vector<bool> networkActivityChanges_;
  bool idleTimerDisabled_ = false;
  ApplicationState state_ = ApplicationState::inactive;
};

}  // namespace platform::ui

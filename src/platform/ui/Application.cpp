#include "platform/ui/Application.h"

#include "base/NotificationCenter.h"
#include "base/SharedInstance.h"
#include "platform/Console.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

// The controller whose preferences stand for the screen: the last one
// presented from the key window's root, then the children it names.
std::shared_ptr<ViewController> preferring(std::shared_ptr<ViewController> c, bool forStyle) {
  while (c && c->presentedViewController()) c = c->presentedViewController();
  while (c) {
    auto child = forStyle ? c->childViewControllerForStatusBarStyle() : c->childViewControllerForStatusBarHidden();
    if (!child) break;
    c = child;
  }
  return c;
}

}  // namespace

Application& Application::sharedApplication() {
  assertUiThread("Application");
  static auto* application = base::withResetHook(new Application, [] { Application::sharedApplication().reset(); });
  return *application;
}

void Application::reset() { *this = Application{}; }

void Application::setStatusBarStyle(StatusBarStyle style, bool animated) {
  if (controllerBased_) {
    Console::write("Application: the status bar follows the controllers; refused a style set directly");
    return;
  }
  StatusBarChange change;
  change.kind = StatusBarChange::Kind::style;
  change.style = style;
  change.animated = animated;
  changes_.push_back(change);
  style_ = style;
}

void Application::setStatusBarHidden(bool hidden, StatusBarAnimation animation) {
  if (controllerBased_) {
    Console::write("Application: the status bar follows the controllers; refused a visibility set directly");
    return;
  }
  StatusBarChange change;
  change.kind = StatusBarChange::Kind::hidden;
  change.hidden = hidden;
  change.animation = animation;
  changes_.push_back(change);
  hidden_ = hidden;
}

void Application::updateStatusBarFromControllers() {
  if (!controllerBased_) return;
  auto window = Window::keyWindow();
  if (!window || !window->rootViewController()) return;
  if (auto c = preferring(window->rootViewController(), true); c && c->preferredStatusBarStyle() != style_) {
    StatusBarChange change;
    change.kind = StatusBarChange::Kind::style;
    change.style = c->preferredStatusBarStyle();
    change.animated = true;
    changes_.push_back(change);
    style_ = change.style;
  }
  if (auto c = preferring(window->rootViewController(), false); c && c->prefersStatusBarHidden() != hidden_) {
    StatusBarChange change;
    change.kind = StatusBarChange::Kind::hidden;
    change.hidden = c->prefersStatusBarHidden();
    change.animation = c->preferredStatusBarUpdateAnimation();
    changes_.push_back(change);
    hidden_ = change.hidden;
  }
}

void Application::setNetworkActivityIndicatorVisible(bool visible) {
  networkActivityChanges_.push_back(visible);
  networkActivity_ = visible;
}

bool Application::openURL(const std::string& url) {
  opened_.push_back(url);
  return canOpenURL(url);
}

void Application::post(Notice notice) {
  // The delegate is held for the call: it may replace itself.
  auto delegate = delegate_;
  const char* name = nullptr;
  switch (notice) {
    case Notice::didFinishLaunching:
      name = kApplicationDidFinishLaunchingNotification;
      break;
    case Notice::didBecomeActive:
      state_ = ApplicationState::active;
      if (delegate) delegate->applicationDidBecomeActive();
      name = kApplicationDidBecomeActiveNotification;
      break;
    case Notice::willResignActive:
      state_ = ApplicationState::inactive;
      if (delegate) delegate->applicationWillResignActive();
      name = kApplicationWillResignActiveNotification;
      break;
    case Notice::didEnterBackground:
      state_ = ApplicationState::background;
      if (delegate) delegate->applicationDidEnterBackground();
      name = kApplicationDidEnterBackgroundNotification;
      break;
    case Notice::willEnterForeground:
      state_ = ApplicationState::inactive;
      if (delegate) delegate->applicationWillEnterForeground();
      name = kApplicationWillEnterForegroundNotification;
      break;
    case Notice::willTerminate:
      if (delegate) delegate->applicationWillTerminate();
      name = kApplicationWillTerminateNotification;
      break;
  }
  base::NotificationCenter::defaultCenter().postNotificationName(name);
}

bool Application::launchWithOptions(const LaunchOptions& options) {
  launchOptions_ = options;
  auto delegate = delegate_;
  bool answer = delegate ? delegate->applicationDidFinishLaunchingWithOptions(options) : true;
  post(Notice::didFinishLaunching);
  return answer;
}

bool Application::openIncomingURL(const std::string& url, OpenURLForm form, const std::string& sourceApplication,
                                  const base::json& annotationOrOptions) {
  incoming_.push_back(url);
  auto delegate = delegate_;
  if (!delegate) return false;
  switch (form) {
    case OpenURLForm::handleOpenURL:
      return delegate->applicationHandleOpenURL(url);
    case OpenURLForm::sourceApplication:
      return delegate->applicationOpenURLSourceApplicationAnnotation(url, sourceApplication, annotationOrOptions);
    case OpenURLForm::options:
      return delegate->applicationOpenURLOptions(url, annotationOrOptions);
  }
  return false;
}

void Application::receiveRemoteNotification(const base::json& payload,
                                            ApplicationDelegate::FetchCompletion completion) {
  if (auto delegate = delegate_) delegate->applicationDidReceiveRemoteNotificationFetchCompletionHandler(
      payload, std::move(completion));
}

void Application::receiveLocalNotification(const base::json& userInfo) {
  if (auto delegate = delegate_) delegate->applicationDidReceiveLocalNotification(userInfo);
}

void Application::registerDeviceToken(const base::Bytes& token) {
  if (auto delegate = delegate_) delegate->applicationDidRegisterForRemoteNotificationsWithDeviceToken(token);
}

void Application::failToRegisterForRemoteNotifications(const base::Error& error) {
  if (auto delegate = delegate_) delegate->applicationDidFailToRegisterForRemoteNotificationsWithError(error);
}

void Application::performFetch(ApplicationDelegate::FetchCompletion completion) {
  if (auto delegate = delegate_) delegate->applicationPerformFetchWithCompletionHandler(std::move(completion));
}

}  // namespace platform::ui

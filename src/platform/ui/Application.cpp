/*
 * Keeps the application's state in one object and turns platform events into delegate calls,
 * notifications and recorded lists. Life-cycle notices go through post, which moves the state,
 * tells the delegate and then posts the notification. Two waits run as delayed blocks on the main
 * queue: the answer to a background fetch and the allowance for background tasks. Such a block
 * can't be cancelled here, so it carries the counter value from when it was queued and does
 * nothing if the counter has moved since. Status bar changes come either from direct setters or
 * from the shown controllers, never both at once.
 */
#include "platform/ui/Application.h"

#include <algorithm>

#include "base/NotificationCenter.h"
#include "base/SharedInstance.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

// The controller whose preferences stand for the screen: the last one
// presented from the key window's root, then the children it names.
std::shared_ptr<ViewController> preferring(std::shared_ptr<ViewController> c, bool forStyle) {
  while (c && c->presentedViewController()) c = c->presentedViewController();
  // The descent ends at the first controller that names no child, so the chain of named children
  // has to be finite.
  while (c) {
    auto child = forStyle ? c->childViewControllerForStatusBarStyle() : c->childViewControllerForStatusBarHidden();
    if (!child) break;
    c = child;
  }
  return c;
}

}  // namespace

// The object is made on first use and reset in place, so references handed out earlier stay valid.
Application& Application::sharedApplication() {
  assertUiThread("Application");
  static auto* application = base::withResetHook(new Application, [] { Application::sharedApplication().reset(); });
  return *application;
}

// Assigning a fresh object clears everything, the delegate and handlers included, so both counters
// are saved first and put back one higher. Were they to restart at 0, a block queued before the
// reset could match a later count and act on the new state.
void Application::reset() {
  const uint64_t epoch = epoch_;
  const uint64_t resets = resets_;
  *this = Application{};
  epoch_ = epoch + 1;
  resets_ = resets + 1;
}

// A call is recorded even when the style is already the current one.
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

// Unlike the direct setters, this records a change only when the preference differs from the
// current value, so repeated calls add nothing.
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
  // Hiding needs its own walk, because a controller may name different children for style and for
  // visibility.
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

// The URL is recorded even when the answer is no, as it is when no handler is set.
bool Application::openURL(const std::string& url) {
  opened_.push_back(url);
  return canOpenURL(url);
}

void Application::post(Notice notice) {
  // The delegate is held for the call: it may replace itself.
  auto delegate = delegate_;
  const char* name = nullptr;
  switch (notice) {
    // The delegate isn't called here: launchWithOptions has already asked it.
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
      // Started before the delegate is told, so that backgroundTimeRemaining is already finite
      // inside its call.
      startBackgroundAllowance();
      if (delegate) delegate->applicationDidEnterBackground();
      name = kApplicationDidEnterBackgroundNotification;
      break;
    case Notice::willEnterForeground:
      state_ = ApplicationState::inactive;
      backgroundDeadline_.reset();
      // Makes the queued expiry stale. Entering the background at epoch 0 queues it with 1; this
      // moves the epoch to 2, and the block finds 1 != 2 and returns.
      ++epoch_;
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
  // Stored first, so the delegate can already read launchOptions during its call.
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

// Without a delegate nothing runs, the completion included.
void Application::receiveRemoteNotification(const base::json& payload,
                                            ApplicationDelegate::FetchCompletion completion) {
  if (auto delegate = delegate_)
    delegate->applicationDidReceiveRemoteNotificationFetchCompletionHandler(payload, std::move(completion));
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

// The result and the answer count are appended together and share the index number - 1. The timer
// is queued before the delegate is asked and runs without a delegate too, so that fetch is
// recorded as unanswered.
size_t Application::performFetch(ApplicationDelegate::FetchCompletion completion) {
  fetchResults_.emplace_back();
  fetchAnswers_.push_back(0);
  const size_t number = fetchResults_.size();
  const uint64_t resets = resets_;
  mainQueue().after(kBackgroundFetchAnswerSeconds, [number, resets] {
    auto& app = sharedApplication();
    // Fetch numbers start again at 1 after a reset, so an old timer could otherwise judge a new
    // fetch or index an empty list.
    if (app.resets_ != resets) return;  // forgotten since
    if (app.fetchAnswers_[number - 1] == 0) {
      app.fetchFaults_.push_back("fetch " + std::to_string(number) + " not answered within 30 s");
      Console::write("Application: " + app.fetchFaults_.back());
    }
  });
  if (auto delegate = delegate_) {
    delegate->applicationPerformFetchWithCompletionHandler([number, resets, completion](BackgroundFetchResult result) {
      // The answer may come from any queue; the record is the main thread's.
      auto answer = [number, resets, completion, result] {
        auto& app = sharedApplication();
        if (app.resets_ != resets) return;  // forgotten since
        app.answerFetch(number, result, completion);
      };
      // On the main thread the answer is handled at once, so a delegate that answers inside its
      // call has its result recorded before performFetch returns.
      if (isMainThread()) {
        answer();
      } else {
        mainQueue().async(answer);
      }
    });
  }
  return number;
}

void Application::answerFetch(size_t number, BackgroundFetchResult result,
                              const ApplicationDelegate::FetchCompletion& completion) {
  const size_t index = number - 1;
  // The first answer brings the count to 1 and is kept. Any further one is a fault, leaves the
  // first result in place and doesn't reach the completion.
  if (++fetchAnswers_[index] > 1) {
    fetchFaults_.push_back("fetch " + std::to_string(number) + " answered twice");
    Console::write("Application: " + fetchFaults_.back());
    return;
  }
  fetchResults_[index] = result;
  if (completion) completion(result);
}

uint64_t Application::beginBackgroundTaskWithExpirationHandler(std::function<void()> handler) {
  // Numbers start at 1, so none equals kInvalidBackgroundTask.
  const uint64_t task = nextBackgroundTask_++;
  backgroundTasks_[task] = std::move(handler);
  return task;
}

// A number that is unknown or already ended does nothing.
void Application::endBackgroundTask(uint64_t task) { backgroundTasks_.erase(task); }

// The map is ordered by number, so tasks come out in the order they were begun.
std::vector<uint64_t> Application::openBackgroundTasks() const {
  std::vector<uint64_t> open;
  for (const auto& [task, handler] : backgroundTasks_) open.push_back(task);
  return open;
}

// With a deadline of 1180, a clock at 1060 gives 120 and one at 1200 gives 0 rather than -20.
double Application::backgroundTimeRemaining() const {
  if (!backgroundDeadline_) return std::numeric_limits<double>::infinity();
  return std::max(0.0, *backgroundDeadline_ - Clock::current().monotonicSeconds());
}

void Application::startBackgroundAllowance() {
  // A repeated background notice neither extends the deadline nor queues a second expiry.
  if (backgroundDeadline_) return;  // already counting
  backgroundDeadline_ = Clock::current().monotonicSeconds() + kBackgroundTaskAllowanceSeconds;
  const uint64_t epoch = ++epoch_;
  mainQueue().after(kBackgroundTaskAllowanceSeconds, [epoch] { sharedApplication().expireBackgroundTasks(epoch); });
}

void Application::expireBackgroundTasks(uint64_t epoch) {
  if (epoch != epoch_) return;  // back in the foreground, or forgotten since
  // A handler usually ends its own task and may end others, which erases map entries, so the loop
  // walks a copy of the numbers and looks each one up again.
  const std::vector<uint64_t> open = openBackgroundTasks();
  for (uint64_t task : open) {
    auto found = backgroundTasks_.find(task);
    if (found == backgroundTasks_.end()) continue;  // ended by an earlier handler
    // Copied because endBackgroundTask, called from inside the handler, destroys the stored
    // function while it is running.
    auto handler = found->second;
    if (handler) handler();
    // An empty handler can't end its task, so that task is recorded here as well and then removed.
    if (backgroundTasks_.count(task)) {
      taskFaults_.push_back("background task " + std::to_string(task) + " not ended at expiry");
      Console::write("Application: " + taskFaults_.back());
      backgroundTasks_.erase(task);
    }
  }
}

}  // namespace platform::ui

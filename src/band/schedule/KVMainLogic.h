#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "base/Date.h"
#include "base/Signal.h"
#include "base/Subscription.h"

class ActivityLogic;

namespace platform::ui {
class Timer;
}

// What the scheduler drives and reads. standard() wires the band controller,
// the phone step source, the account client, the profile and the band store.
struct KVMainLogicServices {
  // Signed in; the profile or the step goal still to set. The composition
  // root answers them with the login manager's; standard() with the account
  // client, the profile and the band store.
  std::function<bool()> isLogin;
  std::function<bool()> needPerfectProfile;
  std::function<bool()> hasBindedBand;
  // The bound band's firmware is older than the carried image.
  std::function<bool()> isNeedUpgradeFw;

  // The band controller.
  std::function<void()> startSyncData;
  std::function<void()> bandLogin;
  std::function<void()> bandLogout;
  std::function<int64_t()> curOperType;
  std::function<base::Signal<int64_t>()> bandStates;  // delivered on the main thread

  // The phone step source.
  std::function<void()> startCoreMotion;
  std::function<void()> stopCoreMotion;
  std::function<bool()> motionWorkingOn;
  std::function<void(bool)> setMotionWorkingOn;
  std::function<void()> fetchCMDataFromLastSync;
  std::function<base::Signal<int64_t>()> motionStates;  // 0 failed, 1 started, 2 succeeded; main thread

  static KVMainLogicServices standard();
};

// Decides when data is pulled automatically: while a user is signed in with a
// complete profile, a repeating timer (60 s, or 900 s in kept-alive background
// running) asks for a synchronisation of the bound band, or without one a
// fetch of the phone's steps. A request is turned away for 5 whole minutes
// after the last attempt ended, unless forced, and always while a screen has
// stopped automatic synchronisation.
//
// Main thread only, except appIsOnBackground, which the band layer reads from
// its queue (it is registered there as the background-mode reader).
class KVMainLogic : public std::enable_shared_from_this<KVMainLogic> {
 public:
  static constexpr double kRunInterval = 60;
  static constexpr double kBackgroundRunInterval = 900;
  static constexpr int64_t kPauseMinutes = 5;
  // The timer, the subscriptions and the notifications start this long after creation.
  static constexpr double kStartDelay = 1;

  // The shared scheduler: the one installed, else one over the standard services.
  static std::shared_ptr<KVMainLogic> shareInstance();
  // Makes `logic` the shared scheduler (start-up).
  static void installShared(std::shared_ptr<KVMainLogic> logic);
  // A scheduler over `services`, started as the shared one is.
  static std::shared_ptr<KVMainLogic> create(KVMainLogicServices services);
  ~KVMainLogic();
  KVMainLogic(const KVMainLogic&) = delete;
  KVMainLogic& operator=(const KVMainLogic&) = delete;

  // Both answer whether the bound band was asked for a synchronisation (its
  // outcome then arrives as a band state); false when the request was turned
  // away (signed out, profile incomplete, the pause, stopped, unbinding) or
  // went to the phone's steps.
  bool syncDataWithForce(bool force);
  bool appTimerRunner();
  bool appTimerRunCondition();
  void startRunTimer();
  void startBackgroundRunTimer();
  void stopAutoSync();
  void startAutoSync();
  void startBackgroundAutoSyn();
  bool appIsOnBackground() const { return appIsBackgroundMode_.load(); }

  // Life-cycle hooks of the application delegate.
  void appDidEnterBackground();
  void appWillEnterForeground();
  void appWillResignActive() {}
  void appDidBecomeActive() {}

  // The band search screen bound a band.
  void userHadBindPeripheral();
  // Account notifications ("KVDidLoginNotification", "KVDidLogOutNotification",
  // "KVG2MainVCWithoutLoginNotification").
  void userLoginAndGoToMainVC();
  void userHadLogouted();
  void userG2MainVCWithoutLogin();

  // The home timeline builder, held weakly for the home screen.
  void setMainPageLogic(std::weak_ptr<ActivityLogic> logic) { mainPageLogic_ = std::move(logic); }
  std::shared_ptr<ActivityLogic> mainPageLogic() const { return mainPageLogic_.lock(); }

  bool isUnbinding() const { return isUnbinding_; }
  bool isManualStop() const { return isManualStop_; }
  std::optional<base::Date> lastSyncDate() const { return lastSyncDate_; }
  // The running timer's interval; none while stopped.
  std::optional<double> runTimerInterval() const;

 private:
  explicit KVMainLogic(KVMainLogicServices services);
  // The delayed start: timer, subscriptions, notifications.
  void start();
  void scheduleTimer(double interval);
  void invalidateTimer();
  // Fewer than kPauseMinutes whole minutes since the last attempt ended (or it lies ahead).
  bool pausedSinceLastSync() const;
  void handleBandState(int64_t state);
  void handleMotionState(int64_t state);

  const KVMainLogicServices services_;
  bool isUnbinding_ = false;
  bool isManualStop_ = false;
  std::atomic<bool> appIsBackgroundMode_{false};  // read from the band queue too
  std::weak_ptr<ActivityLogic> mainPageLogic_;
  std::shared_ptr<platform::ui::Timer> runTimer_;
  std::optional<base::Date> lastSyncDate_;
  base::Subscription bandStates_;
  base::Subscription motionStates_;
};

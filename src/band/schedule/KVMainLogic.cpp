/*
 * Schedules automatic data pulls from a repeating timer and from app, account and band events.
 * Ticks and the return to the foreground lead to syncDataWithForce, which picks the bound band or
 * the phone's step source. Results come back later through the two state subscriptions, which
 * stamp lastSyncDate_ and restart the timer; that stamp is what holds back the next unforced
 * request. The work outside is reached through the functions in services_, so a scheduler can be
 * built over replacements.
 */
#include "band/schedule/KVMainLogic.h"

#include <cmath>
#include <utility>

#include "band/control/BandLogicBase.h"
#include "band/firmware/PeripheralFirmware.h"
#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/motion/CoreMotionController.h"
#include "base/Format.h"
#include "base/NotificationCenter.h"
#include "base/SharedInstance.h"
#include "cloud/account/KVAccountSDK.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/DisplayLink.h"

namespace {

constexpr const char* kLoginNotification = "KVDidLoginNotification";
constexpr const char* kLogoutNotification = "KVDidLogOutNotification";
constexpr const char* kWithoutLoginNotification = "KVG2MainVCWithoutLoginNotification";

base::SharedInstance<KVMainLogic>& sharedSlot() {
  // Allocated once and not freed, so the slot outlives other statics at exit. The factory wires
  // the standard services only when it is called.
  static auto* slot =
      new base::SharedInstance<KVMainLogic>([] { return KVMainLogic::create(KVMainLogicServices::standard()); });
  return *slot;
}

}  // namespace

KVMainLogicServices KVMainLogicServices::standard() {
  // The singletons are looked up inside the lambdas, at each call, so filling in this struct
  // creates none of them.
  KVMainLogicServices s;
  s.isLogin = [] { return KVAccountSDK::isLogin(); };
  s.needPerfectProfile = [] {
    // Either gap is enough: a profile without a step goal still blocks automatic synchronisation.
    return !KVUserInfo::defaultUserInfo()->hasSettingProfile() || !KVBandInfo::defaultBandInfo()->hasSettingGoal();
  };
  s.hasBindedBand = [] { return KVBandInfo::defaultBandInfo()->hasBindedBand(); };
  s.isNeedUpgradeFw = [] { return PeripheralFirmware::isNeedUpgradeZenTrixFw(); };
  s.startSyncData = [] { BandLogic::shareInstance()->startSyncData(); };
  s.bandLogin = [] { BandLogic::shareInstance()->login(); };
  s.bandLogout = [] { BandLogic::shareInstance()->logout(); };
  s.curOperType = [] { return BandLogic::shareInstance()->curOperType(); };
  s.bandStates = [] { return base::Signal<int64_t>(BandLogic::shareInstance()->bandStateSignal()); };
  s.startCoreMotion = [] { CoreMotionController::defaultController()->startCoreMotion(); };
  s.stopCoreMotion = [] { CoreMotionController::defaultController()->stopCoreMotion(); };
  s.motionWorkingOn = [] { return CoreMotionController::defaultController()->workingOn(); };
  s.setMotionWorkingOn = [](bool on) { CoreMotionController::defaultController()->setWorkingOn(on); };
  s.fetchCMDataFromLastSync = [] { CoreMotionController::defaultController()->fetchCMDataFromLastSync(); };
  s.motionStates = [] { return CoreMotionController::defaultController()->syncSignal(); };
  return s;
}

std::shared_ptr<KVMainLogic> KVMainLogic::shareInstance() { return sharedSlot().get(); }

void KVMainLogic::installShared(std::shared_ptr<KVMainLogic> logic) { sharedSlot().set(std::move(logic)); }

std::shared_ptr<KVMainLogic> KVMainLogic::create(KVMainLogicServices services) {
  auto logic = std::shared_ptr<KVMainLogic>(new KVMainLogic(std::move(services)));
  std::weak_ptr<KVMainLogic> weak = logic;
  // The reader holds the scheduler weakly and answers false, meaning foreground, once it is gone.
  BandLogicBase::setAppIsOnBackgroundReader([weak] {
    auto self = weak.lock();
    return self && self->appIsOnBackground();
  });
  // A scheduler released before the delay ends is not started at all.
  platform::mainQueue().after(kStartDelay, [weak] {
    if (auto self = weak.lock()) self->start();
  });
  return logic;
}

KVMainLogic::KVMainLogic(KVMainLogicServices services) : services_(std::move(services)) {}

KVMainLogic::~KVMainLogic() {
  // The observers are registered under this raw pointer, so they must be gone before the address
  // can be used by another object.
  base::NotificationCenter::defaultCenter().removeObserver(this);
  if (runTimer_) runTimer_->invalidate();
}

void KVMainLogic::start() {
  startRunTimer();
  std::weak_ptr<KVMainLogic> weak = weak_from_this();
  // The subscriptions are kept as members so that they last as long as the scheduler, while the
  // weak capture prevents them from keeping it alive.
  bandStates_ = services_.bandStates().subscribeNext([weak](const int64_t& state) {
    if (auto self = weak.lock()) self->handleBandState(state);
  });
  motionStates_ = services_.motionStates().subscribeNext([weak](const int64_t& state) {
    if (auto self = weak.lock()) self->handleMotionState(state);
  });
  auto& center = base::NotificationCenter::defaultCenter();
  // Turns a member function into an observer that ignores the notification's content and does
  // nothing once the scheduler is gone.
  auto on = [weak](void (KVMainLogic::*handler)()) {
    return [weak, handler](const base::Notification&) {
      if (auto self = weak.lock()) ((*self).*handler)();
    };
  };
  center.addObserver(this, kLoginNotification, on(&KVMainLogic::userLoginAndGoToMainVC));
  center.addObserver(this, kLogoutNotification, on(&KVMainLogic::userHadLogouted));
  center.addObserver(this, kWithoutLoginNotification, on(&KVMainLogic::userG2MainVCWithoutLogin));
}

// ---- the run condition and the timer ----

bool KVMainLogic::appTimerRunCondition() {
  if (!services_.isLogin()) {
    KVLOG("[Main Logic] Please login!!!");
    return false;
  }
  if (services_.needPerfectProfile()) {
    KVLOG("[Main Logic] Please fill with your profile!!!");
    return false;
  }
  return true;
}

void KVMainLogic::startRunTimer() {
  // When the condition fails, a timer that is already running is left alone; its next tick finds
  // the same condition and stops it. With no timer running, a later call has to start one.
  if (!appTimerRunCondition()) return;
  scheduleTimer(kRunInterval);
}

void KVMainLogic::startBackgroundRunTimer() {
  if (!appTimerRunCondition()) return;
  scheduleTimer(kBackgroundRunInterval);
}

void KVMainLogic::scheduleTimer(double interval) {
  // The old timer goes first, so at most one runs and the interval starts over: a restart 50 s
  // into a 60 s interval puts the next tick 60 s from now.
  invalidateTimer();
  std::weak_ptr<KVMainLogic> weak = weak_from_this();
  runTimer_ = platform::ui::Timer::scheduled(interval, true, std::weak_ptr<void>(weak), [weak](platform::ui::Timer&) {
    if (auto self = weak.lock()) self->appTimerRunner();
  });
}

void KVMainLogic::invalidateTimer() {
  if (runTimer_) runTimer_->invalidate();
  runTimer_.reset();
}

std::optional<double> KVMainLogic::runTimerInterval() const {
  if (!runTimer_ || !runTimer_->isValid()) return std::nullopt;
  return runTimer_->interval();
}

bool KVMainLogic::appTimerRunner() {
  KVLOG("[Main Logic] app timer run..............");
  if (appTimerRunCondition()) return syncDataWithForce(false);
  // syncDataWithForce tests the condition too, but only this place ends the timer when the user
  // has signed out or the profile is incomplete.
  invalidateTimer();
  return false;
}

// ---- requests ----

bool KVMainLogic::pausedSinceLastSync() const {
  // Without a finished attempt there is nothing to pause for, so the first request passes.
  if (!lastSyncDate_) return false;
  const double elapsed = platform::Clock::current().now().timeIntervalSinceDate(*lastSyncDate_);
  // A negative time means the clock was set back after the stamp; it counts as paused.
  if (elapsed < 0) return true;
  // Whole minutes are compared: 299 s truncates to 4 and is still paused, 300 s gives 5 and
  // passes.
  return static_cast<int64_t>(std::trunc(elapsed / 60)) < kPauseMinutes;
}

bool KVMainLogic::syncDataWithForce(bool force) {
  if (!appTimerRunCondition()) return false;
  // Tested before the force flag is looked at, so a forced request is refused as well while
  // stopped.
  if (isManualStop_) {
    KVERR("can not auto sync during stop sync manually.");
    return false;
  }
  if (!force && pausedSinceLastSync()) return false;
  if (services_.hasBindedBand()) {
    if (services_.isNeedUpgradeFw() && isUnbinding_) return false;
    KVLOG("[Main Logic] start auto sync from band.....");
    services_.startSyncData();
    return true;
  }
  KVLOG("[Main Logic] start auto sync from coremotion.....");
  services_.fetchCMDataFromLastSync();
  // The fetch was asked for, yet the answer is false because no band was involved; its success
  // arrives in handleMotionState.
  return false;
}

// ---- band and phone step states ----

void KVMainLogic::handleBandState(int64_t state) {
  platform::Console::write(base::stringWithFormat("main logic, received sigal = %d", state));
  switch (state) {
    case kBandStateConnectFailed:
    case kBandStateSyncFailed:
      // A failed synchronisation is stamped too, so an unreachable band is not tried again on
      // every 60 s tick. The operation is checked because a connection can also fail during other
      // work, which must not start the pause.
      if (services_.curOperType() == kBandOperSync) lastSyncDate_ = platform::Clock::current().now();
      break;
    case kBandStateSyncSucceeded:
      if (services_.curOperType() == kBandOperSync) lastSyncDate_ = platform::Clock::current().now();
      // Restarts the interval, so the next tick is counted from this success.
      startRunTimer();
      break;
    case kBandStateUnbindStarted:
      // Stays set until the band reports that unbinding failed or finished.
      isUnbinding_ = true;
      break;
    case kBandStateUnbindFailed:
      isUnbinding_ = false;
      break;
    case kBandStateUnbound:  // the phone counts the steps from now on
      isUnbinding_ = false;
      services_.startCoreMotion();
      break;
    default:
      break;
  }
}

void KVMainLogic::handleMotionState(int64_t state) {
  // Unlike a failed band synchronisation, a failed phone fetch leaves the stamp alone, so it
  // starts no new pause and the next tick may try again.
  if (state != CoreMotionController::kFetchSucceeded) return;
  lastSyncDate_ = platform::Clock::current().now();
  startRunTimer();
}

// ---- life cycle ----

void KVMainLogic::appDidEnterBackground() {
  appIsBackgroundMode_.store(true);
  // Stops whichever timer is running, so startBackgroundAutoSyn has to be called after this hook
  // for its 900 s timer to survive.
  invalidateTimer();
}

void KVMainLogic::appWillEnterForeground() {
  appIsBackgroundMode_.store(false);
  startRunTimer();
  // Asks at once instead of waiting up to 60 s for the first tick. It is not forced, so a quick
  // switch between apps stays within the pause.
  syncDataWithForce(false);
}

void KVMainLogic::stopAutoSync() {
  invalidateTimer();
  // The flag is needed besides the stopped timer, because returning to the foreground or a
  // finished synchronisation can start the timer again; its requests are then refused until the
  // flag is cleared.
  isManualStop_ = true;
}

void KVMainLogic::startAutoSync() {
  isManualStop_ = false;
  startRunTimer();
}

void KVMainLogic::startBackgroundAutoSyn() {
  // Clears a manual stop as well, since otherwise every background tick would be turned away.
  isManualStop_ = false;
  startBackgroundRunTimer();
}

// ---- account events ----

void KVMainLogic::userLoginAndGoToMainVC() {
  // The phone's steps are started only without a bound band; the band login follows in both cases.
  if (!services_.hasBindedBand()) services_.startCoreMotion();
  services_.bandLogin();
}

void KVMainLogic::userHadLogouted() {
  // Stopped directly, so no further tick has to discover that the user is signed out.
  invalidateTimer();
  if (services_.motionWorkingOn()) services_.stopCoreMotion();
  services_.bandLogout();
}

void KVMainLogic::userG2MainVCWithoutLogin() {
  // Sets only the working flag and does not call startCoreMotion. The logout and bind handlers
  // read the working state to decide whether to stop the step source.
  if (!services_.hasBindedBand()) services_.setMotionWorkingOn(true);
}

void KVMainLogic::userHadBindPeripheral() {
  // The bound band takes over as the source of steps, the reverse of the start made when a band is
  // unbound.
  if (services_.motionWorkingOn()) services_.stopCoreMotion();
}

/*
 * Turns the band's and the phone step counter's state numbers into ring displays for the home
 * screen, and announces when the day's data has changed. The three subscriptions made by start()
 * feed one handler each, and the handlers pass what they accept to show(). A successful
 * synchronisation also sends a day change, for the band only while signed in.
 */
#include "activity/HomeSyncModel.h"

#include <string>

#include "activity/KVReachGoalObserver.h"
#include "band/control/BandLogicBase.h"
#include "band/sync/BandLogic.h"
#include "banddata/motion/CoreMotionController.h"
#include "base/Format.h"
#include "platform/Console.h"

namespace {

// The phone step counter's states.
constexpr int64_t kPhoneFailed = 0;
constexpr int64_t kPhoneStarted = 1;
constexpr int64_t kPhoneSucceeded = 2;

}  // namespace

HomeSyncModel::Sources HomeSyncModel::deviceSources() {
  auto band = BandLogic::shareInstance();
  // The operation callback holds the band logic weakly, so it does not keep it alive. Once the
  // band logic is gone it answers kBandOperNone, and bandState then ignores the state.
  std::weak_ptr<BandLogic> weakBand = band;
  return {
      .bandStates = band->bandStateSignal().asSignal(),
      .bandProgress = band->syncSignal().asSignal(),
      .phoneStates = CoreMotionController::defaultController()->syncSignal(),
      .bandOperation =
          [weakBand] {
            auto logic = weakBand.lock();
            return logic ? logic->curOperType() : int64_t{kBandOperNone};
          },
      .signedIn = [] { return BandLogicBase::hasLogin(); },
      .updateReachedGoals =
          [] {
            auto observer = KVReachGoalObserver::shareInstance();
            observer->updateTimeLineBurnReachGoalIfNeed();
            observer->updateTimeLineStepReachGoalIfNeed();
          },
  };
}

HomeSyncModel::~HomeSyncModel() { stop(); }

void HomeSyncModel::start() {
  // The model must already be owned by a shared_ptr here. Otherwise, as in a constructor, the weak
  // pointer is empty and the handlers silently do nothing.
  std::weak_ptr<HomeSyncModel> weak = weak_from_this();
  bandStates_ = sources_.bandStates.subscribeNext([weak](const int64_t& state) {
    if (auto self = weak.lock()) self->bandState(state);
  });
  bandProgress_ = sources_.bandProgress.subscribeNext([weak](const double& percent) {
    if (auto self = weak.lock()) self->bandProgress(percent);
  });
  phoneStates_ = sources_.phoneStates.subscribeNext([weak](const int64_t& state) {
    if (auto self = weak.lock()) self->phoneState(state);
  });
}

void HomeSyncModel::stop() {
  bandStates_.unsubscribe();
  bandProgress_.unsubscribe();
  phoneStates_.unsubscribe();
}

void HomeSyncModel::bandState(int64_t state) {
  platform::Console::write(base::stringWithFormat("state vc, received sigal = %@", state));
  // The same states come from a connect, an upgrade or an unbind: those are
  // not the home screen's synchronisation.
  if (!sources_.bandOperation || sources_.bandOperation() != kBandOperSync) {
    platform::Console::write("首页同步--->not sync operate type???");
    return;
  }
  switch (state) {
    case kBandStateConnecting:
      return show(Ring::connecting);
    case kBandStateConnectFailed:
      return show(Ring::connectFailed);
    case kBandStateConnected:
      return show(Ring::connected);
    case kBandStateSyncStarted:
      return show(Ring::syncStarted);
    case kBandStateSyncFailed:
      return show(Ring::syncFailed);
    case kBandStateSyncSucceeded:
      show(Ring::syncSucceeded);
      // While signed out the ring still shows success, but no day change is sent. A missing
      // signedIn callback counts as signed out.
      if (sources_.signedIn && sources_.signedIn()) dayChanged_.sendNext(DayChange::band);
      return;
    default:
      return;
  }
}

void HomeSyncModel::bandProgress(double percent) { show(Ring::progress, percent); }

void HomeSyncModel::phoneState(int64_t state) {
  switch (state) {
    case kPhoneStarted:
      return show(Ring::phoneStarted);
    case kPhoneSucceeded:
      show(Ring::phoneSucceeded);
      // The goals are updated before the day change is sent, so a receiver that rebuilds the
      // timeline finds the goal items already brought up to date.
      if (sources_.updateReachedGoals) sources_.updateReachedGoals();
      dayChanged_.sendNext(DayChange::phone);
      return;
    case kPhoneFailed:
      return show(Ring::phoneFailed);
    default:
      return;
  }
}

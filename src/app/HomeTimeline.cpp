/*
 * Connects the home timeline and the goal-reached observer to the login state, the band's states
 * and the goal store, moving goal updates to the main thread.
 */
#include "app/HomeTimeline.h"

#include <functional>
#include <utility>

#include "activity/ActivityLogic.h"
#include "activity/KVReachGoalObserver.h"
#include "band/sync/BandLogic.h"
#include "cloud/user/KVUserGoalHandler.h"
#include "platform/Dispatch.h"
#include "shell/KVLoginManger.h"

namespace app {

namespace {

// The goal store may write from any queue; the observer is the main thread's.
std::function<void()> onMainThread(void (KVReachGoalObserver::*update)()) {
  return [update] {
    // The observer is looked up when the update runs, and the member pointer is copied, so the
    // returned function outlives this helper.
    auto run = [update] { (KVReachGoalObserver::shareInstance().get()->*update)(); };
    if (platform::isMainThread()) {
      run();
    } else {
      // From another queue the update is only queued: the goal store's call may return before it
      // has run.
      platform::mainQueue().async(run);
    }
  };
}

}  // namespace

void registerHomeTimeline() {
  ActivityLogic::setLoginReader([] { return KVLoginManger::isLogin(); });
  KVReachGoalObserver::shareInstance()->observeBandStates(BandLogic::shareInstance()->bandStateSignal());
  KVUserGoalHandler::setReachGoalObserver(onMainThread(&KVReachGoalObserver::updateTimeLineStepReachGoalIfNeed),
                                          onMainThread(&KVReachGoalObserver::updateTimeLineBurnReachGoalIfNeed));
}

}  // namespace app

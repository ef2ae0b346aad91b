/*
 * Drives the synchronisation scheduler through a replaceable set of services and virtual time, so
 * minutes of ticking pass at once. A test sets the answers in Surroundings, sends band or phone
 * states, posts notifications or lets time run, and then compares the recorded requests. Taking
 * the record empties it, so an expectation covers what happened since the previous look. Two
 * things decide most outcomes here: the timer, which brings the ticks, and the date of the last
 * finished attempt, which holds unforced requests back for five minutes.
 */
#include "band/schedule/KVMainLogic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "band/control/BandLogicBase.h"
#include "band/sync/BandLogic.h"
#include "banddata/motion/CoreMotionController.h"
#include "base/NotificationCenter.h"
#include "base/Subject.h"
#include "platform/Dispatch.h"
#include "support/CallRecorder.h"
#include "support/TestSupport.h"

namespace tarlin::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The band controller and the phone step source as the scheduler sees them:
// what it asked of them, in order, and the answers a test sets.
struct Surroundings {
  // The defaults describe a signed-in user with a complete profile and a bound band, so a request
  // passes unless a test spoils one of them.
  bool login = true;
  bool needProfile = false;
  bool bound = true;
  bool needUpgrade = false;
  // Read when a failure arrives: with this default a failed connect counts as the end of a
  // synchronisation.
  int64_t oper = kBandOperSync;
  bool motionWorking = false;
  base::Subject<int64_t> bandStates;
  base::Subject<int64_t> motionStates;
  tarlin::test::CallRecorder calls;

  // The callbacks capture this object's address, so it must stay in place and outlive the
  // scheduler that holds them. Answers are read at call time, which lets a test change a field
  // after the scheduler exists.
  KVMainLogicServices services() {
    KVMainLogicServices s;
    s.isLogin = [this] { return login; };
    s.needPerfectProfile = [this] { return needProfile; };
    s.hasBindedBand = [this] { return bound; };
    s.isNeedUpgradeFw = [this] { return needUpgrade; };
    s.startSyncData = [this] { calls.add("sync"); };
    s.bandLogin = [this] { calls.add("band login"); };
    s.bandLogout = [this] { calls.add("band logout"); };
    s.curOperType = [this] { return oper; };
    s.bandStates = [this] { return base::Signal<int64_t>(bandStates); };
    s.startCoreMotion = [this] {
      motionWorking = true;
      calls.add("phone start");
    };
    s.stopCoreMotion = [this] {
      motionWorking = false;
      calls.add("phone stop");
    };
    s.motionWorkingOn = [this] { return motionWorking; };
    // Recorded under different words than a start or stop, so a test can tell marking the source
    // as working from really starting it.
    s.setMotionWorkingOn = [this](bool on) {
      motionWorking = on;
      calls.add(on ? "phone marked working" : "phone marked idle");
    };
    s.fetchCMDataFromLastSync = [this] { calls.add("phone fetch"); };
    s.motionStates = [this] { return base::Signal<int64_t>(motionStates); };
    return s;
  }
};

class KVMainLogicTest : public ::testing::Test {
 protected:
  // Running through the start delay leaves the timer just started, so the first tick comes 60 s
  // after SetUp. Tests that count seconds rely on this zero point.
  void SetUp() override {
    logic_ = KVMainLogic::create(world_.services());
    platform::runFor(KVMainLogic::kStartDelay);
  }

  // The calls made since the last look.
  std::vector<std::string> calls() { return world_.calls.take(); }
  static base::Date now() { return platform::Clock::current().now(); }
  // Moves the wall time only: no timer fires.
  static void setNowAfter(base::Date from, double seconds) {
    virtualClock().setNow(from.dateByAddingTimeInterval(seconds));
  }
  // A synchronisation that ended now, as the band controller reports it.
  void bandSynchronised() {
    world_.bandStates.sendNext(kBandStateSyncSucceeded);
    platform::runUntilIdle();
  }

  // Declared before the scheduler because members are destroyed in reverse order: the scheduler's
  // callbacks reach into this object and must go first.
  Surroundings world_;
  std::shared_ptr<KVMainLogic> logic_;
};

// At 0.9 s the scheduler is not yet listening, so the first unbind state goes unheard; the same
// state sent after a full second is taken.
TEST(KVMainLogicStart, StartsItsTimerAndListensOneSecondAfterCreation) {
  Surroundings world;
  auto logic = KVMainLogic::create(world.services());
  world.bandStates.sendNext(kBandStateUnbindStarted);
  platform::runFor(0.9);
  EXPECT_EQ(logic->runTimerInterval(), std::nullopt);
  EXPECT_FALSE(logic->isUnbinding());

  platform::runFor(0.1);
  EXPECT_EQ(logic->runTimerInterval(), KVMainLogic::kRunInterval);
  world.bandStates.sendNext(kBandStateUnbindStarted);
  EXPECT_TRUE(logic->isUnbinding());
  // The first request after launch is never held back.
  EXPECT_EQ(logic->lastSyncDate(), std::nullopt);
  logic->syncDataWithForce(false);
  EXPECT_THAT(world.calls.calls(), ElementsAre("sync"));
}

TEST_F(KVMainLogicTest, TicksEveryMinuteButThePauseHoldsThemForFiveMinutesAfterASync) {
  const base::Date synced = now();
  bandSynchronised();
  EXPECT_EQ(logic_->lastSyncDate(), synced);
  // The success restarted the timer, so ticks fall 60, 120, 180 and 240 s after it, inside the
  // pause. The fifth, at 300 s, is the first to pass.
  for (int minute = 1; minute <= 4; ++minute) {
    platform::runFor(60);
    EXPECT_THAT(calls(), IsEmpty()) << "tick " << minute;
  }
  platform::runFor(60);
  EXPECT_THAT(calls(), ElementsAre("sync"));
  platform::runFor(60);
  EXPECT_THAT(calls(), ElementsAre("sync")) << "nothing ended the last attempt, so the next tick asks again";
}

TEST_F(KVMainLogicTest, ThePauseCountsWholeMinutes) {
  struct Case {
    double after;
    bool passes;
  };
  // 299.999 s are 4 whole minutes and still held, 300 s are 5 and pass. A clock set back to before
  // the last synchronisation (-1) holds the request too.
  const Case cases[] = {{0, false}, {299, false}, {299.999, false}, {300, true}, {3600, true}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    // Taken anew for each case, since the wall time moved by the previous case is not put back.
    const base::Date synced = now();
    bandSynchronised();
    // Must follow the success, which restarts the timer. Being in the background stops the ticks
    // but does not hold back a direct request.
    logic_->appDidEnterBackground();  // no tick meanwhile
    calls();
    setNowAfter(synced, c.after);
    EXPECT_EQ(logic_->syncDataWithForce(false), c.passes) << "tells whether the band was asked";
    EXPECT_EQ(calls().size(), c.passes ? 1u : 0u);
  }
}

TEST_F(KVMainLogicTest, AForcedRequestSkipsThePauseOnlyWhileTheConditionsHold) {
  struct Case {
    const char* name;
    std::function<void(Surroundings&, KVMainLogic&)> set;
    bool passes;
  };
  const Case cases[] = {
      {"inside the pause", [](Surroundings&, KVMainLogic&) {}, true},
      {"stopped by a screen", [](Surroundings&, KVMainLogic& l) { l.stopAutoSync(); }, false},
      {"signed out", [](Surroundings& w, KVMainLogic&) { w.login = false; }, false},
      {"profile incomplete", [](Surroundings& w, KVMainLogic&) { w.needProfile = true; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new scheduler. The surroundings are assigned in place, so the address
    // captured by the old callbacks stays valid until SetUp replaces the old scheduler.
    TearDown();
    world_ = {};
    SetUp();
    // Starts the pause in every case, so a request that passes does so only because it is forced.
    bandSynchronised();
    c.set(world_, *logic_);
    EXPECT_EQ(logic_->syncDataWithForce(true), c.passes);
    EXPECT_EQ(calls().size(), c.passes ? 1u : 0u);
  }
}

TEST_F(KVMainLogicTest, TheTimerStepTellsWhetherTheBandWasAsked) {
  // No attempt has ended yet, so no pause applies; asking alone does not start one, which is why
  // the next step below still fetches.
  EXPECT_TRUE(logic_->appTimerRunner());
  EXPECT_THAT(calls(), ElementsAre("sync"));
  world_.bound = false;
  EXPECT_FALSE(logic_->appTimerRunner()) << "the phone's steps are no band synchronisation";
  EXPECT_THAT(calls(), ElementsAre("phone fetch"));
  world_.login = false;
  EXPECT_FALSE(logic_->appTimerRunner());
  EXPECT_THAT(calls(), IsEmpty());
}

TEST_F(KVMainLogicTest, AManualStopHoldsEveryRequestUntilAutomaticSyncIsResumed) {
  logic_->stopAutoSync();
  EXPECT_TRUE(logic_->isManualStop());
  EXPECT_EQ(logic_->runTimerInterval(), std::nullopt);
  logic_->syncDataWithForce(false);
  logic_->appWillEnterForeground();  // restarts the timer, but its requests stay held
  // Two ticks fall into this time. No attempt has ended, so it is the manual stop and not the
  // pause that holds them.
  platform::runFor(120);
  EXPECT_THAT(calls(), IsEmpty());

  logic_->startAutoSync();
  EXPECT_FALSE(logic_->isManualStop());
  EXPECT_EQ(logic_->runTimerInterval(), KVMainLogic::kRunInterval);
  platform::runFor(60);
  EXPECT_THAT(calls(), ElementsAre("sync"));

  logic_->stopAutoSync();
  // Lifts the manual stop just as startAutoSync does, but with a period of 900 s: nothing at 899
  // s, a request one second later.
  logic_->startBackgroundAutoSyn();
  EXPECT_FALSE(logic_->isManualStop());
  EXPECT_EQ(logic_->runTimerInterval(), KVMainLogic::kBackgroundRunInterval);
  platform::runFor(899);
  EXPECT_THAT(calls(), IsEmpty());
  platform::runFor(1);
  EXPECT_THAT(calls(), ElementsAre("sync"));
}

// States 1 and 4 end an attempt only when the controller was synchronising;
// a failed attempt starts the pause but does not restart the timer.
TEST_F(KVMainLogicTest, FailuresStartThePauseOnlyForASynchronisation) {
  struct Case {
    int64_t state;
    int64_t oper;
    bool pauses;
  };
  const Case cases[] = {
      {kBandStateConnectFailed, kBandOperSync, true},     {kBandStateSyncFailed, kBandOperSync, true},
      {kBandStateConnectFailed, kBandOperConnect, false}, {kBandStateSyncFailed, kBandOperConnect, false},
      {kBandStateConnectFailed, kBandOperUnbind, false},  {kBandStateSyncFailed, kBandOperUnbind, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "state " << c.state << ", operation " << c.oper);
    TearDown();
    world_ = {};
    SetUp();
    platform::runFor(30);  // halfway to the next tick
    world_.oper = c.oper;
    world_.bandStates.sendNext(c.state);
    EXPECT_EQ(logic_->lastSyncDate().has_value(), c.pauses);
    // Reaches the tick at 60 s. A pause begun at 30 s is only half a minute old and holds it;
    // without one the band is asked.
    platform::runFor(30);  // the tick of the timer started at creation
    EXPECT_EQ(calls().size(), c.pauses ? 0u : 1u);
  }
}

TEST_F(KVMainLogicTest, ASuccessRestartsTheTimerWithAFullPeriod) {
  platform::runFor(50);
  bandSynchronised();
  platform::runFor(10);  // the old timer's tick would have been now
  EXPECT_THAT(calls(), IsEmpty());
  // 5 minutes after the success the restarted timer's fifth tick goes through.
  platform::runFor(290);
  // Counted from SetUp, the success came at 50 s and this call at 350 s, exactly 300 s later. The
  // old timer would have ticked at 300 s, still inside the pause, and then not before 360 s, so
  // the call shows the restart.
  EXPECT_THAT(calls(), ElementsAre("sync"));
}

TEST_F(KVMainLogicTest, WithoutABandThePhoneStepsAreFetchedAndOnlyTheirSuccessPauses) {
  world_.bound = false;
  logic_->syncDataWithForce(false);
  EXPECT_THAT(calls(), ElementsAre("phone fetch"));
  for (int64_t state : {CoreMotionController::kFetchFailed, CoreMotionController::kFetchStarted}) {
    world_.motionStates.sendNext(state);
  }
  EXPECT_EQ(logic_->lastSyncDate(), std::nullopt);
  // Moves the success off the old timer's minute marks: the restarted timer ticks at 80, 140, 200,
  // 260 and 320 s, and the last is the first one 300 s after the success.
  platform::runFor(20);
  world_.motionStates.sendNext(CoreMotionController::kFetchSucceeded);
  EXPECT_EQ(logic_->lastSyncDate(), now());
  logic_->syncDataWithForce(false);
  EXPECT_THAT(calls(), IsEmpty());
  platform::runFor(299);  // the restarted timer's ticks fall inside the pause
  EXPECT_THAT(calls(), IsEmpty());
  platform::runFor(1);
  EXPECT_THAT(calls(), ElementsAre("phone fetch"));
}

TEST_F(KVMainLogicTest, TheBackgroundStopsTheTimerAndTheForegroundRestartsItAndAsksAtOnce) {
  logic_->appDidEnterBackground();
  EXPECT_TRUE(logic_->appIsOnBackground());
  // The band layer has its own static question for this, and it must give the scheduler's answer.
  EXPECT_TRUE(BandLogicBase::appIsOnBackground());
  EXPECT_EQ(logic_->runTimerInterval(), std::nullopt);
  platform::runFor(600);
  EXPECT_THAT(calls(), IsEmpty());

  logic_->appWillEnterForeground();
  EXPECT_FALSE(BandLogicBase::appIsOnBackground());
  EXPECT_THAT(calls(), ElementsAre("sync"));
  EXPECT_EQ(logic_->runTimerInterval(), KVMainLogic::kRunInterval);
  // The request made on returning has not ended, so no pause has begun and the first tick asks
  // again.
  platform::runFor(60);
  EXPECT_THAT(calls(), ElementsAre("sync"));
}

TEST_F(KVMainLogicTest, ATickThatFindsTheUserSignedOutStopsTheTimer) {
  world_.login = false;
  platform::runFor(60);
  EXPECT_EQ(logic_->runTimerInterval(), std::nullopt);
  // Only the answer changes here and no sign-in is posted; the tick that found the user signed out
  // ended the timer, so nothing notices.
  world_.login = true;
  platform::runFor(600);
  EXPECT_THAT(calls(), IsEmpty());
}

TEST_F(KVMainLogicTest, SignOutStopsTheTimerAndSignInLeavesItStoppedUntilSomethingRestartsIt) {
  // A band is bound as well, yet sign-out stops the phone source because it is working; the
  // binding is not what decides.
  world_.motionWorking = true;
  base::NotificationCenter::defaultCenter().postNotificationName("KVDidLogOutNotification");
  platform::runUntilIdle();
  EXPECT_EQ(logic_->runTimerInterval(), std::nullopt);
  EXPECT_THAT(calls(), ElementsAre("phone stop", "band logout"));

  base::NotificationCenter::defaultCenter().postNotificationName("KVDidLoginNotification");
  platform::runUntilIdle();
  EXPECT_THAT(calls(), ElementsAre("band login"));
  platform::runFor(600);
  EXPECT_THAT(calls(), IsEmpty());
  // A direct request needs no running timer. It is the success reported afterwards that starts the
  // ticks again.
  logic_->syncDataWithForce(false);  // the home screen's request
  EXPECT_THAT(calls(), ElementsAre("sync"));

  bandSynchronised();
  EXPECT_EQ(logic_->runTimerInterval(), KVMainLogic::kRunInterval);
}

TEST_F(KVMainLogicTest, ThePhoneStepSourceFollowsTheAccountAndTheBinding) {
  struct Case {
    const char* name;
    bool bound;
    bool working;
    std::function<void(KVMainLogic&)> event;
    std::vector<std::string> calls;
  };
  auto post = [](const char* name) {
    return [name](KVMainLogic&) {
      base::NotificationCenter::defaultCenter().postNotificationName(name);
      platform::runUntilIdle();
    };
  };
  // The lists are compared whole, so order counts: the phone source is started or stopped before
  // the band is signed in or out. A launch already signed in only marks the source as working and
  // does not start it.
  const Case cases[] = {
      {"sign-in without a band", false, false, post("KVDidLoginNotification"), {"phone start", "band login"}},
      {"sign-in with a band", true, false, post("KVDidLoginNotification"), {"band login"}},
      {"launch signed in without a band",
       false,
       false,
       post("KVG2MainVCWithoutLoginNotification"),
       {"phone marked working"}},
      {"launch signed in with a band", true, false, post("KVG2MainVCWithoutLoginNotification"), {}},
      {"sign-out with the phone counting", false, true, post("KVDidLogOutNotification"), {"phone stop", "band logout"}},
      {"sign-out with a band", true, false, post("KVDidLogOutNotification"), {"band logout"}},
      {"a band bound while the phone counts",
       true,
       true,
       [](KVMainLogic& l) { l.userHadBindPeripheral(); },
       {"phone stop"}},
      {"a band bound, the phone idle", true, false, [](KVMainLogic& l) { l.userHadBindPeripheral(); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One scheduler serves all cases, so both answers are set each time; the start and stop
    // callbacks of an earlier case may have changed the working flag.
    world_.bound = c.bound;
    world_.motionWorking = c.working;
    c.event(*logic_);
    EXPECT_EQ(calls(), c.calls);
  }
}

TEST_F(KVMainLogicTest, AnUnbindMarksItselfAndItsEndHandsOverToThePhone) {
  world_.bandStates.sendNext(kBandStateUnbindStarted);
  EXPECT_TRUE(logic_->isUnbinding());
  // A band due for an upgrade is not synchronised while it is being unbound.
  world_.needUpgrade = true;
  // Even a forced request is refused while both hold, the unbinding and the due upgrade. Unbinding
  // alone does not refuse it, as the next request shows.
  logic_->syncDataWithForce(true);
  EXPECT_THAT(calls(), IsEmpty());
  world_.needUpgrade = false;
  logic_->syncDataWithForce(true);
  EXPECT_THAT(calls(), ElementsAre("sync"));

  world_.bandStates.sendNext(kBandStateUnbindFailed);
  EXPECT_FALSE(logic_->isUnbinding());
  EXPECT_THAT(calls(), IsEmpty());

  world_.bandStates.sendNext(kBandStateUnbindStarted);
  // Unlike the failed unbind, this hands over to the phone. The surroundings still report a bound
  // band, so the state itself brings the start.
  world_.bandStates.sendNext(kBandStateUnbound);
  EXPECT_FALSE(logic_->isUnbinding());
  EXPECT_THAT(calls(), ElementsAre("phone start"));
}

TEST_F(KVMainLogicTest, TheBandLayerReadsNothingOnceTheSchedulerIsGone) {
  logic_->appDidEnterBackground();
  EXPECT_TRUE(BandLogicBase::appIsOnBackground());
  // Drops the scheduler while it is in the background, so the false answer below shows that the
  // band layer no longer reads its flag. The sign-in posted afterwards must not reach the services
  // either.
  logic_.reset();
  EXPECT_FALSE(BandLogicBase::appIsOnBackground());
  base::NotificationCenter::defaultCenter().postNotificationName("KVDidLoginNotification");
  platform::runFor(120);
  EXPECT_THAT(calls(), IsEmpty());
}

}  // namespace
}  // namespace tarlin::test

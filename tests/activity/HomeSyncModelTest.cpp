// The home screen's sync model over sources the test drives: which band
// states reach the ring (and only during a synchronisation), the phone step
// counter's states, the percentage, and when the day changes.
#include "activity/HomeSyncModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "band/sync/BandLogic.h"
#include "platform/Console.h"

namespace {

using Ring = HomeSyncModel::Ring;

// Feeds the home screen's sync model from subjects the test sends on and records what comes out.
// Band states, band progress and phone states go in; ring states with their percentages, day
// changes and the call to update the goal rows come out. These outputs are noted in one common
// list as well, which is how the tests check the order between them. The tests send an event and
// compare the lists at once, so they rely on synchronous delivery.
class HomeSyncModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The callbacks read the fixture's members when they are called, so a test can change the
    // operation or the sign-in between two events.
    model = std::make_shared<HomeSyncModel>(HomeSyncModel::Sources{
        .bandStates = bandStates.asSignal(),
        .bandProgress = bandProgress.asSignal(),
        .phoneStates = phoneStates.asSignal(),
        .bandOperation = [this] { return operation; },
        .signedIn = [this] { return signedIn; },
        .updateReachedGoals = [this] { heard.push_back("goal rows"); },
    });
    watches.push_back(model->ring().subscribeNext([this](const HomeSyncModel::RingState& state) {
      rings.push_back(state.ring);
      heard.push_back("ring " + std::to_string(static_cast<int>(state.ring)));
      percents.push_back(state.percent);
    }));
    watches.push_back(model->dayChanged().subscribeNext([this](const HomeSyncModel::DayChange& change) {
      heard.push_back(change == HomeSyncModel::DayChange::band ? "day by band" : "day by phone");
    }));
    // Started after the watches are in place, so that nothing sent from the start on is missed.
    model->start();
  }
  // Has to spell a ring exactly as the watch in SetUp does, because `heard` is compared as text.
  static std::string ring(Ring r) { return "ring " + std::to_string(static_cast<int>(r)); }

  base::Subject<int64_t> bandStates;
  base::Subject<double> bandProgress;
  base::Subject<int64_t> phoneStates;
  // The defaults let a band state through and a day change happen; a test changes only the
  // condition it is about.
  int64_t operation = kBandOperSync;
  bool signedIn = true;
  std::shared_ptr<HomeSyncModel> model;
  std::vector<base::Subscription> watches;
  std::vector<Ring> rings;
  std::vector<double> percents;
  std::vector<std::string> heard;
};

TEST_F(HomeSyncModelTest, BandStatesReachTheRingOnlyWhileTheControllerSynchronises) {
  struct Case {
    int64_t state;
    // Empty means that the state must leave the ring alone, even during a synchronisation.
    std::optional<Ring> ring;
  };
  const Case cases[] = {
      {kBandStateConnecting, Ring::connecting}, {kBandStateConnectFailed, Ring::connectFailed},
      {kBandStateConnected, Ring::connected},   {kBandStateSyncStarted, Ring::syncStarted},
      {kBandStateSyncFailed, Ring::syncFailed}, {kBandStateSyncSucceeded, Ring::syncSucceeded},
      {kBandStateUnbindStarted, std::nullopt},  {kBandStateUnbindFailed, std::nullopt},
      {kBandStateUnbound, std::nullopt},        {kBandStateBluetoothOff, std::nullopt},
      {kBandStateBluetoothOn, std::nullopt},    {kBandStateDisconnected, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    rings.clear();
    bandStates.sendNext(c.state);
    EXPECT_EQ(rings, c.ring ? std::vector<Ring>{*c.ring} : std::vector<Ring>{});
  }

  // The same states during another operation: only the console hears them.
  for (int64_t other : {kBandOperNone, kBandOperConnect, kBandOperFwUpgrade, kBandOperUnbind}) {
    SCOPED_TRACE(other);
    operation = other;
    rings.clear();
    heard.clear();
    // A new capture for each operation, so the count of 2 below covers just the two states sent
    // next.
    platform::ConsoleCapture console = platform::Console::capture();
    bandStates.sendNext(kBandStateSyncStarted);
    bandStates.sendNext(kBandStateSyncSucceeded);
    EXPECT_TRUE(heard.empty());
    const auto lines = console.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "首页同步--->not sync operate type???"), 2);
  }
}

TEST_F(HomeSyncModelTest, ABandSynchronisationChangesTheDayAfterTheRingClosesForASignedInUserOnly) {
  bandStates.sendNext(kBandStateSyncStarted);
  bandStates.sendNext(kBandStateSyncSucceeded);
  // The day change must come third: a listener that reloads the day then finds the ring already
  // closed.
  EXPECT_EQ(heard, (std::vector<std::string>{ring(Ring::syncStarted), ring(Ring::syncSucceeded), "day by band"}));

  heard.clear();
  bandStates.sendNext(kBandStateSyncFailed);
  bandStates.sendNext(kBandStateConnectFailed);
  EXPECT_EQ(heard, (std::vector<std::string>{ring(Ring::syncFailed), ring(Ring::connectFailed)}))
      << "a failure changes nothing";

  heard.clear();
  // Signing out holds back only the day change; the ring still closes.
  signedIn = false;
  bandStates.sendNext(kBandStateSyncSucceeded);
  EXPECT_EQ(heard, std::vector<std::string>{ring(Ring::syncSucceeded)});
}

TEST_F(HomeSyncModelTest, ThePhonesStepsChangeTheDayAfterTheGoalRowsWereBroughtUpToDate) {
  signedIn = false;  // the step counter only counts for a signed-in user; the model does not ask again
  // State 1 starts the ring. Of the other four, one closes it as a success and a later one as a
  // failure; the remaining two pass without a sign.
  for (int64_t state : {1, 2, 0, 3, -1}) phoneStates.sendNext(state);
  EXPECT_EQ(heard, (std::vector<std::string>{ring(Ring::phoneStarted), ring(Ring::phoneSucceeded), "goal rows",
                                             "day by phone", ring(Ring::phoneFailed)}));
  operation = kBandOperFwUpgrade;
  heard.clear();
  phoneStates.sendNext(1);
  EXPECT_EQ(heard, std::vector<std::string>{ring(Ring::phoneStarted)}) << "whatever the band does";
}

TEST_F(HomeSyncModelTest, ThePercentageGoesOutWhateverTheOperationAndNothingAfterTheStop) {
  bandProgress.sendNext(12.5);
  // Unlike the band states, the percentage is not held back by another operation, so 40 arrives
  // just as 12.5 did.
  operation = kBandOperFwUpgrade;
  bandProgress.sendNext(40);
  EXPECT_EQ(rings, (std::vector<Ring>{Ring::progress, Ring::progress}));
  EXPECT_EQ(percents, (std::vector<double>{12.5, 40}));

  model->stop();
  // Back to the synchronisation, under which these events would get through, so the silence can
  // only come from the stop.
  operation = kBandOperSync;
  heard.clear();
  bandProgress.sendNext(50);
  bandStates.sendNext(kBandStateSyncSucceeded);
  phoneStates.sendNext(2);
  EXPECT_TRUE(heard.empty());
}

}  // namespace

/*
 * Takes the running screen through whole runs: countdown, recording, pausing, finishing, saving,
 * uploading and the detail screen, plus recovery of a run that was cut off. A simulated location
 * service feeds the track manager, a simulated band supplies steps, and a development cloud
 * receives the upload. Most runs go through startRun(), some simulated seconds, finish() and an
 * answer to the alert. Other tests call the track manager's callbacks directly to reach values a
 * simulated run would not produce. Routes and cloud handlers have to be set before the step that
 * uses them.
 */
#include "screens/run/KVRunningViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "screens/run/KVRunDetailBasicViewController.h"
#include "band/sync/BandLogic.h"
#include "devcloud/DevCloud.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "energy/TLEnergyEventManager.h"
#include "platform/Console.h"
#include "platform/ble/SimulatedCentral.h"
#include "platform/location/SimulatedLocation.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "sport/KVSportActivityStore.h"
#include "sport/KVSportTrackStore.h"
#include "support/ui/ScreenWorld.h"
#include "ui/hud/ZRProgressHUD.h"

namespace {

using platform::location::RouteLeg;
using tarlin::test::UiDriver;

class KVRunningViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Granted before the screen is shown, so that no prompt stands between the countdown and the
    // recording.
    location->setAuthorizationStatus(platform::location::AuthorizationStatus::AuthorizedAlways);
    platform::location::LocationServices::install(location);
  }
  void TearDown() override { platform::location::LocationServices::install(nullptr); }

  // North at `speed` m/s from the data world's park, fixes of 5 m.
  void route(double speed, double seconds = 3600) {
    // A speed of zero becomes a standing leg, which still yields fixes but no distance. That
    // separates a run without movement from one without a signal.
    platform::location::Route path;
    path.start = {31.2304, 121.4737};
    path.legs = {{speed > 0 ? RouteLeg::Kind::Move : RouteLeg::Kind::StandStill, seconds, speed, 0, 5}};
    location->playRoute(path);
  }
  // The screen pushed over the run home's place, counted down and running.
  void startRun() {
    navigation = world.showInNavigation(screen);
    // The countdown ends between 2.4 s and 2.5 s, so the recorder has just started when this
    // returns.
    world.advance(2.5);
    ASSERT_TRUE(screen->trackManager->isStarted());
  }
  std::shared_ptr<KVLongPressCircleButton> infoRing() const { return screen->infoView->pauseBtn.lock(); }
  // Tapping the ring pauses the run and brings out its two buttons; after half a second the left
  // one asks to finish. The alert, if there is one, is left for the test to answer.
  void finish() {
    auto ring = infoRing();
    ASSERT_TRUE(world.driver().tap(ring));
    world.advance(0.5);
    ASSERT_TRUE(world.driver().tap(ring->leftButton));
  }
  devcloud::DevCloud& cloud() const { return world.data().development().cloud(); }
  // Keeps just the sport requests, in the order sent, so other traffic of the signed-in world does
  // not disturb the comparison.
  std::vector<std::string> runPaths() const {
    std::vector<std::string> paths;
    for (const auto& request : cloud().requests()) {
      if (request.path.rfind("/v1/sport/", 0) == 0) paths.push_back(request.method + " " + request.path);
    }
    return paths;
  }
  // Gives null while another screen is on top, so the tests assert it before looking inside.
  std::shared_ptr<KVRunDetailBasicViewController> detail() const {
    return std::dynamic_pointer_cast<KVRunDetailBasicViewController>(navigation->topViewController());
  }

  std::shared_ptr<platform::location::SimulatedLocationServices> location =
      platform::location::SimulatedLocationServices::create();
  tarlin::test::ScreenWorld world{{.signedInWeek = true}};
  std::shared_ptr<KVRunningViewController> screen = std::make_shared<KVRunningViewController>();
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

// Follows one complete run from the countdown to the detail screen. The later tests each bend a
// single step of this path.
TEST_F(KVRunningViewControllerTest, ARunIsCountedDownRecordedWithBandStepsSavedUploadedAndDetailed) {
  platform::ConsoleCapture console = platform::Console::capture();
  route(3);
  navigation = world.showInNavigation(screen);
  // The recorder gets the same 10 m limit that keepsRun() applies when the run is finished.
  EXPECT_TRUE(screen->trackManager->minEffectiveDistance() == 10);
  EXPECT_FALSE(platform::ui::Application::sharedApplication().isIdleTimerDisabled());
  world.advance(2.4);
  EXPECT_FALSE(screen->trackManager->isStarted()) << "still counting down";
  world.advance(0.1);
  ASSERT_TRUE(screen->trackManager->isStarted());
  EXPECT_TRUE(platform::ui::Application::sharedApplication().isIdleTimerDisabled());
  EXPECT_TRUE(screen->runBandDispose.isActive()) << "the band was connected at the start";
  // At 3 m/s a minute gives about 180 m, well over the limit, and 60 / 5 = 12 readings of the
  // band's steps.
  world.advance(60);
  // The band's real-time steps, read every 5 s.
  const auto lines = console.lines();
  EXPECT_GE(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.rfind("[running realSteps ", 0) == 0; }),
            12);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[跑步2.0]无上次跑步数据, 开始新的跑步"), lines.end());
  EXPECT_EQ(screen->infoView->takeTimeLbl.lock()->text(), "00:01:00");
  EXPECT_NE(screen->infoView->distanceLbl.lock()->text(), "0.00");
  EXPECT_EQ(screen->infoView->gpsLbl.lock()->text(), "run_running_lbl_gpsStrong");
  EXPECT_EQ(screen->infoView->paceTitleLbl.lock()->text(), "run_running_lbl_pace");
  ASSERT_TRUE(screen->mapView.lock());
  EXPECT_FALSE(screen->mapView.lock()->overlays().empty()) << "the track is drawn live";

  // Emptied here so that the paths checked below start with the upload and not with requests made
  // during the run.
  cloud().clearRequests();
  finish();
  auto alert = screen->finishAlert();
  ASSERT_TRUE(alert && alert->isVisible());
  EXPECT_EQ(alert->tag(), KVRunningViewController::kFinishAlertTag);
  alert->buttonFirstOtherTapped();
  // Saving begins with the tap, and the step subscription ends in the same moment, without waiting
  // for the upload.
  EXPECT_TRUE(screen->isSaving());
  EXPECT_FALSE(screen->runBandDispose.isActive());
  world.advance(3);
  EXPECT_FALSE(screen->isSaving());
  ASSERT_TRUE(detail());
  EXPECT_EQ(detail()->fromType, 1u);
  ASSERT_TRUE(detail()->summaryItem);
  // The detail must show the run just recorded; the data world already holds another one.
  EXPECT_EQ(detail()->summaryItem->trackId, screen->trackManager->summaryItem().trackId);
  // Detail, then summary, then the statistics.
  const auto paths = runPaths();
  ASSERT_GE(paths.size(), 4u);
  // The order matters: the summary follows only after the detail has been accepted, and the
  // statistics are fetched once both are in.
  EXPECT_EQ(paths[0], "POST /v1/sport/run/detail.json");
  EXPECT_EQ(paths[1], "POST /v1/sport/run/summary.json");
  for (size_t i = 2; i < paths.size(); ++i) EXPECT_EQ(paths[i], "GET /v1/sport/run/stat.json");
  const auto after = console.lines();
  EXPECT_NE(std::find(after.begin(), after.end(), "[跑步2.0]点击“结束跑步”按钮"), after.end());
  EXPECT_FALSE(platform::ui::Application::sharedApplication().isIdleTimerDisabled());
  bool finished = false;
  // Adds up over the whole list, so the event may stand anywhere among the day's events.
  for (const auto& event : TLEnergyEventManager::localEventsToday()) finished |= event.eventId == "1100003";
  EXPECT_TRUE(finished);
}

TEST_F(KVRunningViewControllerTest, AFailedUploadStillOpensTheDetail) {
  route(3);
  startRun();
  world.advance(30);
  // Replaced before the finish is confirmed, since the upload starts by itself after that.
  cloud().setHandler("POST", "/v1/sport/run/detail.json",
                     [](const devcloud::Request&) { return devcloud::Reply::json(500, base::json::object()); });
  finish();
  screen->finishAlert()->buttonFirstOtherTapped();
  world.advance(3);
  // The run is already saved on the phone, so a refused upload must not keep the user from seeing
  // it.
  ASSERT_TRUE(detail());
  EXPECT_EQ(detail()->fromType, 1u);
  EXPECT_EQ(runPaths().back(), "POST /v1/sport/run/detail.json") << "the upload stops at the first failure";
}

// The pause comes from tapping the ring, before the alert asks anything, so cancelling has to
// resume the recorder as well as put the ring back.
TEST_F(KVRunningViewControllerTest, CancellingTheFinishResumesTheRun) {
  route(3);
  startRun();
  world.advance(20);
  finish();
  EXPECT_EQ(screen->trackManager->state(), KVSportTrackStatePaused);
  screen->finishAlert()->buttonCancelTapped();
  // Checked without advancing the clock: the answer itself resumes the run.
  EXPECT_EQ(screen->trackManager->state(), KVSportTrackStateResumed);
  EXPECT_FALSE(infoRing()->isHidden());
  world.advance(1);
  EXPECT_TRUE(screen->trackManager->isStarted());
}

TEST_F(KVRunningViewControllerTest, ARunWithoutDistanceIsDroppedWithoutAQuestion) {
  route(0);
  startRun();
  world.advance(20);
  finish();
  // With nothing worth keeping there is no question to ask, so finish() alone leads off the
  // screen.
  EXPECT_FALSE(screen->finishAlert());
  world.advance(1);
  EXPECT_EQ(UiDriver::stackOf(*navigation).back(), "ViewController") << "popped back";
  EXPECT_FALSE(platform::ui::Application::sharedApplication().isIdleTimerDisabled());
  // The signed-in world brings one stored run. A count of two would mean that the dropped run had
  // been saved after all.
  EXPECT_EQ(KVSportTrackStore().totalSummaryCount(), 1) << "only the data world's run";
  // 10 m is dropped, 11 m kept.
  EXPECT_FALSE(KVRunningViewController::keepsRun(0));
  // The limit itself does not count as enough: the distance has to be greater than 10 m.
  EXPECT_FALSE(KVRunningViewController::keepsRun(10));
  EXPECT_TRUE(KVRunningViewController::keepsRun(11));
}

TEST_F(KVRunningViewControllerTest, ADetailThatCannotBeEncodedStillLeavesTheSavingState) {
  route(3);
  startRun();
  world.advance(30);
  finish();
  screen->finishAlert()->buttonFirstOtherTapped();
  // The clock has not moved since the tap, so the recorder has not yet reported its end and the
  // failure below arrives first.
  ASSERT_TRUE(screen->isSaving());
  // The recorder reports the failed encoding instead of the stopped state.
  screen->kvSportTrackManagerDidFailWithError(*screen->trackManager,
                                              base::Error{"KVSportDetailEncoder", 1, "no points"});
  EXPECT_FALSE(screen->isSaving());
  ASSERT_TRUE(detail());
  EXPECT_EQ(detail()->summaryItem->trackId, screen->trackManager->summaryItem().trackId);
  EXPECT_FALSE(platform::ui::Application::sharedApplication().isIdleTimerDisabled());
  world.advance(3);
  // The three are the root, the running screen and one detail. The recorder's real end arrives
  // during the last three seconds and must not push a second detail.
  EXPECT_EQ(UiDriver::stackOf(*navigation).size(), 3u) << "the late stopped state opens nothing more";
}

TEST_F(KVRunningViewControllerTest, BandStepValues) {
  route(3);
  startRun();
  // The subject belongs to the shared band logic that the screen subscribed to at the start, so a
  // value sent here travels the same way as one from the band.
  base::Subject<int64_t> steps = BandLogic::shareInstance()->stepsSignal();
  world.advance(1);
  // Read after the start because the band may already have supplied steps; the ignored values are
  // measured against this and not against zero.
  const int32_t before = screen->trackManager->currentDeviceStep();
  for (int64_t ignored : {int64_t{-1}, int64_t{0}}) {
    // Neither a negative count nor zero may replace a good reading.
    steps.sendNext(ignored);
    world.settle();
    EXPECT_EQ(screen->trackManager->currentDeviceStep(), before) << ignored;
  }
  steps.sendNext(1234);
  world.settle();
  EXPECT_EQ(screen->trackManager->currentDeviceStep(), 1234);
  // The recorder keeps 32-bit steps. The largest 64-bit value is held at the 32-bit maximum; plain
  // narrowing would turn it into -1.
  steps.sendNext(std::numeric_limits<int64_t>::max());
  world.settle();
  EXPECT_EQ(screen->trackManager->currentDeviceStep(), std::numeric_limits<int32_t>::max());
}

// The band is looked for once, when the run starts. A band that comes into reach later is not
// picked up until the next run.
TEST_F(KVRunningViewControllerTest, WithoutABandAtTheStartNoStepSubscriptionForTheWholeRun) {
  world.data().central()->setState(platform::ble::ManagerState::poweredOff);
  // Gives the connection time to drop; the assertion after it makes sure the run really starts
  // without a band.
  world.advance(2);
  ASSERT_FALSE(BandLogic::shareInstance()->isConnectedBand());
  route(3);
  startRun();
  // Bluetooth returns and a full minute passes, ample for a reconnection, yet the subscription and
  // the kept connection must stay off.
  world.data().central()->setState(platform::ble::ManagerState::poweredOn);
  world.advance(60);
  EXPECT_FALSE(screen->runBandDispose.isActive());
  EXPECT_FALSE(BandLogic::shareInstance()->keepingConnectForRunTracker());
}

// Feeds the callbacks with ordinary, extreme and undefined values and reads the labels straight
// back, while a real run stays active behind them.
TEST_F(KVRunningViewControllerTest, FiguresAndGpsTables) {
  route(3);
  startRun();
  // Sends a step speed with a fixed, harmless pace and returns the text it produced on the panel.
  auto cadence = [&](double stepSpeed) {
    screen->kvSportTrackManagerUpdateRealPaceRealStepSpeed(*screen->trackManager, 0.3, stepSpeed);
    return screen->infoView->realStepsLbl.lock()->text();
  };
  // Steps are held between 0 and 330 and cut to whole numbers: 400 gives 330, -12 gives 0 and
  // 172.9 gives 172. NaN counts as 0, while infinity goes to the upper end.
  EXPECT_EQ(cadence(400), "330");
  EXPECT_EQ(cadence(0), "0");
  EXPECT_EQ(cadence(-12), "0");
  EXPECT_EQ(cadence(172.9), "172");
  EXPECT_EQ(cadence(std::nan("")), "0");
  EXPECT_EQ(cadence(std::numeric_limits<double>::infinity()), "330");
  // Requires merely that some text is shown, whatever the unit; the exact pace texts are tested
  // with the unit manager.
  for (double pace : {std::nan(""), std::numeric_limits<double>::infinity(), std::numeric_limits<double>::max()}) {
    screen->kvSportTrackManagerUpdateRealPaceRealStepSpeed(*screen->trackManager, pace, 100);
    EXPECT_FALSE(screen->infoView->paceLbl.lock()->text().empty());
  }
  // Makes sure that a huge time can be formatted at all; the readable results are checked in the
  // calls after the loop.
  for (int64_t seconds : {int64_t{-5}, int64_t{3725}, std::numeric_limits<int64_t>::max() / 2}) {
    screen->kvSportTrackManagerUpdateRunTime(*screen->trackManager, seconds);
  }
  // The two checks read different labels: the first the map side's, the second the panel's. One
  // callback has to fill both.
  screen->kvSportTrackManagerUpdateRunTime(*screen->trackManager, -5);
  EXPECT_EQ(screen->takeTimeLbl.lock()->text(), "00:00:00");
  screen->kvSportTrackManagerUpdateRunTime(*screen->trackManager, 3725);
  // 3725 = 1 × 3600 + 2 × 60 + 5.
  EXPECT_EQ(screen->infoView->takeTimeLbl.lock()->text(), "01:02:05");

  struct Gps {
    uint64_t level;
    const char* text;
    const char* mapIcon;
    const char* panelIcon;
  };
  // The strong level uses a different icon on the map than on the panel, while the weak one shares
  // its icon. An undefined level clears both text and icon instead of keeping the last one.
  for (const Gps& g : {Gps{0, "run_running_lbl_gpsWeak", "run_map_appbar_gps_icon_dis", "run_map_appbar_gps_icon_dis"},
                       Gps{2, "run_running_lbl_gpsStrong", "run_map_appbar_gps_icon", "run_ing_appbar_gps_icon"},
                       Gps{7, "", nullptr, nullptr}}) {
    screen->kvSportTrackManagerDidChangeGPSSignalState(*screen->trackManager, g.level);
    EXPECT_EQ(screen->gpsLbl.lock()->text(), g.text);
    EXPECT_EQ(screen->infoView->gpsLbl.lock()->text(), g.text);
    auto mapIcon = screen->gpsImgView.lock()->image();
    auto panelIcon = screen->infoView->gpsImgView.lock()->image();
    // An image may be missing, as for level 7, so null is compared as an empty name on both sides.
    EXPECT_EQ(mapIcon ? mapIcon->name() : "", g.mapIcon ? g.mapIcon : "");
    EXPECT_EQ(panelIcon ? panelIcon->name() : "", g.panelIcon ? g.panelIcon : "");
  }
  // Unknown recorder states change nothing.
  for (int64_t state : {int64_t{-7}, int64_t{42}})
    screen->kvSportTrackManagerDidChangeState(*screen->trackManager, state);
  EXPECT_TRUE(screen->trackManager->isStarted());
}

// Follows the switch to the map and back. The mode flag changes at the tap, but the map view stays
// visible until its closing animation is over.
TEST_F(KVRunningViewControllerTest, MapModeAndBack) {
  route(3);
  startRun();
  world.advance(5);
  ASSERT_TRUE(world.driver().tap(screen->infoView->switchBtn.lock()));
  EXPECT_TRUE(screen->isMapMode);
  EXPECT_FALSE(screen->mapModeView->isHidden());
  // The status bar turns dark over the light map and has to turn light again over the panel.
  EXPECT_EQ(platform::ui::Application::sharedApplication().statusBarStyle(), platform::ui::StatusBarStyle::darkContent);
  world.advance(1);
  // The first position centred the map; the marker follows.
  ASSERT_TRUE(screen->currentAnnotation);
  ASSERT_TRUE(world.driver().tap(screen->switchBtn.lock()));
  EXPECT_FALSE(screen->isMapMode);
  // 0.29 s and then 0.31 s lie on either side of a 0.3 s animation, so hiding the view too early
  // fails as well as too late.
  world.advance(0.29);
  EXPECT_FALSE(screen->mapModeView->isHidden());
  world.advance(0.02);
  EXPECT_TRUE(screen->mapModeView->isHidden());
  // A mask left on the layer would go on clipping the map the next time it is shown.
  EXPECT_FALSE(screen->mapModeView->layer()->mask());
  EXPECT_EQ(platform::ui::Application::sharedApplication().statusBarStyle(),
            platform::ui::StatusBarStyle::lightContent);
}

}  // namespace

namespace {

// Loses a run first and then opens the screen, which should find the stored points, draw them and
// carry on from there.
TEST_F(KVRunningViewControllerTest, AnInterruptedRunIsRecoveredAndItsStoredTrackDrawnFirst) {
  route(3);
  {
    // A run the application lost mid-way: its points and recovery row stay.
    auto lost = KVSportTrackManager::create(30, 1, 70, 175);
    // Started without a screen. The manager goes out of scope after 40 s without being stopped,
    // which leaves its stored data as a sudden end of the application would.
    ASSERT_TRUE(lost->start());
    world.advance(40);
  }
  world.settle();
  // Capture starts after the lost run, so the line looked for below was written by the screen
  // under test.
  platform::ConsoleCapture console = platform::Console::capture();
  navigation = world.showInNavigation(screen);
  // Stops close to the end of the countdown, leaving hardly any time for new fixes; more than five
  // overlays must therefore come from the stored track.
  world.advance(2.46);
  world.settle();
  const auto lines = console.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[跑步2.0]有上次跑步数据, 恢复后继续"), lines.end());
  ASSERT_TRUE(screen->trackManager->isStarted());
  EXPECT_GT(screen->mapView.lock()->overlays().size(), 5u) << "the stored track, before any new fix";
}

}  // namespace

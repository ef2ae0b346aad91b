/*
 * Runs ScaleBGScanLogic against a simulated scale and checks which advertised readings reach its
 * delegate. A test starts the scan, lets the simulated scale advertise, moves time on with
 * runFor() and looks at what the PartRecorder collected. Readings pass only from the bound MAC,
 * and one taken after stepping off passes only in baby mode. The later tests follow the life of a
 * scan: a second start, a stop, running out of time and the loss of Bluetooth.
 */
#include "scalecontrol/ScaleBGScanLogic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BoundScaleWorld.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/profile/ScaleGatt.h"
#include "platform/Dispatch.h"
#include "scalecontrol/KVScaleInfo.h"

namespace scalecontroltest {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ScaleBGScanLogicTest : public BoundScaleWorld {
 protected:
  void TearDown() override {
    // A running scan could restart itself into the next test, so it is stopped first. The check
    // covers tests that never call start().
    if (logic_) logic_->stopBGScanTask();
    BoundScaleWorld::TearDown();
  }

  void start(int64_t scanSeconds = ScaleBGScanLogic::kScanWaitSeconds) {
    logic_ = ScaleBGScanLogic::initWithDelegate(recorder_, scanSeconds);
    logic_->startBGScanTask();
    // This second counts towards the scan time, which matters to tests that pass a short
    // scanSeconds.
    platform::runFor(1);
  }

  std::vector<double> weights() const {
    std::vector<double> out;
    // Rounded to one decimal, so that small conversion errors in the weight do not break exact
    // comparisons.
    for (const auto& r : recorder_->readings()) out.push_back(std::round(r.model.kgWeight * 10) / 10);
    return out;
  }

  std::shared_ptr<PartRecorder> recorder_ = std::make_shared<PartRecorder>();
  std::shared_ptr<ScaleBGScanLogic> logic_;
};

TEST_F(ScaleBGScanLogicTest, DeliversTheBoundScalesReadingsOnTheMainThreadButNotSteppingOff) {
  start();
  ASSERT_TRUE(logic_->isWorking());
  EXPECT_EQ(logic_->macAddr(), kMac);
  // Two unstable steps come before the stable value: 62.5 * 0.6 = 37.5 and 62.5 * 0.8 = 50.
  scale_->stepOn(62.5, 500, {.unstableSteps = 2, .interval = 0.5, .holdStable = 2, .holdSteppedOff = 2});
  platform::runFor(10);
  // 60 % and 80 % of the weight, then the stable reading; the stepped-off one is dropped.
  EXPECT_THAT(weights(), ElementsAre(37.5, 50.0, 62.5));
  auto readings = recorder_->readings();
  ASSERT_EQ(readings.size(), 3u);
  EXPECT_TRUE(readings[2].model.isStableData);
  for (const auto& r : readings) {
    EXPECT_TRUE(r.onMain);
    EXPECT_FALSE(r.babyMode);
  }
}

TEST_F(ScaleBGScanLogicTest, BabyModeKeepsTheSteppedOffReading) {
  start();
  logic_->setIsBabyScaleMode(true);
  // No unstable steps, so just two readings are due: the stable one and the one after stepping
  // off.
  scale_->stepOn(20, 500, {.unstableSteps = 0, .interval = 0.5, .holdStable = 2, .holdSteppedOff = 2});
  platform::runFor(10);
  auto readings = recorder_->readings();
  ASSERT_EQ(readings.size(), 2u);
  EXPECT_TRUE(readings[0].babyMode);
  EXPECT_TRUE(readings[1].model.isLeaveScale);
}

TEST_F(ScaleBGScanLogicTest, IgnoresAnotherScaleAndEmptyServiceData) {
  auto other = addScale({0xF0, 0x11, 0x22, 0x33, 0x44, 0x66});
  start();
  other->stepOn(80);
  // The bound scale still advertises, but with no service data there is no weight to deliver.
  scale_->setAdvertisedReading(base::Bytes{});
  platform::runFor(10);
  EXPECT_THAT(recorder_->readings(), IsEmpty());
}

// A MAC stored by its last six digits is widened with 880F10 before the comparison.
TEST_F(ScaleBGScanLogicTest, WidensASixDigitStoredMac) {
  auto widened = addScale({0x88, 0x0F, 0x10, 0x33, 0x44, 0x55});
  // Only six digits are saved, so the scan has to build the full MAC itself: 880F10 + 334455.
  bind("334455", "");
  start();
  EXPECT_EQ(logic_->macAddr(), "880F10334455");
  widened->stepOn(70, 500, {.unstableSteps = 0});
  platform::runFor(3);
  EXPECT_THAT(weights(), ElementsAre(70.0));
}

TEST_F(ScaleBGScanLogicTest, RecognitionKeepsWhatItSawAndNeedsTheExactMac) {
  struct Case {
    std::string mac;
    bool recognised;
  };
  // The match is on the whole text and minds the case; an empty MAC matches nothing.
  for (const Case& c : {Case{kMac, true}, Case{"F01122334456", false}, Case{"f01122334455", false}, Case{"", false}}) {
    BLEPeripheralModal record;
    EXPECT_EQ(ScaleBGScanLogic::processScannedPeripheralWithAdvDict(record, scale_->advertisement(), c.mac),
              c.recognised)
        << c.mac;
    // Name and MAC are filled in even for a refused scale. Only the type depends on the match.
    EXPECT_EQ(record.localName(), "RVBCS");
    EXPECT_EQ(record.macAddr(), kMac);
    EXPECT_EQ(record.type() == "pScale", c.recognised) << c.mac;
  }
}

TEST_F(ScaleBGScanLogicTest, StartingTwiceRunsOneScanAndStopOnlyClearsWhenIdle) {
  start();
  const int scans = sim_->scanStartCount();
  logic_->startBGScanTask();
  platform::runFor(1);
  // The second start must be ignored while the first scan runs. A second scan could also deliver
  // the same weight twice, hence the single reading expected below.
  EXPECT_EQ(sim_->scanStartCount(), scans);
  scale_->stepOn(60, 500, {.unstableSteps = 0});
  platform::runFor(3);
  EXPECT_EQ(recorder_->readings().size(), 1u);

  // This one was never started, so stopping it has no scan to end and must leave it idle with an
  // empty MAC.
  auto idle = ScaleBGScanLogic::initWithDelegate(recorder_);
  idle->stopBGScanTask();
  EXPECT_FALSE(idle->isWorking());
  EXPECT_EQ(idle->macAddr(), "");
}

TEST_F(ScaleBGScanLogicTest, AStoppedScanReportsItsEndAndStaysStopped) {
  start();
  logic_->stopBGScanTask();
  // Longer than the pause after which a scan that ran out starts again, so a wrong restart would
  // show here.
  platform::runFor(10);
  EXPECT_FALSE(logic_->isWorking());
  EXPECT_THAT(recorder_->states(), ElementsAre(ScaleStateNotConnected));
  const int scans = sim_->scanStartCount();
  scale_->stepOn(60);
  platform::runFor(10);
  EXPECT_THAT(recorder_->readings(), IsEmpty());
  EXPECT_EQ(sim_->scanStartCount(), scans);
}

TEST_F(ScaleBGScanLogicTest, AScanThatRunsOutStartsAgainAfterAShortPause) {
  start(5);  // one second of it gone
  // 1 s in start() plus 4.3 s makes 5.3 s: the 5 s scan is over and the pause has begun.
  platform::runFor(4.3);
  EXPECT_THAT(recorder_->states(), ElementsAre(ScaleStateNotConnected));
  EXPECT_FALSE(logic_->isWorking());
  // Now at 6.8 s, by which time the new scan must be running; the weight below shows that it also
  // delivers.
  platform::runFor(1.5);
  EXPECT_TRUE(logic_->isWorking());
  scale_->stepOn(66, 500, {.unstableSteps = 0});
  platform::runFor(2);
  EXPECT_THAT(weights(), ElementsAre(66.0));
}

TEST_F(ScaleBGScanLogicTest, BluetoothLeavingEndsTheScanWithoutARestart) {
  for (auto state : {platform::ble::ManagerState::poweredOff, platform::ble::ManagerState::unauthorized,
                     platform::ble::ManagerState::resetting}) {
    // The round before left Bluetooth unusable, and a scan would not start without it.
    sim_->setState(platform::ble::ManagerState::poweredOn);
    platform::runFor(1);
    // A new recorder for each round keeps the states apart, so that exactly one end is counted per
    // scan.
    recorder_ = std::make_shared<PartRecorder>();
    start();
    ASSERT_TRUE(logic_->isWorking());
    sim_->setState(state);
    // Far longer than the restart pause, so the scan must have stayed down and not merely been
    // waiting.
    platform::runFor(30);
    EXPECT_THAT(recorder_->states(), ElementsAre(ScaleStateNotConnected)) << static_cast<int>(state);
    EXPECT_FALSE(logic_->isWorking()) << static_cast<int>(state);
  }
}

TEST_F(ScaleBGScanLogicTest, NothingStartsWithoutABoundScaleOrWithBluetoothOff) {
  KVScaleInfo::defaultScaleInfo()->updateScaleHasBindIfBindWithMacAddrDeviceIDPeripheralUUIDFirmwareV(false, "", "", "",
                                                                                                      "");
  start();
  EXPECT_FALSE(logic_->isWorking());
  bind(kMac, "");
  sim_->setState(platform::ble::ManagerState::poweredOff);
  platform::runFor(1);
  // Now the bind is there but Bluetooth is off, the reverse of the first half: either one missing
  // is enough to prevent a start.
  logic_->startBGScanTask();
  EXPECT_FALSE(logic_->isWorking());
}

}  // namespace
}  // namespace scalecontroltest

/*
 * Drives the band's operating room against a simulated band: how an action's text picks a GATT
 * operation, how a firmware image is cut up and paced, and how transfers and other tasks fail. The
 * fixture connects the band before each of its tests. Tasks go through helpers such as run, or are
 * added to the room on its worker when a test must reach the room directly. Outcomes are read from
 * the task's received data and from what the simulated band recorded, and platform::runFor moves
 * time on.
 */
#include "ble/band/BLEORBand.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "support/SimulatedDevicesWorld.h"
#include "ble/core/BLEBandTask.h"
#include "ble/core/BLETask.h"
#include "foundation/KVCRC.h"
#include "platform/Console.h"
#include "platform/ble/Central.h"
#include "support/TestSupport.h"

namespace tarlin::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(BLEORBandDispatch, FirstMatchingRuleChoosesTheOperation) {
  struct Case {
    const char* action;
    std::optional<GattOperation> operation;
  };
  // Where a text holds two operation words, the earlier rule wins: wait.read.x waits and
  // notify.write.x is a notify. A longwrite other than fwData does not fall back to a plain write,
  // and discoverService with an added s matches nothing.
  const Case cases[] = {
      {"discoverService", GattOperation::discoverServices},
      {"discoverServices", std::nullopt},
      {"bandCharacter.discover0", GattOperation::discoverCharacteristics},
      {"longwrite.fwData", GattOperation::longWrite},
      {"longwrite.other", std::nullopt},
      {"wait.read.x", GattOperation::wait},
      {"watch.notify.x", GattOperation::watch},
      {"notify.write.x", GattOperation::notify},
      {"read.write.x", GattOperation::read},
      {"write.setGoal", GattOperation::write},
      {"center.scan", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BLEOperatingRoom::bandOperationForAction(c.action), c.operation) << c.action;
  }
}

class BLEORBandTest : public SimulatedDevicesWorld {
 protected:
  void SetUp() override {
    SimulatedDevicesWorld::SetUp();
    connectBand();
  }

  // Runs a firmware transfer of `image` and records the progress it reports.
  bool transfer(const base::Bytes& image) {
    return run("longwrite.fwData", [&](BLETask& t) {
      t.setSDDataValue(image);
      base::Subject<double> progress;
      // A destroyed Subscription unsubscribes, so the task keeps this one; otherwise recording
      // would stop when the lambda returns.
      t.keepSubscription(progress.subscribeNext([this](double v) {
        std::lock_guard lock(mutex_);
        progress_.push_back(v);
      }));
      t.receivedata().setProgressSignal(progress);
    });
  }

  // Returns a copy taken under the lock, so callers can compare it without holding the mutex.
  // Values of several transfers in one test would add up in the same list.
  std::vector<double> progress() {
    std::lock_guard lock(mutex_);
    return progress_;
  }

  static base::Bytes image(size_t size) {
    base::Bytes out(size);
    // Gives 3, 10, 17 and so on modulo 256. The pattern repeats only after 256 bytes, so
    // neighbouring packets differ and a lost or swapped one shows when images are compared.
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i * 7 + 3);
    return out;
  }

  std::mutex mutex_;  // guards progress_
  std::vector<double> progress_;
};

TEST_F(BLEORBandTest, AnActionNoRuleTakesFailsWithItsText) {
  auto t = task("blink.led");
  // sync returns once the room has taken and refused the task, so the checks below need no
  // waiting.
  worker_->sync([&] { bandRoom()->addTaskToQueue(t); });
  EXPECT_EQ(t->receivedata().status(), kBLEStatusFailed);
  EXPECT_EQ(t->receivedata().msg(), "ORBAND:(blink.led) not find operation error !!");
  EXPECT_TRUE(t->waitOver());
  EXPECT_EQ(bandRoom()->currentTask(), nullptr);
  EXPECT_TRUE(run("read.BatteryInfo"));  // the room is free for the next task
}

struct TransferCase {
  size_t size;
  // Packets carry 20 bytes and the last one the rest: 45 bytes go as 20, 20 and 5.
  std::vector<size_t> packets;
  // One value per packet, rounded down: for 45 bytes, 20/45 gives 44, 40/45 gives 88, and the last
  // packet 100.
  std::vector<double> progress;
  // A pause follows 260 bytes, or 13 packets, only if more data is left. An image of 520 bytes
  // therefore pauses once, not twice.
  double pauses;  // seconds of 450 ms pauses
};

// WithParamInterface adds just the parameter; TestWithParam would bring in a second testing::Test
// base beside the fixture's own.
class BLEORBandTransferTest : public BLEORBandTest, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(BLEORBandTransferTest, SendsPacketsReportsWholePercentsAndPausesEvery260Bytes) {
  const TransferCase& c = GetParam();
  VirtualStopwatch watch;
  ASSERT_TRUE(transfer(image(c.size))) << last_->receivedata().msg();
  EXPECT_EQ(last_->receivedata().status(), kBLEStatusDone);
  platform::runFor(1);  // packets still in flight reach the band
  EXPECT_THAT(band_->firmwarePacketSizes(), ElementsAreArray(c.packets));
  EXPECT_THAT(progress(), ElementsAreArray(c.progress));
  // The extra 1 is the second run above. The upper bound lies one pause higher, so a pause too
  // many fails the test just as a missing one does.
  EXPECT_GE(watch.elapsed(), c.pauses + 1);
  EXPECT_LT(watch.elapsed(), c.pauses + 1 + 0.45);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BLEORBandTransferTest,
                         ::testing::Values(TransferCase{45, {20, 20, 5}, {44, 88, 100}, 0},
                                           TransferCase{40, {20, 20}, {50, 100}, 0}, TransferCase{19, {19}, {100}, 0},
                                           TransferCase{300,
                                                        std::vector<size_t>(15, 20),
                                                        {6, 13, 20, 26, 33, 40, 46, 53, 60, 66, 73, 80, 86, 93, 100},
                                                        0.45},
                                           TransferCase{520,
                                                        std::vector<size_t>(26, 20),
                                                        {3,  7,  11, 15, 19, 23, 26, 30, 34, 38, 42, 46, 50,
                                                         53, 57, 61, 65, 69, 73, 76, 80, 84, 88, 92, 96, 100},
                                                        0.45}));

TEST_F(BLEORBandTest, UpgradesTheBandFirmwareEndToEnd) {
  base::Bytes img = image(2000);
  img[0x420] = 0x11;  // the new version, 6.16.8.17, at 1056
  img[0x421] = 0x08;
  img[0x422] = 0x10;
  img[0x423] = 0x06;
  // Each step relies on the ones before it, hence ASSERT: after a failed step the later results
  // would mean nothing.
  ASSERT_TRUE(run("notify.Notify", [](BLETask& t) { t.setSDValueForKey(true, kEnableNotify); }));
  ASSERT_TRUE(run("write.fwInfo", [&](BLETask& t) { t.setSDDataValue(img); }));
  ASSERT_TRUE(run("wait.fmck"));
  ASSERT_TRUE(transfer(img));
  ASSERT_TRUE(run("wait.fmfinish"));
  EXPECT_EQ(band_->firmwareImage(), img);
  EXPECT_EQ(progress().back(), 100);
  ASSERT_TRUE(run("write.reboot"));
  // The version is stored lowest byte first: 11 08 10 06 reads as 0x06100811, which is 6.16.8.17.
  EXPECT_EQ(band_->deviceRecord().firmwareVersion, 0x06100811u);
}

TEST_F(BLEORBandTest, ALinkLostMidTransferFailsTheTask) {
  base::Bytes img = image(2000);
  // The image needs 100 packets, so the link goes long before the end.
  band_->setMisbehaviour({.dropLinkAfterPackets = 30});
  EXPECT_FALSE(transfer(img));
  EXPECT_EQ(last_->receivedata().status(), kBLEStatusFailed);
  EXPECT_EQ(last_->receivedata().msg(), "write longwrite.fwData error");
  // A failed transfer must never have reported 100, or a listener would take it for finished.
  EXPECT_THAT(progress(), ::testing::Not(Contains(100)));
  EXPECT_LT(band_->firmwarePacketSizes().size(), 30u);
  EXPECT_TRUE(band_->firmwareImage().empty());
}

TEST_F(BLEORBandTest, BluetoothOffBetweenPacketsStopsTheTransfer) {
  auto t = task("longwrite.fwData");
  t->setSDDataValue(image(2000));
  // Starts at -1 so that a callback that never came can be told from one that reported failure.
  std::atomic<int> result{-1};
  t->beNotify([&](bool ok) { result = ok ? 1 : 0; });
  platform::runFor(0.2);  // the room sleeps in its first pause, after 260 bytes
  sim_->setState(platform::ble::ManagerState::poweredOff);
  platform::runFor(2);
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(t->receivedata().msg(), BLEORBand::kBluetoothOffUpgradeError);
  // 260 bytes are 13 packets of 20, so nothing may go out once the pause ends with Bluetooth off.
  EXPECT_EQ(band_->firmwarePacketSizes().size(), 13u);
}

TEST_F(BLEORBandTest, AnImageOf64KiBIsRefusedBeforeAnyPacket) {
  // 65536 is one byte more than the largest size accepted, 65535.
  EXPECT_FALSE(transfer(image(65536)));  // the profile refuses it
  EXPECT_EQ(last_->receivedata().msg(), "fill profile error");
  // A task that reaches the room anyway is refused there too.
  auto t = task("longwrite.fwData");
  t->setSDDataValue(image(65536));
  worker_->sync([&] { bandRoom()->addTaskToQueue(t); });
  EXPECT_EQ(t->receivedata().status(), kBLEStatusFailed);
  EXPECT_EQ(t->receivedata().msg(), "longwrite.fwData: firmware image of 65536 bytes, at most 65535 fit");
  // Gives a packet sent by mistake time to reach the band, so that the empty list below proves
  // something.
  platform::runFor(1);
  EXPECT_TRUE(band_->firmwarePacketSizes().empty());
}

TEST_F(BLEORBandTest, AWriteWithoutResponseIsDoneOnceHandedOver) {
  // The find command of this firmware goes to the Alert Level, which takes
  // writes without response only: no confirmation ever comes.
  VirtualStopwatch watch;
  EXPECT_TRUE(run("write.findband", [](BLETask& t) { t.setSDIntValue(3); }));
  EXPECT_LT(watch.elapsed(), 1.0);
  // Done means handed over, not arrived; the write still needs time to reach the band. The value 3
  // arrives as the single byte 03.
  platform::runFor(1);
  EXPECT_THAT(band_->received(), Contains("write 2A06 03"));
}

TEST_F(BLEORBandTest, ATaskWithoutARecordTakesTheBandRoomsRecord) {
  // connectBand gave the room its record.
  auto t = BLEBandTask::getTaskbyActionType("read.BatteryInfo");
  ASSERT_TRUE(waitOnWorker(t)) << t->receivedata().msg();
  // The task was created without a record, so the one found here was filled in from the room.
  EXPECT_EQ(t->senddata().pInfo(), record_);
  EXPECT_EQ(t->receivedata().data().size(), 10u);

  bandRoom()->setPinfo(nullptr);
  // Capturing must begin before the refused task runs, or its console line would be missed.
  auto capture = platform::Console::capture();
  auto refused = BLEBandTask::getTaskbyActionType("read.BatteryInfo");
  EXPECT_FALSE(waitOnWorker(refused));
  EXPECT_EQ(refused->receivedata().msg(), "fill profile error");
  EXPECT_THAT(capture.text(), ::testing::HasSubstr("sd.pInfo is nil!!!!!!!"));
}

}  // namespace
}  // namespace tarlin::test

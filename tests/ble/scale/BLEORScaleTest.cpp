/*
 * Runs the scale's operating room against a simulated scale. Tasks are made by action name, queued
 * in the room and judged by what the scale received, what the task holds afterwards and what the
 * console shows. The fixture connects the scale before each test, and last_ gives access to the
 * task that run() has just executed. Some tests fill a task, then change its data or cut the link
 * and queue it themselves, to reach checks in the room that the usual path does not get to.
 */
#include "ble/scale/BLEORScale.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "support/SimulatedDevicesWorld.h"
#include "base/Calendar.h"
#include "ble/core/BLECenterTask.h"
#include "ble/core/BLEPeripheral.h"
#include "ble/core/BLETask.h"
#include "ble/profile/ScaleCommand.h"
#include "ble/profile/ScaleGatt.h"
#include "platform/Console.h"
#include "support/TestSupport.h"

namespace tarlin::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

base::Bytes text(const std::string& s) { return base::Bytes(s.begin(), s.end()); }

// A byte depends on its index alone, so image(100) equals the first 100 bytes of image(250); the
// test with the lost link relies on that.
base::Bytes image(size_t size) {
  base::Bytes out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i * 7 + 3);
  return out;
}

class BLEORScaleTest : public SimulatedDevicesWorld {
 protected:
  void SetUp() override {
    SimulatedDevicesWorld::SetUp();
    connectScale();
  }

  // Runs a firmware transfer of `img` and records the progress it reports.
  bool transfer(const base::Bytes& img) {
    // The subscription is made before the task gets the signal, so no report can come too early to
    // be recorded.
    return run("longwrite.fwchunk", [&](BLETask& t) {
      t.setSDDataValue(img);
      base::Subject<double> progress;
      t.keepSubscription(progress.subscribeNext([this](double v) {
        std::lock_guard lock(progressMutex_);
        progress_.push_back(v);
      }));
      t.receivedata().setProgressSignal(progress);
    });
  }

  // Returns a copy taken under the lock. Nothing clears the values between transfers, so two
  // transfers in one test would add up.
  std::vector<double> progress() {
    std::lock_guard lock(progressMutex_);
    return progress_;
  }

  // Start of the lines the scale records for writes to the history characteristic; the payload
  // follows in hex.
  std::string history() const { return "write " + ScaleGatt::kHistory.toString() + " "; }

  std::mutex progressMutex_;  // guards progress_
  std::vector<double> progress_;
};

TEST_F(BLEORScaleTest, TheFirstScaleTaskCreatedAndRegisteredTheRoom) {
  ASSERT_NE(scaleRoom(), nullptr);
  EXPECT_EQ(scaleRoom()->operatingRoomType(), "orScale");
  EXPECT_EQ(scaleRoom()->myPeripheral()->oproom(), scaleRoom());
}

// The description masks the two identifying values and leaves out the bind date.
TEST_F(BLEORScaleTest, HoldsTheDeviceInformationItIsGiven) {
  KVScaleDeviceInfo info;
  info.companyId = "1";
  info.venderId = "343";
  info.productId = "0";
  info.productVersion = "1";
  info.serialNumber = "SIM0000001";
  info.deviceId = "5544330000221100";
  info.firmwareVersion = "V1.2.3";
  info.bindDate = kStartDate;
  scaleRoom()->setDeviceInfo(info);
  EXPECT_EQ(scaleRoom()->deviceInfo(), info);
  EXPECT_EQ(info.description(),
            "DeviceInfo: deviceID=******, serialNumber=******, companyId=1, vendorId=343, productId=0, "
            "productVersion=1, firmwareVersion=V1.2.3");
}

TEST_F(BLEORScaleTest, ReadsTheDeviceInformationAndPrintsItOnTheConsoleOnly) {
  struct Case {
    const char* action;
    base::Bytes value;
    bool identity;  // the serial number and the system id (which carries the address) show masked
  };
  const Case cases[] = {
      {"read.serialNumber", text("SIM0000001"), true},
      {"read.firmwareV", text("V1.2.3"), false},
      {"read.deviceId", {0xF0, 0x11, 0x22, 0, 0, 0x33, 0x44, 0x55}, true},
      {"read.PnpId", {1, 0x57, 0x01, 0x00, 0x00, 0x01, 0x00}, false},
  };
  for (const auto& c : cases) {
    // A new capture for each action keeps lines of an earlier one from satisfying the checks.
    auto capture = platform::Console::capture();
    ASSERT_TRUE(run(c.action)) << c.action << ": " << last_->receivedata().msg();
    EXPECT_EQ(last_->receivedata().data(), c.value) << c.action;
    // The exact line: a log line would carry the caller's location first.
    const std::string shown = c.identity ? "<******>" : base::describeBytes(c.value);
    EXPECT_THAT(capture.lines(), Contains("read data:" + shown)) << c.action;
    // The whole captured text is searched, so an identifying value printed by some other line
    // fails too.
    if (c.identity) EXPECT_THAT(capture.text(), Not(HasSubstr(base::describeBytes(c.value)))) << c.action;
  }
}

TEST_F(BLEORScaleTest, SetsTheScaleClockAndReadsItBack) {
  base::DateComponents c;
  c.year = 2025;
  c.month = 12;
  c.day = 31;
  c.hour = 23;
  c.minute = 59;
  c.second = 30;
  const base::Date when = base::Calendar::dateFromComponents(c).value();
  auto capture = platform::Console::capture();
  ASSERT_TRUE(run("write.curtime", [&](BLETask& t) { t.setSDDateValue(when); })) << last_->receivedata().msg();
  // The year goes low byte first: 2025 is 0x07E9, hence E9 07. Three zero bytes fill the record up
  // to ten.
  const base::Bytes written{0xE9, 0x07, 12, 31, 23, 59, 30, 0, 0, 0};
  EXPECT_THAT(capture.lines(), Contains("write : " + base::describeBytes(written) + ",2A2B"));
  EXPECT_THAT(capture.lines(), Contains("write data:" + base::describeBytes(written)));
  EXPECT_NEAR(scale_->scaleNow().timeIntervalSinceDate(when), 0, 1);
  ASSERT_TRUE(run("read.curtime"));
  // This holds while the scale's clock still shows second 30, so nothing that takes simulated time
  // may be put between the write and this read.
  EXPECT_EQ(last_->receivedata().data(), written);
}

// Command 1 asks for the count, 2 fetches the weighings and 4 empties the store. The notification
// has to be on before the wait, which otherwise fails at once.
TEST_F(BLEORScaleTest, RunsTheHistoryExchangeWithStoredWeighings) {
  const base::Date t = kStartDate.dateByAddingTimeInterval(-3600);
  scale_->storeWeighing({t, 62.5, 500});
  scale_->storeWeighing({t.dateByAddingTimeInterval(60), 62.4, 501});
  notifyAndWatch("notify.syncData", "watch.syncData");
  ASSERT_TRUE(run("write.syncCMD", [](BLETask& t) { t.setSDIntValue(1); }));
  ASSERT_TRUE(run("wait.syncData")) << last_->receivedata().msg();
  auto count = ScaleHistoryCount::parse(last_->receivedata().data());
  ASSERT_TRUE(count);
  EXPECT_EQ(count->count, 2);
  EXPECT_EQ(count->uid, 0u);

  ASSERT_TRUE(run("write.syncCMD", [](BLETask& t) {
    t.setSDIntValue(2);
    t.setCleanNotify();
  }));
  platform::runFor(1);
  auto values = watched();
  ASSERT_EQ(values.size(), 4u);  // the count answer, two weighings, the end
  // The watcher has seen the count answer too, so the weighings begin at index 1, in the order
  // they were stored. A single byte 3 ends them.
  EXPECT_EQ(values[1], scale_->reading({t, 62.5, 500}, true));
  EXPECT_EQ(values[2], scale_->reading({t.dateByAddingTimeInterval(60), 62.4, 501}, true));
  EXPECT_EQ(values[3], base::Bytes{3});
  ASSERT_TRUE(run("write.syncCMD", [](BLETask& t) { t.setSDIntValue(4); }));
  EXPECT_EQ(scale_->storedWeighingCount(), 0u);
  // Looks for the three writes among all that the scale received, without checking their order.
  // Commands 1 and 4 carry a four-byte user id, zero here; command 2 is a single byte.
  EXPECT_THAT(scale_->received(),
              ::testing::IsSupersetOf({history() + "0100000000", history() + "02", history() + "0400000000"}));
}

// With a count of zero, command 3 takes the place of command 2 before the closing 4. Filtering by
// prefix lets ElementsAre check the exact number and order of the history writes.
TEST_F(BLEORScaleTest, RunsTheHistoryExchangeWithoutWeighings) {
  notifyAndWatch("notify.syncData", "watch.syncData");
  ASSERT_TRUE(run("write.syncCMD", [](BLETask& t) { t.setSDIntValue(1); }));
  ASSERT_TRUE(run("wait.syncData"));
  EXPECT_EQ(ScaleHistoryCount::parse(last_->receivedata().data())->count, 0);
  ASSERT_TRUE(run("write.syncCMD", [](BLETask& t) { t.setSDIntValue(3); }));
  ASSERT_TRUE(run("write.syncCMD", [](BLETask& t) { t.setSDIntValue(4); }));
  std::vector<std::string> historyWrites;
  for (const auto& line : scale_->received())
    if (line.rfind(history(), 0) == 0) historyWrites.push_back(line);
  EXPECT_THAT(historyWrites, ElementsAre(history() + "0100000000", history() + "03", history() + "0400000000"));
}

// With the notification off no answer could arrive, so the wait is refused at once and does not
// sit out a timeout.
TEST_F(BLEORScaleTest, AWaitBeforeItsNotificationIsOnFailsAtOnce) {
  VirtualStopwatch watch;
  auto capture = platform::Console::capture();
  EXPECT_FALSE(run("wait.syncData"));
  EXPECT_LT(watch.elapsed(), 0.1);
  EXPECT_EQ(last_->receivedata().status(), kBLEStatusFailed);
  EXPECT_THAT(capture.lines(), Contains("wait error:"));
}

TEST_F(BLEORScaleTest, SetsConnectionParametersAndTheTestSwitch) {
  ASSERT_TRUE(run("write.leparam", [](BLETask& t) { t.setSDArrayValue({6, 12, 0, 300}); }));
  // The four numbers go out as little-endian 16-bit values: 300 is 0x012C, hence 2C 01.
  EXPECT_EQ(scale_->connectionParameters(), (base::Bytes{6, 0, 12, 0, 0, 0, 0x2C, 0x01}));
  ASSERT_TRUE(run("read.test"));
  EXPECT_FALSE(ScaleCommand::testSwitchIsSet(last_->receivedata().data()));
  ASSERT_TRUE(run("write.test"));
  ASSERT_TRUE(run("read.test"));
  EXPECT_TRUE(ScaleCommand::testSwitchIsSet(last_->receivedata().data()));
}

// Both watchers fill one list in order of arrival, so the battery notice has to be triggered
// before the live reading.
TEST_F(BLEORScaleTest, WatchersReceiveLowBatteryAndLiveReadings) {
  notifyAndWatch("notify.lowbattery", "watch.lowbattery");
  notifyAndWatch("notify.realtimedata", "watch.realtimedata");
  scale_->setLowBattery(12);
  const blesim::SimulatedScale::Weighing w{kStartDate, 70, 450};
  ASSERT_TRUE(scale_->sendLiveReading(w, false));
  platform::runFor(1);
  EXPECT_THAT(watched(), ElementsAre(base::Bytes{1, 12}, scale_->reading(w, false)));
  ASSERT_TRUE(run("read.lowbattery"));
  EXPECT_EQ(ScaleCommand::lowBatteryLevel(last_->receivedata().data()), 12);
}

// Such a task stays at started and raises no error, so its status does not tell that it is over;
// waitOver() and the empty currentTask() do. The error subscription comes before queueing so that
// an early error would be counted.
TEST_F(BLEORScaleTest, AnActionNoRuleTakesEndsWithoutErrorAndWithoutSuccess) {
  auto t = task("blink.led");
  std::atomic<int> errors{0};
  t->keepSubscription(t->receivedata().resultSignal().subscribeNextError({}, [&](const base::Error&) { ++errors; }));
  worker_->sync([&] { scaleRoom()->addTaskToQueue(t); });
  EXPECT_EQ(t->receivedata().status(), kBLEStatusStarted);
  EXPECT_EQ(t->receivedata().msg(), "start");
  EXPECT_EQ(errors.load(), 0);
  EXPECT_TRUE(t->waitOver());
  EXPECT_EQ(scaleRoom()->currentTask(), nullptr);
  EXPECT_TRUE(run("read.serialNumber"));  // the room is free for the next task
}

struct TransferCase {
  size_t size;
  std::vector<std::string> trace;  // what the scale received, in order
  std::vector<double> progress;
};

void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.size << " bytes"; }

std::vector<std::string> packets(size_t count, size_t size = 20) {
  return std::vector<std::string>(count, "data " + std::to_string(size));
}

// Joins two traces so that a table row reads in the order of the transfer.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<std::string> kConfirm{"control 00"};

class BLEORScaleTransferTest : public BLEORScaleTest, public ::testing::WithParamInterface<TransferCase> {};

// Progress is reported at each confirmation and as 100 at the end. With 200 bytes the second
// hundred completes the image, so there is one confirmation and the reports are 50 and 100. Shares
// are cut to whole percent: 100 of 120 bytes gives 83.
TEST_P(BLEORScaleTransferTest, ConfirmsEvery100BytesAndReportsProgressThere) {
  const TransferCase& c = GetParam();
  const base::Bytes img = image(c.size);
  ASSERT_TRUE(transfer(img)) << last_->receivedata().msg();
  EXPECT_EQ(last_->receivedata().status(), kBLEStatusDone);
  platform::runFor(1);  // packets still in flight reach the scale
  EXPECT_THAT(scale_->firmwareTrace(), ElementsAreArray(c.trace));
  EXPECT_THAT(progress(), ElementsAreArray(c.progress));
  EXPECT_EQ(scale_->firmwareBytesReceived(), img);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, BLEORScaleTransferTest,
    ::testing::Values(
        TransferCase{250, packets(5) + kConfirm + packets(5) + kConfirm + packets(2) + packets(1, 10), {40, 80, 100}},
        TransferCase{100, packets(5), {100}}, TransferCase{120, packets(5) + kConfirm + packets(1), {83, 100}},
        TransferCase{200, packets(5) + kConfirm + packets(5), {50, 100}},
        TransferCase{45, packets(2) + packets(1, 5), {100}}, TransferCase{19, packets(1, 19), {100}}));

// The lines are compared whole, spelling included. For 250 bytes the first number counts the full
// packets, 250 / 20 = 12, and the second the bytes left over, 250 - 240 = 10.
TEST_F(BLEORScaleTest, ATransferWritesItsTraceToTheConsole) {
  auto capture = platform::Console::capture();
  ASSERT_TRUE(transfer(image(250)));
  const std::string line(50, '=');
  std::vector<std::string> lines;  // the room's own lines, without the log's echo and the sim's
  for (const auto& l : capture.lines())
    if (l.rfind("[", 0) != 0 && l.rfind("<", 0) != 0) lines.push_back(l);
  // Output before the first separator line is dropped; from there to the end no extra line is
  // allowed.
  auto at = std::find(lines.begin(), lines.end(), line);
  ASSERT_NE(at, lines.end());
  EXPECT_THAT(std::vector<std::string>(at, lines.end()),
              ElementsAre(line, "totoal packets:12", "left packets:10", "data len:250(250)", line,
                          "progress send len:100/250 40.000000", "progress send len:200/250 80.000000", "write left:10",
                          "OK send len:250(250)"));
}

// Five packets go out, and the confirmation after them gets no answer. Progress is reported once a
// confirmation has succeeded, so there is none. The 30 seconds are virtual time.
TEST_F(BLEORScaleTest, AnUnconfirmedSyncEndsAfterThirtySeconds) {
  scale_->setMisbehaviour({.silent = true});
  VirtualStopwatch watch;
  EXPECT_FALSE(transfer(image(250)));
  EXPECT_EQ(last_->receivedata().status(), kBLEStatusFailed);
  EXPECT_EQ(last_->receivedata().msg(), "upgrade sync longwrite.fwchunk error");
  EXPECT_GE(watch.elapsed(), 30);
  EXPECT_LT(watch.elapsed(), 31);
  EXPECT_TRUE(progress().empty());
}

// Five of the seven packets are confirmed, which is 100 of 250 bytes or 40 percent; the other two
// are lost with the link. The next confirmation then fails with the same message as a timeout.
TEST_F(BLEORScaleTest, ALinkLostMidTransferFailsCleanly) {
  scale_->setMisbehaviour({.dropLinkAfterPackets = 7});
  EXPECT_FALSE(transfer(image(250)));
  EXPECT_EQ(last_->receivedata().status(), kBLEStatusFailed);
  EXPECT_EQ(last_->receivedata().msg(), "upgrade sync longwrite.fwchunk error");
  EXPECT_THAT(progress(), ElementsAre(40));
  platform::runFor(1);
  EXPECT_EQ(scale_->firmwareImage(), base::Bytes(image(100)));  // only what the first confirmation covered
  EXPECT_FALSE(scale_->isConnected());
  EXPECT_EQ(scaleRoom()->currentTask(), nullptr);
  EXPECT_FALSE(run("read.serialNumber"));  // the room is free, the scale gone
}

// The profile is filled while the scale is still connected and the link is cut before queueing.
// The message therefore speaks of a failed write, not of a failed sync as in the tests above.
TEST_F(BLEORScaleTest, ATransferToALostLinkSendsNothing) {
  auto t = task("longwrite.fwchunk");
  t->setSDDataValue(image(250));
  ASSERT_TRUE(t->fillProfile());
  auto disconnect = BLECenterTask::getTaskbyActionType("center.disconnect");
  disconnect->senddata().setPInfo(record_);
  ASSERT_TRUE(waitOnWorker(disconnect));
  worker_->sync([&] { scaleRoom()->addTaskToQueue(t); });
  EXPECT_EQ(t->receivedata().status(), kBLEStatusFailed);
  EXPECT_EQ(t->receivedata().msg(), "write longwrite.fwchunk error");
  platform::runFor(1);
  EXPECT_TRUE(scale_->firmwareTrace().empty());
}

TEST_F(BLEORScaleTest, AnImageOf64KiBIsRefusedBeforeAnyPacket) {
  EXPECT_FALSE(transfer(image(65536)));  // the profile refuses it
  EXPECT_EQ(last_->receivedata().msg(), "fill profile error");
  // A task that reaches the room anyway is refused there too.
  auto t = task("longwrite.fwchunk");
  t->setSDDataValue(image(250));
  ASSERT_TRUE(t->fillProfile());
  // The image is exchanged after fillProfile(), which would have refused this size, so that the
  // room's own check is reached.
  t->setSDDataValue(image(65536));
  worker_->sync([&] { scaleRoom()->addTaskToQueue(t); });
  EXPECT_EQ(t->receivedata().msg(), "longwrite.fwchunk: firmware image of 65536 bytes, at most 65535 fit");
  platform::runFor(1);
  EXPECT_TRUE(scale_->firmwareTrace().empty());
}

// The empty image is put in after filling for the same reason. The status stays at started, as
// neither success nor failure is reported.
TEST_F(BLEORScaleTest, AnEmptyImageInTheRoomSendsAndReportsNothing) {
  auto t = task("longwrite.fwchunk");
  t->setSDDataValue(image(20));
  ASSERT_TRUE(t->fillProfile());
  t->setSDDataValue({});
  worker_->sync([&] { scaleRoom()->addTaskToQueue(t); });
  EXPECT_EQ(t->receivedata().status(), kBLEStatusStarted);
  platform::runFor(1);
  EXPECT_TRUE(scale_->firmwareTrace().empty());
}

}  // namespace
}  // namespace tarlin::test

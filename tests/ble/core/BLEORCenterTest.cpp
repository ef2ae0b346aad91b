/*
 * Runs scan, cancel-scan, connect and disconnect tasks against a simulated central on virtual time
 * and checks their result, message and duration. The fixture puts a counting central between the
 * stack and the simulation: requests pass through the counter, while events come straight from the
 * simulation. A test that calls sim_ itself therefore leaves the count alone. Tasks are waited for
 * on a worker queue, so the test thread stays free to move the clock with runFor or to change the
 * devices meanwhile.
 */
#include "ble/core/BLEORCenter.h"

#include <gmock/gmock.h>

#include <atomic>

#include "BleCoreTestWorld.h"
#include "ble/core/BLECenterScanRecognitionProtocol.h"
#include "platform/Sync.h"
#include "support/TestSupport.h"

namespace tarlin::test {
namespace {

using platform::runFor;
using platform::ble::ConnectBehaviour;
using ::testing::ElementsAre;

// Accepts whatever is advertised, so the scan tests depend on which devices are present and not on
// a filter.
class AcceptAll : public BLECenterScanRecognitionProtocol {
 public:
  bool fillScannedPeripheralWithAdvDict(BLEPeripheralModal& record,
                                        const platform::ble::AdvertisementData& adv) override {
    // The bytes are taken as characters, with no conversion to hex digits. Without manufacturer
    // data the record's address is left as it was.
    if (adv.manufacturerData)
      record.setMacAddr(std::string(adv.manufacturerData->begin(), adv.manufacturerData->end()));
    record.setLocalName(adv.localName.value_or(""));
    return true;
  }
};

// Counts the cancellations the application asks of the platform.
class CountingCentral : public platform::ble::ForwardingCentral {
 public:
  using ForwardingCentral::ForwardingCentral;
  void cancelPeripheralConnection(const std::shared_ptr<platform::ble::Peripheral>& p) override {
    ++cancels;
    ForwardingCentral::cancelPeripheralConnection(p);
  }
  // Atomic because tasks run on other queues while the test thread reads the count.
  std::atomic<int> cancels{0};
};

class BLEORCenterTest : public BleCoreTest {
 protected:
  void SetUp() override {
    BleCoreTest::SetUp();
    counting_ = std::make_shared<CountingCentral>(sim_);
    auto sim = sim_;
    auto counting = counting_;
    // Must be installed before startStack(), which brings up the stack that is to use this
    // central. The lambda holds its own shared pointers instead of the fixture, so it stays valid
    // for as long as the factory is kept. The delegate and queue go to the simulation, but the
    // counting wrapper is what the caller gets.
    platform::ble::Central::installFactory(
        [sim, counting](std::weak_ptr<platform::ble::CentralDelegate> d, std::shared_ptr<platform::DispatchQueue> q,
                        const platform::ble::CentralOptions& o) -> std::shared_ptr<platform::ble::Central> {
          sim->attach(std::move(d), std::move(q), o);
          return counting;
        });
    startStack();
  }

  // Builds a new task on every call, so two calls give two distinct scans even with the same
  // recogniser. The cancel test relies on this.
  std::shared_ptr<BLECenterTask> scan(std::shared_ptr<BLECenterScanRecognitionProtocol> recogniser) {
    auto task = BLECenterTask::getTaskbyActionType("center.scan");
    task->setSDValueForKey(std::string("pBand"), kPeripheralType);
    task->setRecognitor(recogniser);
    return task;
  }
  std::shared_ptr<BLETask> connect(const platform::ble::SimulatedPeripheral& device) {
    auto task = BLECenterTask::getTaskbyActionType("center.connect");
    task->senddata().setPInfo(recordOf(device));
    return task;
  }
  std::shared_ptr<BLETask> disconnect(const platform::ble::SimulatedPeripheral& device) {
    auto task = BLECenterTask::getTaskbyActionType("center.disconnect");
    task->senddata().setPInfo(recordOf(device));
    return task;
  }

  std::shared_ptr<CountingCentral> counting_;
  std::shared_ptr<AcceptAll> acceptAll_ = std::make_shared<AcceptAll>();
};

// With no address asked for, nothing ends the scan early, so it takes the full default limit of 20
// s. Devices come in the order they were added: the fixture's band at index 0, "Second" at index
// 1.
TEST_F(BLEORCenterTest, ScanThatRunsOutOfTimeSucceedsWithWhatItAccepted) {
  sim_->addPeripheral(makeDevice("Second", "C80F10000002"));
  auto task = scan(acceptAll_);
  VirtualStopwatch watch;
  EXPECT_TRUE(waitOnWorker(task));
  EXPECT_EQ(watch.elapsed(), 20);
  ASSERT_EQ(task->receivedata().array().size(), 2u);
  EXPECT_EQ(task->receivedata().array()[1]->localName(), "Second");
  EXPECT_EQ(task->receivedata().status(), kBLEStatusDone);
  // the scan keeps running until a cancel-scan task removes it
  EXPECT_THAT(BLECenterManager::shareManager()->scanningTasks(), ElementsAre(task));

  auto cancel = BLECenterTask::getTaskbyActionType("center.cancelscan");
  cancel->setSDValueForKey(std::shared_ptr<BLETask>(task), kBLETask);
  EXPECT_TRUE(waitOnWorker(cancel));
  EXPECT_TRUE(BLECenterManager::shareManager()->scanningTasks().empty());
  EXPECT_FALSE(sim_->isScanning());
}

TEST_F(BLEORCenterTest, ScanThatAcceptsNothingFails) {
  sim_->removePeripheral(band_);
  auto task = scan(acceptAll_);
  // Shortens the default 20 s. Reaching the limit is a success when something was accepted and a
  // failure when the count is 0.
  task->setWaitTime(2);
  EXPECT_FALSE(waitOnWorker(task));
  EXPECT_EQ(task->receivedata().msg(), "ScanError.PeripheralCount:[0]");
  EXPECT_TRUE(task->receivedata().array().empty());
}

// After 5 s just the band has been seen and the wait is still open. "Second" then appears and ends
// the scan by second 6, far below the 20 s limit. The band accepted earlier stays in the result,
// hence two records.
TEST_F(BLEORCenterTest, ScanEndsAsSoonAsTheAddressAskedForIsSeen) {
  auto late = makeDevice("Second", "C80F10000002");
  auto task = scan(acceptAll_);
  task->setSDValueForKey(std::string("C80F10000002"), kScanSpecifiedMACADDR);
  bool ok = false;
  worker_->async([&] { ok = task->beWait(); });
  runFor(5);
  EXPECT_FALSE(task->waitOver());
  sim_->addPeripheral(late);
  runFor(1);
  // An empty job queued behind the wait: once it has run, beWait has returned and ok has been
  // written.
  onWorker([] {});
  EXPECT_TRUE(ok);
  EXPECT_EQ(task->receivedata().array().size(), 2u);
}

TEST_F(BLEORCenterTest, CancelScanOfATaskThatIsNotRunningLeavesTheListAlone) {
  auto running = scan(acceptAll_);
  // Handed straight to the manager, so the scan is running with no wait behind it that could end
  // it.
  BLECenterManager::shareManager()->addScanTask(running);
  auto cancel = BLECenterTask::getTaskbyActionType("center.cancelscan");
  // The first cancel names a task that was never started, the second names none. Both succeed, and
  // neither may stop the scan that is running.
  cancel->setSDValueForKey(std::shared_ptr<BLETask>(scan(acceptAll_)), kBLETask);
  EXPECT_TRUE(waitOnWorker(cancel));
  EXPECT_TRUE(waitOnWorker(BLECenterTask::getTaskbyActionType("center.cancelscan")));
  EXPECT_THAT(BLECenterManager::shareManager()->scanningTasks(), ElementsAre(running));
  EXPECT_TRUE(sim_->isScanning());
}

TEST_F(BLEORCenterTest, UnknownPeripheralKindRefusesTheScan) {
  auto task = scan(acceptAll_);
  // Replaces the kind set by scan(). The refusal comes before the task is listed, so no scan is
  // left to cancel.
  task->setSDValueForKey(std::string("pWatch"), kPeripheralType);
  EXPECT_FALSE(waitOnWorker(task));
  EXPECT_EQ(task->receivedata().msg(), "fill profile error");
  EXPECT_TRUE(BLECenterManager::shareManager()->scanningTasks().empty());
}

TEST_F(BLEORCenterTest, ConnectEndsByTheEventOrByTheTimeLimit) {
  struct Case {
    ConnectBehaviour behaviour;
    int64_t limit;
    bool ok;
    const char* msg;
    double seconds;
  };
  // A success leaves the message at "start". An accept or refuse arrives after 0.1 s, while a
  // timeout ends 0.01 s past its limit: 2 gives 2.01 and 0 gives 0.01, even though that device
  // would have accepted.
  const Case cases[] = {
      {ConnectBehaviour::accept, 30, true, "start", 0.1},
      {ConnectBehaviour::refuse, 30, false, "connect error", 0.1},
      {ConnectBehaviour::ignore, 2, false, "connect timeout", 2.01},
      {ConnectBehaviour::accept, 0, false, "connect timeout", 0.01},
  };
  for (const auto& c : cases) {
    band_->setConnectBehaviour(c.behaviour);
    auto task = connect(*band_);
    task->setWaitTime(c.limit);
    // The counter runs on through the cases, so each case compares against its own starting value.
    int cancels = counting_->cancels;
    VirtualStopwatch watch;
    EXPECT_EQ(waitOnWorker(task), c.ok);
    EXPECT_EQ(watch.elapsed(), c.seconds);
    EXPECT_EQ(task->receivedata().msg(), c.msg);
    // A timeout must withdraw the pending request from the platform, so the last two cases expect
    // one cancellation. A refused or completed connection expects none.
    EXPECT_EQ(counting_->cancels - cancels, c.ok || c.behaviour == ConnectBehaviour::refuse ? 0 : 1);
    EXPECT_EQ(BLECenterManager::shareManager()->currentTaskForPeripheral(sim_->peripheralFor(*band_)), nullptr);
    // Lets events still on their way pass before the link is reset, so the next case starts
    // disconnected. The reset goes to sim_ directly and is not counted.
    runFor(1);
    sim_->cancelPeripheralConnection(sim_->peripheralFor(*band_));
    runFor(1);
  }
}

TEST_F(BLEORCenterTest, ConnectingAConnectedPeripheralSucceedsAtOnce) {
  ASSERT_TRUE(waitOnWorker(connect(*band_)));
  VirtualStopwatch watch;
  EXPECT_TRUE(waitOnWorker(connect(*band_)));
  // A real connection would take 0.1 s, so 0 shows that no new one was awaited.
  EXPECT_EQ(watch.elapsed(), 0);
}

TEST_F(BLEORCenterTest, DisconnectSucceedsWhenThePeripheralEndsUpDisconnected) {
  EXPECT_TRUE(waitOnWorker(disconnect(*band_)));  // already disconnected: nothing asked of the platform
  EXPECT_EQ(counting_->cancels, 0);

  ASSERT_TRUE(waitOnWorker(connect(*band_)));
  EXPECT_TRUE(waitOnWorker(disconnect(*band_)));
  EXPECT_EQ(counting_->cancels, 1);
  EXPECT_EQ(sim_->peripheralFor(*band_)->state(), platform::ble::PeripheralState::disconnected);

  ASSERT_TRUE(waitOnWorker(connect(*band_)));
  sim_->setState(platform::ble::ManagerState::poweredOff);
  // Gives the power change time to reach the stack before the disconnect task looks at the state.
  runFor(1);
  EXPECT_TRUE(waitOnWorker(disconnect(*band_)));  // Bluetooth off counts as disconnected
}

// The slow connection starts on its own queue and is still pending when the fast one completes.
// Each task has to be ended by the event of its own peripheral: mixing them up would end the slow
// one early or leave one to time out.
TEST_F(BLEORCenterTest, TwoDevicesConnectAtTheSameTime) {
  auto scale = makeDevice("Scale", "C80F10000009");
  scale->setLatency(1.0);
  sim_->addPeripheral(scale);
  auto slow = connect(*scale);
  auto fast = connect(*band_);
  bool slowOk = false;
  auto other = platform::DispatchQueue::create("test.other");
  other->async([&] { slowOk = slow->beWait(); });
  EXPECT_TRUE(waitOnWorker(fast));
  other->sync([] {});
  EXPECT_TRUE(slowOk);
}

}  // namespace
}  // namespace tarlin::test

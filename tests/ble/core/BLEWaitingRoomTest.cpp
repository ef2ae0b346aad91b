/*
 * Runs band and scale tasks through the blocking beWait and the callback-based beNotify, and
 * checks results, threads and waiting times. SetUp leaves a scripted band connected and
 * discovered, and its record is attached to the band tasks. Waits are made from the worker queue
 * because the main thread is refused. Failures are scripted on the band before a task is sent, and
 * virtual time lets long waits be measured exactly.
 */
#include "ble/core/BLEWaitingRoom.h"

#include <gmock/gmock.h>

#include "BleCoreTestWorld.h"
#include "ble/core/BLEManifest.h"
#include "ble/core/BLESendData.h"
#include "platform/Sync.h"
#include "support/TestSupport.h"

namespace tarlin::test {
namespace {

using platform::ble::GattReply;
using platform::ble::ScriptedPeripheral;

base::Error busy() { return platform::ble::bleError(platform::ble::BleErrc::unlikelyError, "busy"); }

class BLEWaitingRoomTest : public BleCoreTest {
 protected:
  void SetUp() override {
    BleCoreTest::SetUp();
    startStack();
    record_ = connectAndDiscover(*band_);
  }

  // Builds the task without sending it. The single byte identifies the task in the band's write
  // log, which is how the tests see what ran and in which order.
  std::shared_ptr<BLETask> write(uint8_t byte) {
    auto task = bandTask("write.control", record_);
    task->setSDDataValue({byte});
    return task;
  }
  std::vector<base::Bytes> written() const {
    std::vector<base::Bytes> out;
    for (const auto& w : band_->writes()) out.push_back(w.value);
    return out;
  }

  std::shared_ptr<BLEPeripheralModal> record_;
};

TEST_F(BLEWaitingRoomTest, ChainRunsInOrderAndStopsAtAFailureUnlessItIsIgnored) {
  struct Case {
    bool middleFails;
    bool ignoreError;
    bool result;
    std::vector<base::Bytes> writes;
  };
  // In the second row the read fails, so the chain ends after {1} and the result is false. In the
  // third row the same failure is ignored, {3} is still written and the result is true.
  const Case cases[] = {
      {false, false, true, {{1}, {3}}},
      {true, false, false, {{1}}},
      {true, true, true, {{1}, {3}}},
  };
  for (const auto& c : cases) {
    // The failure is meant for the next read only. The chain has a single read, which uses it up,
    // so it does not carry over into the next row.
    if (c.middleFails) band_->scriptNext(ScriptedPeripheral::Request::read, GattReply::failed(busy()));
    // The band's log grows across the rows, so each row compares only the writes made after this
    // index.
    size_t before = band_->writes().size();
    auto first = write(1);
    auto middle = bandTask("read.info", record_);
    middle->setIgnoreErrorInOrderList(c.ignoreError);
    first->addNext(middle)->addNext(write(3));
    EXPECT_EQ(waitOnWorker(first), c.result);
    auto all = written();
    EXPECT_EQ(std::vector<base::Bytes>(all.begin() + before, all.end()), c.writes);
  }
}

TEST_F(BLEWaitingRoomTest, ResultIsTheLastTaskRun) {
  band_->scriptNext(ScriptedPeripheral::Request::write, GattReply::failed(busy()));
  auto first = write(1);
  first->setIgnoreErrorInOrderList(true);
  first->addNext(write(2));
  // The result is true although the first task failed, because it reflects the last task run. A
  // caller who needs to know about an ignored error must look at the status of that task.
  EXPECT_TRUE(waitOnWorker(first));
  EXPECT_EQ(first->receivedata().status(), kBLEStatusFailed);
}

TEST_F(BLEWaitingRoomTest, RefusedOnTheMainThreadWithoutReachingTheRoom) {
  auto task = write(9);
  size_t runs = room()->runLabels().size();
  EXPECT_FALSE(task->beWait());
  // Gives work that might have been queued by mistake five seconds to show up before the room's
  // labels are counted again.
  platform::runFor(5);
  EXPECT_EQ(room()->runLabels().size(), runs);
  EXPECT_EQ(task->receivedata().status(), kBLEStatusNotStarted);
}

// TestProfileCenter returns false for "write.unknown", so the task fails before the room performs
// anything. It is also marked as over, and no virtual time passes.
TEST_F(BLEWaitingRoomTest, RefusedProfileEndsTheWaitWithoutSleeping) {
  auto task = bandTask("write.unknown", record_);
  VirtualStopwatch watch;
  EXPECT_FALSE(waitOnWorker(task));
  EXPECT_EQ(watch.elapsed(), 0);
  EXPECT_EQ(task->receivedata().status(), kBLEStatusFailed);
  EXPECT_EQ(task->receivedata().msg(), "fill profile error");
  EXPECT_TRUE(task->waitOver());
}

TEST_F(BLEWaitingRoomTest, WaitingForARoomThatNeverFinishesGivesUpAfterItsBound) {
  // The figures fit the larger of the limit and 30 seconds, plus 0.2: a limit of 3 gives 30.2 and
  // 60 gives 60.2. A negative limit does not wait at all.
  const std::pair<int64_t, double> cases[] = {{3, 30.2}, {60, 60.2}, {-1, 0}};
  for (const auto& [limit, seconds] : cases) {
    auto task = BLETask::getTask();  // no kind: no room ever finishes it
    task->setWaitTime(limit);
    VirtualStopwatch watch;
    onWorker([&] { BLEWaitingRoom().waiting(task); });
    EXPECT_EQ(watch.elapsed(), seconds) << limit;
    // Giving up leaves the task unmarked, so waitOver tells a finished task from one whose wait
    // ran out.
    EXPECT_FALSE(task->waitOver());
  }
}

TEST_F(BLEWaitingRoomTest, ObservedFromTheMainThreadTheTaskRunsLaterOnTheRoomQueue) {
  std::vector<bool> results;
  std::string label;
  platform::Event done;
  write(4)->beNotify([&](bool ok) {
    results.push_back(ok);
    label = platform::DispatchQueue::currentLabel();
    // Set last, so results and label are written before the main thread reads them. The wait below
    // also keeps these locals alive until the block has used them.
    done.set();
  });
  EXPECT_TRUE(results.empty());
  done.wait();
  EXPECT_EQ(results, std::vector<bool>{true});
  EXPECT_EQ(label, "kv.ble.orBand");
}

TEST_F(BLEWaitingRoomTest, ObservedFromAnotherThreadTheBlockHasRunOnReturn) {
  std::vector<bool> results;
  band_->scriptNext(ScriptedPeripheral::Request::write, GattReply::failed(busy()));
  onWorker([&] {
    write(5)->beNotify([&](bool ok) { results.push_back(ok); });
    results.push_back(true);  // marks the return
  });
  // The order carries the check: false comes from the block and true from the line after beNotify.
  // A block that ran after the return would give the reverse.
  EXPECT_EQ(results, (std::vector<bool>{false, true}));
}

TEST_F(BLEWaitingRoomTest, RefusedProfileCallsTheBlockAtOnceWithNo) {
  std::vector<bool> results;
  bandTask("write.unknown", record_)->beNotify([&](bool ok) { results.push_back(ok); });
  // No event is awaited here, so the block must have run inside beNotify itself, even on the main
  // thread.
  EXPECT_EQ(results, std::vector<bool>{false});
}

// A scale room whose dispatch takes no action: the task ends with status 1.
class IdleScaleRoom : public BLEOperatingRoom {
 public:
  std::string operatingRoomType() const override { return "orScale"; }
  bool addTaskToQueue(const std::shared_ptr<BLETask>& task) override {
    return runDeviceTask(task, [&] {
      // An action with no operation is passed over without failing the task, unlike in
      // TestDeviceRoom. This is what leaves the status at started.
      if (auto op = scaleOperationForAction(task->manifest().actionType())) performOperation(task, *op);
    });
  }
};

// Accepts whatever action it is given and fills nothing in, so that "scale.unknown" gets past the
// profile step and reaches the room.
class AcceptingProfile : public BLEProfileCenter {
 public:
  bool fillSendDataWithManifest(BLESendData* sd, BLEManifest* mf) override { return sd && mf; }
};

TEST_F(BLEWaitingRoomTest, TaskCompletedWhileStillStartedReportsFailure) {
  BLEScaleTask::setProfileCenterMaker([] { return std::make_unique<AcceptingProfile>(); });
  BLEScaleTask::setRoomMaker([] { return std::make_shared<IdleScaleRoom>(); });
  std::vector<bool> results;
  auto task = BLEScaleTask::getTaskbyActionType("scale.unknown");
  onWorker([&] { task->beNotify([&](bool ok) { results.push_back(ok); }); });
  // Ending is not the same as succeeding: a status that is still started is reported as false,
  // both here and by beWait below.
  EXPECT_EQ(results, std::vector<bool>{false});
  EXPECT_EQ(task->receivedata().status(), kBLEStatusStarted);
  EXPECT_FALSE(waitOnWorker(BLEScaleTask::getTaskbyActionType("scale.unknown")));
}

}  // namespace
}  // namespace tarlin::test

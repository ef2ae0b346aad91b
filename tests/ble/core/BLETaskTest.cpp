/*
 * Checks task objects on their own, with no Bluetooth stack and no room to run them. The tests
 * build tasks from action strings, configure and chain them, and read back the state held in the
 * manifest, send data, receive data and order list. Two containers are covered as well: the scan
 * task's list of peripherals and the data stack.
 */
#include "ble/core/BLETask.h"

#include <gmock/gmock.h>

#include "ble/core/BLEBandTask.h"
#include "ble/core/BLECenterTask.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/core/BLEScaleTask.h"
#include "support/TestSupport.h"

namespace {

TEST(BLETaskTest, EachKindTakesItsRoomAndTimeLimitFromTheAction) {
  struct Case {
    std::shared_ptr<BLETask> task;
    const char* room;
    int64_t seconds;
  };
  // Matching is case-sensitive: "notify.SyncData" gets 8 seconds, while "notify.syncData" gets 3,
  // like the write rows. A task made without an action has an empty room name and 30 seconds.
  const Case cases[] = {
      {BLEBandTask::getTaskbyActionType("discoverService"), "orBand", 15},
      {BLEBandTask::getTaskbyActionType("bandCharacter.discover0"), "orBand", 10},
      {BLEBandTask::getTaskbyActionType("bandCharacter.discoverFEE7"), "orBand", 3},
      {BLEBandTask::getTaskbyActionType("wait.Notify"), "orBand", 5},
      {BLEBandTask::getTaskbyActionType("notify.Notify"), "orBand", 5},
      {BLEBandTask::getTaskbyActionType("notify.SyncData"), "orBand", 8},
      {BLEBandTask::getTaskbyActionType("notify.syncData"), "orBand", 3},
      {BLEBandTask::getTaskbyActionType("write.setGoal"), "orBand", 3},
      {BLEScaleTask::getTaskbyActionType("scaleDiscoverService"), "orScale", 10},
      {BLEScaleTask::getTaskbyActionType("scaleCharacter.discover2"), "orScale", 10},
      {BLEScaleTask::getTaskbyActionType("scaleCharacter"), "orScale", 3},
      {BLEScaleTask::getTaskbyActionType("read.serialNumber"), "orScale", 3},
      {BLECenterTask::getTaskbyActionType("center.scan"), "orCenter", 20},
      {BLECenterTask::getTaskbyActionType("center.connect"), "orCenter", 30},
      {BLECenterTask::getTaskbyActionType("center.cancelscan"), "orCenter", 3},
      {BLETask::getTask(), "", 30},
  };
  for (const auto& c : cases) {
    // The action type is streamed into the message because a failure inside the loop would not
    // otherwise say which row it came from.
    EXPECT_EQ(c.task->manifest().roomType(), c.room) << c.task->manifest().actionType();
    EXPECT_EQ(c.task->manifest().lastTime(), c.seconds) << c.task->manifest().actionType();
  }
}

TEST(BLETaskTest, OnlyAScanTaskKeepsAnAcceptedList) {
  // An empty list and no list are different states. The scan task holds a list of size 0 from the
  // start, while the cancel task holds none, so callers must test for presence before they
  // dereference.
  EXPECT_EQ(BLECenterTask::getTaskbyActionType("center.scan")->scannedPeripheral()->size(), 0u);
  EXPECT_FALSE(BLECenterTask::getTaskbyActionType("center.cancelscan")->scannedPeripheral().has_value());
}

TEST(BLETaskTest, ScanListReplacesARecordWithTheSameIdentifierInPlace) {
  auto task = BLECenterTask::getTaskbyActionType("center.scan");
  auto record = [](const char* id, const char* name) {
    auto r = std::make_shared<BLEPeripheralModal>();
    r->setIdentiferUUID(id);
    r->setName(name);
    return r;
  };
  // With no matching identifier the call only returns false and adds nothing, so the caller has to
  // append. Had it stored the record, the list below would hold three entries instead of two.
  EXPECT_FALSE(task->replaceIfExsitScanPeripheral(record("A", "first")));
  task->appendScanPeripheral(record("A", "first"));
  task->appendScanPeripheral(record("B", "other"));
  EXPECT_TRUE(task->replaceIfExsitScanPeripheral(record("A", "latest")));
  auto list = *task->scannedPeripheral();
  ASSERT_EQ(list.size(), 2u);
  // The new "A" record takes over index 0 rather than moving to the end, so the order in which
  // devices were first seen is kept.
  EXPECT_EQ(list[0]->name(), "latest");
  EXPECT_EQ(list[1]->name(), "other");
}

TEST(BLETaskTest, SetUpChainsAndAddNextReturnsTheTaskGiven) {
  auto first = BLEBandTask::getTaskbyActionType("write.setGoal");
  auto second = BLEBandTask::getTaskbyActionType("write.setTime");
  auto third = BLEBandTask::getTaskbyActionType("write.reboot");
  // Each setter returns the task it was called on, which is why the whole chain compares equal to
  // first.
  auto same =
      first->setSDIntValue(8000)->setWaitTime(7)->setNotifyType("auth")->setCleanNotify()->setIgnoreErrorInOrderList(
          true);
  EXPECT_EQ(same, first);
  // addNext returns its argument, not the receiver. The second call therefore links third behind
  // second, giving first, second, third; if it returned first, the second link would be made on
  // the wrong task.
  EXPECT_EQ(first->addNext(second)->addNext(third), third);
  EXPECT_EQ(first->orderList().next(), second);
  EXPECT_EQ(second->orderList().next(), third);
  EXPECT_EQ(third->orderList().next(), nullptr);
  EXPECT_EQ(first->senddata().intValue(), 8000);
  // The 7 set above replaces the 3 seconds that "write.setGoal" starts with.
  EXPECT_EQ(first->manifest().lastTime(), 7);
  EXPECT_EQ(first->manifest().anotifyType(), "auth");
  EXPECT_TRUE(first->orderList().cleanNotifyArray());
  EXPECT_TRUE(first->orderList().ignoreError());
}

TEST(BLETaskTest, OptionsAreReadOnlyAsTheTypeTheirKeyHas) {
  auto task = BLECenterTask::getTaskbyActionType("center.scan");
  // The string is built explicitly because a bare literal is a pointer, which C++ converts to bool
  // in preference to std::string where both are accepted.
  task->setSDValueForKey(std::string("YES"), kScanDuplicate)->setSDValueForKey(true, kEnableNotify);
  // A value of another type reads as no value, exactly like the absent key below, so std::nullopt
  // does not tell a caller which of the two happened.
  EXPECT_EQ(task->senddata().boolForKey(kScanDuplicate), std::nullopt);
  EXPECT_EQ(task->senddata().boolForKey(kEnableNotify), true);
  EXPECT_EQ(task->senddata().stringForKey(kScanDuplicate), "YES");
  EXPECT_EQ(task->senddata().taskForKey(kBLETask), nullptr);
  EXPECT_EQ(task->senddata().boolForKey("absent"), std::nullopt);
}

TEST(BLETaskTest, StartSetsEveryStatusAndErrorLeavesTheGattStatuses) {
  auto task = BLEBandTask::getTaskbyActionType("write.setGoal");
  BLEReceiveData& rd = task->receivedata();
  // The array is filled first so that the emptiness checked after setStart shows a real reset and
  // not just the initial state.
  rd.setArray({std::make_shared<BLEPeripheralModal>()});
  rd.setStart();
  EXPECT_EQ(rd.msg(), "start");
  EXPECT_TRUE(rd.array().empty());
  EXPECT_EQ(rd.status(), kBLEStatusStarted);
  EXPECT_EQ(rd.rstatus(), kBLEStatusStarted);

  rd.setWstatus(kBLEStatusFailed);
  // Filled again because setStart emptied it; setError has to drop earlier results too.
  rd.setArray({std::make_shared<BLEPeripheralModal>()});
  rd.setError("write write.setGoal error");
  EXPECT_EQ(rd.status(), kBLEStatusFailed);
  EXPECT_EQ(rd.wstatus(), kBLEStatusFailed);
  // nstatus still has the value from setStart, which shows that setError moves the overall status
  // without touching it. The failed wstatus was set by hand above.
  EXPECT_EQ(rd.nstatus(), kBLEStatusStarted);
  EXPECT_EQ(rd.msg(), "write write.setGoal error");
  EXPECT_TRUE(rd.array().empty());
}

TEST(BLETaskTest, ResultSubjectEndsOnceEvenWhenCompletedAfterAnError) {
  auto task = BLEBandTask::getTaskbyActionType("read.userInfo");
  int errors = 0, completions = 0;
  // The value handler is left empty, since only the two ways of ending are counted.
  auto sub = task->receivedata().resultSignal().subscribe({{},
                                                           [&](const base::Error& e) {
                                                             ++errors;
                                                             EXPECT_EQ(e.message, "read read.userInfo error");
                                                           },
                                                           [&] { ++completions; }});
  task->receivedata().setError("read read.userInfo error");
  task->receivedata().sendResultError();
  // The error has already ended the subject, so this completion must not reach the observer:
  // errors stays at 1 and completions at 0.
  task->receivedata().resultSignal().sendCompleted();
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(completions, 0);
}

TEST(BLETaskTest, DataStackPopsInThePushedOrderAndIgnoresNone) {
  BLEDataStask stack;
  EXPECT_EQ(stack.popData(), std::nullopt);
  // An absent value is not stored, so std::nullopt from popData can only mean that nothing is
  // left.
  stack.pushData(std::nullopt);
  EXPECT_EQ(stack.count(), 0u);
  stack.pushData(base::Bytes{1});
  stack.pushData(base::Bytes{2});
  stack.pushData(base::Bytes{3});
  EXPECT_EQ(stack.popData(), base::Bytes{1});
  EXPECT_EQ(stack.popData(), base::Bytes{2});
  // The third item is still held at this point, so the empty pop that follows shows that cleanup
  // dropped it.
  stack.cleanup();
  EXPECT_EQ(stack.popData(), std::nullopt);
}

}  // namespace

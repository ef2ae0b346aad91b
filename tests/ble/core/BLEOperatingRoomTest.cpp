/*
 * Runs tasks on the room of one connected band and checks how they end, by a callback, a time
 * limit or a refusal, and what they leave in the notification slots. The slots link the tests:
 * switching a notification on opens one, arriving packets fill it, and waits and watchers read
 * from it. Tests mostly run tasks on the worker queue, where a call returns with the task
 * finished; the same call on the main thread only queues it. Time is virtual, so the expected
 * durations are exact.
 */
#include "ble/core/BLEOperatingRoom.h"

#include <gmock/gmock.h>

#include "BleCoreTestWorld.h"
#include "ble/core/BLECenterScanRecognitionProtocol.h"
#include "ble/core/BLEPeripheral.h"
#include "support/TestSupport.h"

namespace tarlin::test {
namespace {

using platform::runFor;
using platform::ble::GattReply;
using platform::ble::ScriptedPeripheral;
using ::testing::ElementsAre;
using Request = ScriptedPeripheral::Request;

base::Error deviceError() { return platform::ble::bleError(platform::ble::BleErrc::unlikelyError, "refused"); }

class BLEOperatingRoomTest : public BleCoreTest {
 protected:
  void SetUp() override {
    BleCoreTest::SetUp();
    startStack();
    // Needs the running stack, and the tests need the discovery: a task whose characteristic was
    // not discovered on its peripheral is refused.
    record_ = connectAndDiscover(*band_);
  }

  std::shared_ptr<BLETask> task(const std::string& action) { return bandTask(action, record_); }
  bool run(const std::string& action) { return waitOnWorker(task(action)); }
  // Switching on again starts an empty slot even when one is already open, so packets sent before
  // a second call are lost to later waits.
  std::shared_ptr<BLETask> enable(const std::string& action, bool on = true) {
    auto t = task(action);
    t->setSDValueForKey(on, kEnableNotify);
    EXPECT_TRUE(waitOnWorker(t)) << t->receivedata().msg();
    return t;
  }
  // The default limit of 2 s is also the time a wait takes when no packet decides it.
  std::shared_ptr<BLETask> waitFor(const char* type, int64_t limit = 2) {
    auto t = task("wait.Notify");
    t->setNotifyType(type)->setWaitTime(limit);
    return t;
  }
  // Moves the clock after sending, so the packets have reached their slot when this returns.
  void deviceSends(const platform::ble::Uuid& uuid, std::vector<base::Bytes> packets) {
    for (auto& p : packets) EXPECT_TRUE(band_->notify(uuid, p));
    runFor(1);
  }
  // Gives an empty list both for a closed slot and for an open one without packets. It fits
  // characteristics whose slot is a list, such as kChannel; std::get throws on a slot that holds a
  // single value.
  std::vector<base::Bytes> listSlot(const platform::ble::Uuid& uuid) {
    auto slot = room()->notifySlot(uuid);
    return slot ? std::get<std::vector<base::Bytes>>(*slot) : std::vector<base::Bytes>{};
  }

  std::shared_ptr<BLEPeripheralModal> record_;
};

// From the main thread addTask returns true before the task has run, so the result is there only
// after the clock moves. From another queue the task runs inside the call, on the caller's own
// queue, which the run labels show.
TEST_F(BLEOperatingRoomTest, TaskHandedOverOnTheMainThreadRunsLaterOnTheRoomQueue) {
  auto fromMain = task("read.info");
  EXPECT_TRUE(room()->addTask(fromMain));
  EXPECT_FALSE(fromMain->waitOver());
  runFor(1);
  EXPECT_TRUE(fromMain->waitOver());
  EXPECT_EQ(room()->runLabels().back(), "kv.ble.orBand");

  auto fromWorker = task("read.info");
  bool overOnReturn = false;
  onWorker([&] {
    room()->addTask(fromWorker);
    overOnReturn = fromWorker->waitOver();
  });
  EXPECT_TRUE(overOnReturn);
  EXPECT_EQ(room()->runLabels().back(), "test.worker");
  EXPECT_EQ(fromWorker->receivedata().data(), (base::Bytes{0x10, 0x20}));
}

// An answer goes to the room's current task, so a task given from another
// thread while one is in flight must wait for its turn: run together, the
// read would take the place of the notification switch and its answer.
TEST_F(BLEOperatingRoomTest, TasksFromSeveralThreadsTakeTurns) {
  band_->setLatency(1);  // each request reaches the device a second later
  auto other = platform::DispatchQueue::create("test.other");
  for (bool readFromMain : {false, true}) {
    SCOPED_TRACE(readFromMain ? "read from the main thread" : "read from another queue");
    auto notify = task("notify.SyncData");
    notify->setSDValueForKey(true, kEnableNotify);
    auto read = task("read.info");
    bool notifyOk = false;
    worker_->async([&] { notifyOk = notify->beWait(); });
    // With 1 s of latency the switch is answered after about 1 s and the read, sent after that,
    // about 1 s later. Handing the read over at 0.5 s puts it squarely inside the switch, and both
    // fit in the 4.5 s total.
    runFor(0.5);  // the switch is in flight
    if (readFromMain) {
      EXPECT_TRUE(room()->addTask(read));
    } else {
      other->async([read] { read->beWait(); });
    }
    runFor(4);  // the switch has an 8 s limit: done by now only if answered
    EXPECT_TRUE(notify->waitOver());
    EXPECT_TRUE(read->waitOver());
    // Both queues must be through before the results are read and before notifyOk, which the
    // worker's block refers to, goes out of scope.
    onWorker([] {});
    other->sync([] {});
    EXPECT_TRUE(notifyOk) << notify->receivedata().msg();
    EXPECT_EQ(notify->receivedata().nstatus(), kBLEStatusDone);
    EXPECT_EQ(read->receivedata().status(), kBLEStatusDone) << read->receivedata().msg();
    EXPECT_EQ(read->receivedata().data(), (base::Bytes{0x10, 0x20}));
    auto requests = band_->requests();
    // Setup and the earlier round also left requests, so the last two are compared. The size check
    // keeps end() - 2 inside the vector.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_THAT(std::vector(requests.end() - 2, requests.end()),
                ElementsAre(std::pair(Request::notifyEnable, kData), std::pair(Request::read, kInfo)));
  }
}

// An observer of a failed task that starts another task of the room on the
// same thread does not wait for a turn its own thread holds.
TEST_F(BLEOperatingRoomTest, TaskStartedByAResultObserverRunsAtOnce) {
  band_->scriptNext(Request::write, GattReply::failed(deviceError()));
  auto failing = task("write.control");
  auto followUp = task("read.info");
  // Optional, so an observer that was never called differs from one that reported false.
  std::optional<bool> failed, followed;
  // Called from the main thread, so the task and its observer run on the room queue once the clock
  // moves. The observer is called while the failed task still holds the room.
  failing->beNotify([&](bool ok) {
    failed = ok;
    followed = followUp->beWait();  // on the room queue
  });
  runFor(2);
  EXPECT_EQ(failed, false);
  EXPECT_EQ(followed, true);
  EXPECT_EQ(followUp->receivedata().data(), (base::Bytes{0x10, 0x20}));
  EXPECT_TRUE(failing->waitOver());
  // The nested task must not leave itself or the outer one behind as current, or later answers
  // would go to a finished task.
  EXPECT_EQ(room()->currentTask(), nullptr);
  EXPECT_TRUE(run("read.info"));  // the room is free again
}

TEST_F(BLEOperatingRoomTest, RefusedTaskNeverReachesTheRoom) {
  auto refused = task("read.nothing");
  // One label is added per run, so an unchanged count shows that neither refused task was run by
  // the room.
  size_t runs = room()->runLabels().size();
  // Starts as true so that the false below can only come from addTask.
  bool added = true;
  onWorker([&] { added = room()->addTask(refused); });
  EXPECT_FALSE(added);
  EXPECT_EQ(room()->runLabels().size(), runs);
  EXPECT_EQ(refused->receivedata().status(), kBLEStatusFailed);
  EXPECT_EQ(refused->receivedata().msg(), "fill profile error");
  EXPECT_TRUE(refused->waitOver());

  // A characteristic not discovered on the task's peripheral refuses it too.
  auto stranger = makeDevice("Stranger", "C80F10000007");
  sim_->addPeripheral(stranger);
  auto undiscovered = bandTask("read.info", recordOf(*stranger));
  EXPECT_FALSE(waitOnWorker(undiscovered));
  EXPECT_EQ(undiscovered->receivedata().msg(), "fill profile error");
  EXPECT_EQ(room()->runLabels().size(), runs);
}

// Each row gives the reply scripted for the device, if there is one, and how the task must then
// end.
TEST_F(BLEOperatingRoomTest, GattOperationsEndByTheirCallbackOrTheirTimeLimit) {
  struct Case {
    const char* action;
    Request request;
    std::optional<GattReply> scripted;
    bool ok;
    const char* msg;
    double seconds;
  };
  // Success leaves the message at "start". A failing reply ends the task after the usual 0.1 s,
  // while a silent device holds it to its own limit, 3 s for read.info and 10 s for characteristic
  // discovery. Failed discoveries report with the word "read", failed writes with "write".
  // write.packets takes 0 s, and longwrite.fwData fails at once with this four-byte payload.
  const Case cases[] = {
      {"read.info", Request::read, std::nullopt, true, "start", 0.1},
      {"read.info", Request::read, GattReply::failed(deviceError()), false, "read read.info error", 0.1},
      {"read.info", Request::read, GattReply::silent(), false, "read read.info error", 3},
      {"write.control", Request::write, std::nullopt, true, "start", 0.1},
      {"write.control", Request::write, GattReply::failed(deviceError()), false, "write write.control error", 0.1},
      {"write.packets", Request::write, std::nullopt, true, "start", 0},
      {"discoverService", Request::discoverServices, GattReply::failed(deviceError()), false,
       "read discoverService error", 0.1},
      {"bandCharacter.discover0", Request::discoverCharacteristics, GattReply::silent(), false,
       "read bandCharacter.discover0 error", 10},
      {"longwrite.fwData", Request::write, std::nullopt, false, "write longwrite.fwData error", 0},
  };
  for (const auto& c : cases) {
    // The script covers the next request of that kind, so a row does not change the replies of the
    // rows after it.
    if (c.scripted) band_->scriptNext(c.request, *c.scripted);
    auto t = task(c.action);
    t->setSDDataValue({0x05, 0x00, 0x40, 0x1F});
    VirtualStopwatch watch;
    EXPECT_EQ(waitOnWorker(t), c.ok) << c.action;
    EXPECT_EQ(t->receivedata().msg(), c.msg) << c.action;
    EXPECT_EQ(watch.elapsed(), c.seconds) << c.action;
  }
  // A write without response has no callback to wait for, which is why write.packets ended after 0
  // s.
  EXPECT_EQ(band_->writes().back().type, platform::ble::WriteType::withoutResponse);
}

// A finished task keeps its failure: the success results passed in afterwards must not turn it
// into done.
TEST_F(BLEOperatingRoomTest, FailedWriteKeepsItsStatusAgainstLateCallbacks) {
  band_->scriptNext(Request::write, GattReply::failed(deviceError()));
  auto t = task("write.control");
  EXPECT_FALSE(waitOnWorker(t));
  EXPECT_EQ(t->receivedata().wstatus(), kBLEStatusFailed);
  // std::nullopt in place of an error reports success.
  room()->setWriteResultWithUUID(std::nullopt, kControl);
  room()->setReadResultWithUUIDWithData(std::nullopt, kControl, {0x01});
  room()->setResult(std::nullopt);
  EXPECT_EQ(t->receivedata().wstatus(), kBLEStatusFailed);
  EXPECT_EQ(t->receivedata().status(), kBLEStatusFailed);
}

TEST_F(BLEOperatingRoomTest, SwitchingNotificationOpensAndClosesTheSlot) {
  enable("notify.Notify");
  enable("notify.SyncData");
  // The slot kinds differ: kChannel collects a list of packets, kData holds one value. Code that
  // reads a slot has to ask for the matching type.
  EXPECT_TRUE(std::holds_alternative<std::vector<base::Bytes>>(*room()->notifySlot(kChannel)));
  EXPECT_TRUE(std::holds_alternative<base::Bytes>(*room()->notifySlot(kData)));
  enable("notify.Notify", false);
  EXPECT_FALSE(room()->notifySlot(kChannel).has_value());

  // The slot was closed just above, so finding none afterwards shows that a failed switch does not
  // open one.
  band_->scriptNext(Request::notifyEnable, GattReply::failed(deviceError()));
  auto failed = task("notify.Notify");
  failed->setSDValueForKey(true, kEnableNotify);
  EXPECT_FALSE(waitOnWorker(failed));
  EXPECT_EQ(failed->receivedata().msg(), "read notify.Notify error");
  EXPECT_FALSE(room()->notifySlot(kChannel).has_value());
}

// A wait looks at the first byte of each packet in order and stops at the first code it knows for
// its type. Packets that are empty or carry another code are passed over.
TEST_F(BLEOperatingRoomTest, CompareWaitDecidesOnTheFirstPacketWithAKnownCode) {
  struct Case {
    std::vector<base::Bytes> packets;
    bool ok;
    double seconds;
  };
  // Traced through: the 0x05 in second place of {0x06, 0x05} does not rescue the first row. The
  // empty packet and 0x21 are skipped until 0x05 is found, and the 0x06 behind it in {0x05, 0x06}
  // is not looked at. With 0x21 alone nothing decides, so the wait fails after its 2 s.
  const Case cases[] = {
      {{{0x0A}, {0x06, 0x05}}, false, 0}, {{{0x05}}, true, 0},  {{{}, {0x05}}, true, 0},
      {{{0x21}, {0x05, 0x06}}, true, 0},  {{{0x21}}, false, 2},
  };
  for (const auto& c : cases) {
    enable("notify.Notify");  // a fresh, empty slot
    deviceSends(kChannel, c.packets);
    VirtualStopwatch watch;
    EXPECT_EQ(waitOnWorker(waitFor("auth")), c.ok);
    EXPECT_EQ(watch.elapsed(), c.seconds);
  }
}

// A wait does not remove the packet that answered it, so one 0x05 satisfies two waits in a row. A
// caller that needs a new answer must ask for the slots to be cleaned, as the third wait does; it
// then finds nothing and fails at its 1 s limit.
TEST_F(BLEOperatingRoomTest, OldSuccessAnswersTheNextWaitUnlessTheSlotsAreCleaned) {
  enable("notify.Notify");
  deviceSends(kChannel, {{0x05}});
  EXPECT_TRUE(waitOnWorker(waitFor("auth")));
  EXPECT_TRUE(waitOnWorker(waitFor("auth")));
  auto clean = waitFor("auth", 1);
  clean->setCleanNotify();
  EXPECT_FALSE(waitOnWorker(clean));
  EXPECT_TRUE(listSlot(kChannel).empty());
}

TEST_F(BLEOperatingRoomTest, WaitForAnswerToAWriteAcrossTheRealLink) {
  band_->replyToWrite(kControl, {0x07}, {{kChannel, {0x0C}}, {kChannel, {0x05}}});
  // The slot has to be open before the write, because the device answers right after it and a
  // value without a slot is not kept.
  enable("notify.Notify");
  auto write = task("write.control");
  write->setSDDataValue({0x07});
  // The wait runs as the follow-up of the write, and the result of the write covers both. Of the
  // two answers 0x0C decides nothing and 0x05 succeeds; both stay in the slot.
  write->addNext(waitFor("auth"));
  EXPECT_TRUE(waitOnWorker(write));
  EXPECT_THAT(listSlot(kChannel), ElementsAre(base::Bytes{0x0C}, base::Bytes{0x05}));
}

TEST_F(BLEOperatingRoomTest, UnknownNotifyTypeRefusesTheWait) {
  // The slot is open, so the refusal comes from the notify type and not from a missing slot.
  enable("notify.Notify");
  auto t = waitFor("");
  EXPECT_FALSE(waitOnWorker(t));
  EXPECT_EQ(t->receivedata().msg(), "fill profile error");
}

// Without a data slot the wait cannot succeed and gives up at once, whatever its limit. With one
// it takes what is already there: {0x02, 0x03} has replaced {0x01}, since this slot keeps a single
// value.
TEST_F(BLEOperatingRoomTest, AvailabilityWaitTakesTheLatestDataPacket) {
  auto early = task("wait.available");
  early->setWaitTime(2);
  VirtualStopwatch watch;
  EXPECT_FALSE(waitOnWorker(early));  // no data slot: at once
  EXPECT_EQ(watch.elapsed(), 0);

  enable("notify.SyncData");
  deviceSends(kData, {{0x01}, {0x02, 0x03}});
  auto t = task("wait.available");
  EXPECT_TRUE(waitOnWorker(t));
  EXPECT_EQ(t->receivedata().data(), (base::Bytes{0x02, 0x03}));
}

// A watch task ends as soon as the watcher is in place, and its signal goes on delivering until a
// task switches the watcher off. It needs an open slot, so the notifications are enabled first.
TEST_F(BLEOperatingRoomTest, WatcherGetsEveryValueOfItsSlotAfterItsTaskEnded) {
  auto refused = task("watch.SyncData");
  refused->setSDValueForKey(true, kEnableNotifyWatcher);
  EXPECT_FALSE(waitOnWorker(refused));  // no slot yet
  EXPECT_EQ(refused->receivedata().status(), kBLEStatusFailed);

  enable("notify.SyncData");
  enable("notify.Notify");
  auto dataWatch = task("watch.SyncData");
  dataWatch->setSDValueForKey(true, kEnableNotifyWatcher);
  auto listWatch = task("watch.channel");
  listWatch->setSDValueForKey(true, kEnableNotifyWatcher);
  std::vector<BLEWatchValue> data, lists;
  // Subscribed before the tasks run, so no value can slip by between installing the watcher and
  // listening to it.
  auto s1 = dataWatch->receivedata().watchSignal().subscribeNext([&](const BLEWatchValue& v) { data.push_back(v); });
  auto s2 = listWatch->receivedata().watchSignal().subscribeNext([&](const BLEWatchValue& v) { lists.push_back(v); });
  EXPECT_TRUE(waitOnWorker(dataWatch));
  EXPECT_TRUE(waitOnWorker(listWatch));

  deviceSends(kData, {{0x0A}});
  deviceSends(kChannel, {{0x21}, {0x22}});
  EXPECT_THAT(data, ElementsAre(BLEWatchValue(base::Bytes{0x0A})));
  // A list watcher gets the whole list with each packet, not just the new one: first {0x21}, then
  // {0x21, 0x22}.
  EXPECT_THAT(lists, ElementsAre(BLEWatchValue(std::vector<base::Bytes>{{0x21}}),
                                 BLEWatchValue(std::vector<base::Bytes>{{0x21}, {0x22}})));

  // A read of a characteristic with a data slot feeds the slot and its watcher.
  EXPECT_TRUE(run("read.data"));
  EXPECT_EQ(data.back(), BLEWatchValue(base::Bytes{0xD0}));
  EXPECT_EQ(std::get<base::Bytes>(*room()->notifySlot(kData)), base::Bytes{0xD0});

  auto off = task("watch.SyncData");
  off->setSDValueForKey(false, kEnableNotifyWatcher);
  EXPECT_TRUE(waitOnWorker(off));
  deviceSends(kData, {{0x0B}});
  // The two values are 0x0A from the notification and 0xD0 from the read. 0x0B came after the
  // watcher was switched off.
  EXPECT_EQ(data.size(), 2u);
}

// The text is parsed into an identifier before it is used, so prefix and letter case make no
// difference. Both forms name the same characteristic, and the later watcher takes the place of
// the earlier one. Text that is not hexadecimal is refused.
TEST_F(BLEOperatingRoomTest, WatcherTextsNameTheCharacteristicWhateverTheirForm) {
  enable("notify.Notify");
  auto lower = task("watch.channel");
  lower->setSDValueForKey(std::string("0xff03"), kWatchCharacterStr);
  auto plain = task("watch.channel");
  plain->setSDValueForKey(std::string("FF03"), kWatchCharacterStr);
  EXPECT_TRUE(room()->addNotifyValueWatcher(lower));
  EXPECT_TRUE(room()->addNotifyValueWatcher(plain));
  EXPECT_EQ(room()->notifyWatcher(kChannel), plain);
  auto garbage = task("watch.channel");
  garbage->setSDValueForKey(std::string("0xZZ07"), kWatchCharacterStr);
  EXPECT_FALSE(room()->addNotifyValueWatcher(garbage));
}

TEST_F(BLEOperatingRoomTest, ValueForAnotherCharacteristicFeedsItsSlotButNotTheRunningRead) {
  enable("notify.SyncData");
  // The device stays silent on the read, so the notification is the sole value arriving while it
  // runs.
  band_->scriptNext(Request::read, GattReply::silent());
  auto read = task("read.info");
  read->setWaitTime(1);
  bool ok = true;
  worker_->async([&] { ok = read->beWait(); });
  runFor(0.5);
  EXPECT_TRUE(band_->notify(kData, {0x44}));
  runFor(2);
  onWorker([] {});
  EXPECT_FALSE(ok);
  // Still started: 0x44 came in at 0.5 s for another characteristic, so the read was never marked
  // as answered and ran into its 1 s limit.
  EXPECT_EQ(read->receivedata().rstatus(), kBLEStatusStarted);
  EXPECT_EQ(std::get<base::Bytes>(*room()->notifySlot(kData)), base::Bytes{0x44});
}

TEST_F(BLEOperatingRoomTest, ValuesWithoutASlotAreOnlyLogged) {
  std::vector<std::string> received;
  // The receiver is set on the class, not on one room. It looks into the slot while it is being
  // called, to show whether the value has been stored by then.
  BLEOperatingRoom::setNotifyValueReceiver([&](const base::Bytes& value, const platform::ble::Uuid& uuid) {
    auto slot = room()->notifySlot(uuid);
    received.push_back(uuid.toString() + (slot && std::get<base::Bytes>(*slot) == value ? " filed" : " first"));
  });
  EXPECT_TRUE(band_->notifyWithoutSubscription(kData, {0x01}));  // discovered, no slot here
  runFor(1);
  EXPECT_TRUE(received.empty());
  EXPECT_FALSE(room()->notifySlot(kData).has_value());

  enable("notify.SyncData");
  deviceSends(kData, {{0x02}});
  // "first" means that the receiver is told before the value is put in the slot, so a receiver
  // reading the slot would find the previous state. The value sent without a slot did not reach
  // it.
  EXPECT_THAT(received, ElementsAre("FF07 first"));
}

// A wait checks the link and the Bluetooth state each time it tests its slot, so it fails soon
// after either is lost instead of using up its limit.
TEST_F(BLEOperatingRoomTest, WaitsEndAtTheirNextTestWhenTheLinkOrBluetoothGoes) {
  enable("notify.Notify");
  for (bool powerOff : {false, true}) {
    bool ok = true;
    VirtualStopwatch watch;
    // The 30 s limit lies far beyond the test's time span, so ending at about 1.15 s can only come
    // from the loss of the link or of power.
    auto wait = waitFor("auth", 30);
    worker_->async([&] { ok = wait->beWait(); });
    runFor(1);
    if (powerOff) {
      sim_->setState(platform::ble::ManagerState::poweredOff);
    } else {
      band_->dropLink();
    }
    runFor(0.15);
    EXPECT_TRUE(wait->waitOver()) << powerOff;
    onWorker([] {});
    EXPECT_FALSE(ok);
    EXPECT_LT(watch.elapsed(), 1.2);
    // A dropped link takes the discovery and the open slot with it, so the second round needs both
    // again. Power off comes last because the test does not recover from it.
    if (!powerOff) {
      record_ = connectAndDiscover(*band_);
      enable("notify.Notify");
    }
  }
}

TEST_F(BLEOperatingRoomTest, ChangedServicesDisconnectWithoutStallingTheCentralQueue) {
  std::vector<int64_t> events;
  std::mutex mutex;
  auto sub = room()->msgSignal().subscribeNext([&](const int64_t& v) {
    // The signal may fire on another queue than the test's, so the list is guarded on both sides.
    std::lock_guard lock(mutex);
    events.push_back(v);
  });
  // Passing the same services still counts as a change. The room must react by disconnecting, with
  // exactly one event, inside 0.5 s of virtual time.
  band_->modifyServices(band_->services());
  runFor(0.5);
  EXPECT_EQ(record_->peripheral()->state(), platform::ble::PeripheralState::disconnected);
  std::lock_guard lock(mutex);
  EXPECT_THAT(events, ElementsAre(BLEConnectEventDisconnected));
}

// The same action name can mean different things in the two rooms, and a name that a room does not
// know gives no operation.
TEST_F(BLEOperatingRoomTest, DispatchFollowsTheOrderOfEachRoom) {
  using Op = GattOperation;
  // "discoverService" has to match as a whole, so "discoverServices" is unknown. Matching is case
  // sensitive, which rules out "Read.x", and "longwrite.fwchunk" is unknown to the band although
  // the scale accepts it below.
  const std::pair<const char*, std::optional<Op>> band[] = {{"discoverService", Op::discoverServices},
                                                            {"discoverServices", std::nullopt},
                                                            {"bandCharacter.discover0", Op::discoverCharacteristics},
                                                            {"longwrite.fwData", Op::longWrite},
                                                            {"longwrite.fwchunk", std::nullopt},
                                                            {"wait.fmck", Op::wait},
                                                            {"watch.SyncData", Op::watch},
                                                            {"notify.SyncData", Op::notify},
                                                            {"read.macaddr", Op::read},
                                                            {"write.reboot", Op::write},
                                                            {"scaleDiscoverService", std::nullopt},
                                                            {"Read.x", std::nullopt}};
  for (const auto& [action, op] : band) EXPECT_EQ(BLEOperatingRoom::bandOperationForAction(action), op) << action;
  // The discovery names of the band are unknown here, just as those of the scale are in the table
  // above.
  const std::pair<const char*, std::optional<Op>> scale[] = {{"scaleDiscoverService", Op::discoverServices},
                                                             {"scaleCharacter.discover1", Op::discoverCharacteristics},
                                                             {"read.test", Op::read},
                                                             {"write.leparam", Op::write},
                                                             {"notify.fw", Op::notify},
                                                             {"watch.fw", Op::watch},
                                                             {"wait.fwStatus", Op::wait},
                                                             {"longwrite.fwchunk", Op::longWrite},
                                                             {"discoverService", std::nullopt},
                                                             {"bandCharacter.discover0", std::nullopt}};
  for (const auto& [action, op] : scale) EXPECT_EQ(BLEOperatingRoom::scaleOperationForAction(action), op) << action;
}

}  // namespace
}  // namespace tarlin::test

/*
 * Follows accelerometer data from notification bytes to text, then the switching on and off of the
 * stream that brings it. A notification is a 16-bit index followed by groups of three 16-bit
 * words, low byte first, and each whole group becomes one sample. The first tests decode bytes
 * directly, the next feed them to GsensorOperating and watch its feed, console lines and last
 * index. The stream tests run start and stop on a worker against a scripted band, whose replies
 * decide which step fails. A start subscribes, watches and then writes the switch, and a failure
 * must undo the earlier steps.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SensorBandWorld.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "screens/debug/GsensorNotification.h"
#include "screens/debug/GsensorOperating.h"
#include "screens/debug/GsensorWaitingRoom.h"

namespace {

using namespace tarlin::test;
using platform::ble::GattReply;
using platform::ble::ScriptedPeripheral;
using Lines = std::vector<std::string>;

TEST(GsensorNotificationTest, DecodesTwelveBitSignedAxesFromWholeGroups) {
  struct Case {
    const char* name;
    base::Bytes bytes;
    std::vector<GsensorSample> samples;
  };
  // Only the low 12 bits count, with bit 11 as the sign: 0x0FFF gives -1, 0x0800 gives -2048, and
  // 0x1FFE loses its top digit and gives -2. A sample keeps the raw words beside the signed
  // values. In size, 2 index bytes and three groups of 6 make 20, so 23 bytes leave 3 over.
  const Case cases[] = {
      {"edges of the range",
       sensorNotification(1, {0x0FFF, 0x07FF, 0x0800}),
       {{0x0FFF, 0x07FF, 0x0800, -1, 2047, -2048}}},
      {"upper bits ignored", sensorNotification(2, {0xF001, 0xA000, 0x1FFE}), {{0xF001, 0xA000, 0x1FFE, 1, 0, -2}}},
      {"three in 20 bytes",
       sensorNotification(3, {1, 2, 3, 4, 5, 6, 7, 8, 9}),
       {{1, 2, 3, 1, 2, 3}, {4, 5, 6, 4, 5, 6}, {7, 8, 9, 7, 8, 9}}},
      {"23 bytes: trailing 3 ignored",
       sensorNotification(4, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 3),
       {{1, 2, 3, 1, 2, 3}, {4, 5, 6, 4, 5, 6}, {7, 8, 9, 7, 8, 9}}},
  };
  for (const Case& c : cases) {
    auto decoded = GsensorNotification::decode(c.bytes);
    ASSERT_TRUE(decoded.ok()) << c.name;
    EXPECT_EQ(decoded->samples, c.samples) << c.name;
  }
  // The two bytes of this index differ, so reading them in the wrong order would give 0x3412.
  EXPECT_EQ(GsensorNotification::decode(sensorNotification(0x1234, {1, 2, 3}))->index, 0x1234);
  // The smallest valid size is 8, the index and one group; 7 is one byte short of it. The error
  // text must name the size received.
  for (size_t size : {0, 1, 2, 7}) {
    auto refused = GsensorNotification::decode(base::Bytes(size, 1));
    ASSERT_FALSE(refused.ok()) << size;
    EXPECT_NE(refused.error().message.find(std::to_string(size) + " bytes"), std::string::npos);
  }
}

TEST(GsensorNotificationTest, IndexFollowsItsPredecessorAndWrapsAfterFFFE) {
  struct Case {
    uint16_t index;
    int64_t last;
    bool continuous;
  };
  // An index must be one more than the last, except that 0 follows 0xFFFE. 0xFFFF is outside the
  // cycle: it continues nothing, and neither 0 nor 1 continues it. With 0 stored, a first index of
  // 1 is continuous but a first 0 is not.
  const Case cases[] = {{1, 0, true},       {2, 1, true},       {3, 1, false},          {0, 0, false},
                        {0, 0xFFFE, true},  {1, 0xFFFE, false}, {0xFFFE, 0xFFFD, true}, {0xFFFF, 0xFFFE, false},
                        {0, 0xFFFF, false}, {1, 0xFFFF, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(GsensorNotification::isContinuous(c.index, c.last), c.continuous) << c.index << " after " << c.last;
  }
}

class GsensorDecodingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    feed = operating->sensorSubject().subscribeNext([this](const std::string& t) { texts.push_back(t); });
  }
  // Console lines of feeding the notifications in order.
  Lines feedAll(const std::vector<base::Bytes>& notifications) {
    auto console = platform::Console::capture();
    for (const auto& n : notifications) operating->handleSensorRealData(n);
    return console.lines();
  }

  std::shared_ptr<GsensorOperating> operating = GsensorOperating::defaultInstance();
  std::vector<std::string> texts;
  // Declared last, so it is destroyed first, while texts, which its callback writes to, still
  // exists.
  base::Subscription feed;
};

TEST_F(GsensorDecodingTest, ContinuityMessagesAppearOnlyWhereTheIndexJumps) {
  const std::string gap = "sensor data notify index is not continous.!!!";
  const std::string error = "real sensor data error.";
  struct Case {
    const char* name;
    std::vector<uint16_t> indexes;
    Lines messages;  // the console lines other than the samples'
  };
  // In the last case 0xFFFF logs the error line and no gap, but it is still stored, so the 0 after
  // it counts as a jump. In "first is 0" the gap comes from the 0, and the 1 that follows is in
  // order.
  const Case cases[] = {
      {"1, 2, 3", {1, 2, 3}, {}},
      {"1, 3", {1, 3}, {gap}},
      {"first is 0", {0, 1}, {gap}},
      {"error index then 0", {1, 0xFFFF, 0}, {error, gap}},
  };
  for (const Case& c : cases) {
    GsensorOperating fresh;  // stored index 0, as after a start
    auto console = platform::Console::capture();
    for (uint16_t i : c.indexes) fresh.handleSensorRealData(sensorNotification(i, {1, 2, 3}));
    Lines messages;
    for (const auto& line : console.lines()) {
      // rfind with position 0 tests for a prefix. It drops the two lines logged for each sample,
      // leaving the messages about the index.
      if (line.rfind("sensor data = ", 0) != 0 && line.rfind("[DBG] ", 0) != 0) messages.push_back(line);
    }
    EXPECT_EQ(messages, c.messages) << c.name;
    EXPECT_EQ(fresh.lastSensorDataIndex(), c.indexes.back()) << c.name;
  }
}

TEST_F(GsensorDecodingTest, SamplesReachTheFeedAndConsoleEvenWithTheErrorIndex) {
  // One notification with two samples. The error index is reported once, before them, and does not
  // stop decoding: 0xF001 shows as 61441 in the raw line and as 1 after the cut to 12 bits.
  Lines lines = feedAll({sensorNotification(0xFFFF, {0x0FFF, 0x07FF, 0x0800, 0xF001, 2, 3})});
  // The debug log carries the raw words, the console the 12-bit values.
  EXPECT_EQ(lines,
            (Lines{"real sensor data error.", "[DBG] (4095,2047,2048)", R"(sensor data = {"x":-1,"y":2047,"z":-2048})",
                   "[DBG] (61441,2,3)", R"(sensor data = {"x":1,"y":2,"z":3})"}));
  EXPECT_EQ(texts, (std::vector<std::string>{"(-1,2047,-2048)", "(1,2,3)"}));
  EXPECT_EQ(operating->lastSensorDataIndex(), 0xFFFF);
}

TEST_F(GsensorDecodingTest, ShortNotificationChangesNothing) {
  operating->handleSensorRealData(sensorNotification(5, {1, 2, 3}));
  // Index 6 would continue the stored 5, but five data bytes do not fill a group. The notification
  // is refused before the index is stored, so 5 remains and texts keeps only the first sample.
  Lines lines = feedAll({base::Bytes{6, 0, 1, 2, 3, 4, 5}});
  EXPECT_EQ(lines, Lines{"!!! error sensor data"});
  EXPECT_EQ(operating->lastSensorDataIndex(), 5);
  EXPECT_EQ(texts.size(), 1u);
}

// ---- start, stop and keep-alive over a scripted band ----

class GsensorStreamTest : public SensorBandWorld {
 protected:
  std::shared_ptr<GsensorOperating> operating = GsensorOperating::defaultInstance();
};

TEST_F(GsensorStreamTest, ShippedBandProfileRefusesTheFirstStep) {
  useShippedProfile();
  // Starts as the opposite of the expected result, so the check cannot pass unless the worker
  // really assigned it.
  bool started = true;
  Lines lines = captured([&] { started = onWorker([&] { return operating->startSensorData(); }); });
  EXPECT_FALSE(started);
  EXPECT_EQ(lines, (Lines{"start sensor data.", "set notify error.", "...."}));
  EXPECT_FALSE(operating->isWatching());
  EXPECT_FALSE(band->isSubscribed(kSensor));
  EXPECT_TRUE(band->writes().empty());
}

TEST_F(GsensorStreamTest, StartSwitchesOnWatchesEnablesAndFeedsTheSamples) {
  // The band sends these two notifications in answer to the enable write, so samples arrive only
  // if the subscription was already in place.
  band->replyToWrite(kSensorSwitch, {1},
                     {{kSensor, sensorNotification(1, {1, 2, 3, 0x0FFF, 0x07FF, 0x0800})},
                      {kSensor, sensorNotification(2, {4, 5, 6})}});
  std::vector<std::string> texts;
  std::mutex textsMutex;
  auto feed = operating->sensorSubject().subscribeNext([&](const std::string& t) {
    // The callback may run on another thread than the test body, so both take the lock around
    // texts.
    std::lock_guard lock(textsMutex);
    texts.push_back(t);
  });
  bool started = false;
  Lines lines = captured([&] {
    started = onWorker([&] { return operating->startSensorData(); });
    // The notifications may still be on their way when the start returns; this gives them time to
    // be handled while the console is captured.
    platform::runFor(1);
  });
  ASSERT_TRUE(started);
  EXPECT_TRUE(band->isSubscribed(kSensor));
  EXPECT_EQ(writesTo(kSensorSwitch), std::vector<base::Bytes>{{1}});
  EXPECT_TRUE(operating->keepConnectionForSensorData());
  EXPECT_TRUE(operating->isWatching());
  EXPECT_EQ(operating->lastSensorDataIndex(), 2);
  {
    std::lock_guard lock(textsMutex);
    EXPECT_EQ(texts, (std::vector<std::string>{"(1,2,3)", "(-1,2047,-2048)", "(4,5,6)"}));
  }
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "start sensor data.");
  // The dump shows bytes as received, in groups of four: index 1 is 0100 and the word 0x0FFF is
  // ff0f.
  EXPECT_EQ(lines[1], "got sensor data: <01000100 02000300 ff0fff07 0008>");
}

TEST_F(GsensorStreamTest, FailedStartStepsUndoWhatWasDone) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
    Lines lines;
    std::vector<base::Bytes> switchWrites;
  };
  // The cases fail the steps in the order they run. The first two stop before the switch is
  // written; in the third the band records the {1} although the write fails, and no disabling
  // write follows.
  const Case cases[] = {
      {"notification refused",
       [this] { band->scriptNext(ScriptedPeripheral::Request::notifyEnable, GattReply::failed(refusal())); },
       {"start sensor data.", "set notify error.", "...."},
       {}},
      {"watch refused",
       [] { SensorProfileCenter::refused().insert("watch.sensor.on"); },
       {"start sensor data.", "watch failed."},
       {}},
      {"enable write fails",
       [this] { band->scriptNext(ScriptedPeripheral::Request::write, GattReply::failed(refusal())); },
       {"start sensor data.", "start sensor data 1 failed."},
       {{1}}},
  };
  for (const Case& c : cases) {
    // The refused set is static and would carry the second case's refusal into the third. The last
    // case adds none, so nothing is left behind for later tests.
    SensorProfileCenter::refused().clear();
    // The band's record grows over all the cases, so only writes past this mark belong to the
    // current one.
    const size_t before = writesTo(kSensorSwitch).size();
    c.spoil();
    bool started = true;
    Lines lines = captured([&] { started = onWorker([&] { return operating->startSensorData(); }); });
    EXPECT_FALSE(started) << c.name;
    EXPECT_EQ(lines, c.lines) << c.name;
    auto writes = writesTo(kSensorSwitch);
    EXPECT_EQ(std::vector<base::Bytes>(writes.begin() + static_cast<long>(before), writes.end()), c.switchWrites)
        << c.name;
    EXPECT_FALSE(band->isSubscribed(kSensor)) << c.name;
    EXPECT_FALSE(operating->isWatching()) << c.name;
    EXPECT_FALSE(operating->keepConnectionForSensorData()) << c.name;
  }
}

TEST_F(GsensorStreamTest, StopRetriesTheDisableOnceAndUndoesOnlyWhenItWorks) {
  struct Case {
    const char* name;
    int failures;
    bool stopped;
    Lines lines;
  };
  // The disable is written at most twice. If both writes fail, the band stays subscribed and
  // watched, yet the keep-connection flag is cleared in every case.
  const Case cases[] = {
      {"first try", 0, true, {}},
      {"second try", 1, true, {"stop sensor data 0 failed.!!!!!!! 1 times"}},
      {"both fail",
       2,
       false,
       {"stop sensor data 0 failed.!!!!!!! 1 times", "stop sensor data 0 failed.!!!!!!! 2 times"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(onWorker([&] { return operating->startSensorData(); })) << c.name;
    const size_t before = writesTo(kSensorSwitch).size();
    for (int i = 0; i < c.failures; ++i) {
      // Each call scripts the reply to one write, so two of them use up both attempts.
      band->scriptNext(ScriptedPeripheral::Request::write, GattReply::failed(refusal()));
    }
    bool stopped = !c.stopped;
    Lines lines = captured([&] { stopped = onWorker([&] { return operating->stopSensorData(); }); });
    EXPECT_EQ(stopped, c.stopped) << c.name;
    EXPECT_EQ(lines, c.lines) << c.name;
    EXPECT_EQ(writesTo(kSensorSwitch).size() - before, static_cast<size_t>(c.failures == 0 ? 1 : 2)) << c.name;
    EXPECT_EQ(band->isSubscribed(kSensor), !c.stopped) << c.name;
    EXPECT_EQ(operating->isWatching(), !c.stopped) << c.name;
    EXPECT_FALSE(operating->keepConnectionForSensorData()) << c.name;
    // After two failures the stream is still on. This stop has no failure scripted and ends it.
    if (!c.stopped) {
      ASSERT_TRUE(onWorker([&] { return operating->stopSensorData(); }));
    }
  }
}

TEST_F(GsensorStreamTest, KeepAliveWritesEverySixtySecondsWhileTheStreamRuns) {
  ASSERT_TRUE(onWorker([&] { return operating->startSensorData(); }));
  const base::Bytes keepAlive = {0x0B};
  // The first write comes a full interval after the start, not with it: none by 59.9 seconds, one
  // by 60.4.
  Lines lines = captured([&] { platform::runFor(59.9); });
  EXPECT_TRUE(writesTo(kControlPoint).empty());
  EXPECT_TRUE(lines.empty());

  lines = captured([&] { platform::runFor(0.5); });
  EXPECT_EQ(writesTo(kControlPoint), std::vector<base::Bytes>{keepAlive});
  EXPECT_EQ(lines, Lines{"write sync cmd to keep connection interval with success = 1"});

  // A failed write is logged with success = 0. The next check point, at 120.4 seconds, shows that
  // the chain went on to its second write.
  band->scriptNext(ScriptedPeripheral::Request::write, GattReply::failed(refusal()));
  lines = captured([&] { platform::runFor(60); });
  EXPECT_EQ(writesTo(kControlPoint).size(), 2u);
  EXPECT_EQ(lines, Lines{"write sync cmd to keep connection interval with success = 0"});

  ASSERT_TRUE(onWorker([&] { return operating->stopSensorData(); }));
  // Long enough for three more intervals, so a chain still running would raise the count above 2.
  platform::runFor(180);
  EXPECT_EQ(writesTo(kControlPoint).size(), 2u) << "a cleared flag ends the chain";
}

TEST_F(GsensorStreamTest, WaitingRoomQueuesAreNamedPerShortName) {
  // The variable holds the queue named "band". The name "band1" must get a queue of its own, while
  // asking for "band" again returns the same one.
  auto band1 = GsensorWaitingRoom::getWaitingQueue("band");
  EXPECT_EQ(band1->label(), "kv.ble.waitingRoom-band");
  EXPECT_EQ(GsensorWaitingRoom::getWaitingQueue("band"), band1);
  EXPECT_NE(GsensorWaitingRoom::getWaitingQueue("band1"), band1);
}

}  // namespace

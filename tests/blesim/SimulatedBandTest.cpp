/*
 * Exercises a simulated wristband through the same tasks an app would run, and compares what the
 * tasks report with what the band holds. The base fixture connects the band before a test body
 * starts; run() leaves the finished task in last_, where the tests read its data or message.
 * Answers to user, call and firmware commands come back as notices, so notifications are switched
 * on before the command and waitFor() or a wait task collects the result afterwards. The stream
 * fixture gathers minute packets under a mutex, and the firmware fixture chains announcement,
 * transfer and restart. Delays are played out with platform::runFor.
 */
#include "blesim/SimulatedBand.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

#include "support/SimulatedDevicesWorld.h"
#include "support/TestSupport.h"
#include "ble/core/BLEOperatingRoom.h"
#include "ble/profile/AlarmClockItem.h"
#include "ble/profile/BandBatteryInfo.h"
#include "ble/profile/BandDeviceInfo.h"
#include "ble/profile/BandGatt.h"
#include "ble/profile/BandRawData.h"
#include "ble/profile/BandStatisticsInfo.h"
#include "ble/profile/BandUserInfo.h"

namespace tarlin::test {
namespace {

// Two lowercase digits for a byte, used in failure messages; 0x0F 0xA0 gives "0fa0". The buffer
// holds the two digits and the terminating zero.
std::string SimulatedBleRecorderHex(const base::Bytes& b) {
  std::string out;
  char buf[3];
  for (uint8_t x : b) {
    std::snprintf(buf, sizeof buf, "%02x", x);
    out += buf;
  }
  return out;
}

using blesim::SimulatedBand;
using ::testing::Contains;
using ::testing::ElementsAre;

// The manufacturer data is the two bytes 57 01 followed by the six address bytes in the order
// given to create(), and addressText() prints those six without separators.
TEST(SimulatedBandAdvertisement, AdvertisesAsTheBandRecogniserExpects) {
  auto band = SimulatedBand::create("Zentrix", {0xC8, 0x0F, 0x10, 0xAA, 0xBB, 0xCC});
  auto adv = band->advertisement();
  EXPECT_EQ(adv.localName, "Zentrix");
  EXPECT_EQ(adv.manufacturerData, (base::Bytes{0x57, 0x01, 0xC8, 0x0F, 0x10, 0xAA, 0xBB, 0xCC}));
  EXPECT_THAT(adv.serviceUUIDs, Contains(BandGatt::kMainService));
  EXPECT_THAT(adv.serviceUUIDs, Contains(BandGatt::kAddressService));
  EXPECT_EQ(band->addressText(), "C80F10AABBCC");
}

class SimulatedBandTest : public SimulatedDevicesWorld {
 protected:
  void SetUp() override {
    SimulatedDevicesWorld::SetUp();
    connectBand();
  }

  // Users built here differ in their uid alone, so whether the band accepts one depends on the uid
  // it has stored. The last two arguments leave both force flags at zero.
  std::shared_ptr<BandUserInfo> user(int32_t uid) {
    auto u = std::make_shared<BandUserInfo>();
    u->setUserInfoGenderAgeHeightWeightAliasForceClearForcePair(uid, 1, 30, 175, 70, "me", 0, 0);
    return u;
  }

  // True means that the band took the record, not that it accepted the user. The verdict arrives
  // later as a notice, which waitFor() picks up.
  bool writeUser(int32_t uid) {
    return run("write.userInfo", [&](BLETask& t) { t.senddata().setObjValue(user(uid)); });
  }

  // False covers two outcomes: a notice that reports a refusal, and no notice before the wait runs
  // out. Tests that need to tell them apart must check something else as well.
  bool waitFor(const std::string& notifyType) {
    return run("wait.Notify", [&](BLETask& t) { t.setNotifyType(notifyType); });
  }
};

TEST_F(SimulatedBandTest, AnswersItsRecordsThroughTheBandRoom) {
  BandBatteryInfo battery;
  battery.setBatteryLevel(57);
  battery.setBatteryStatus(BandBatteryInfo::kStatusCharging);
  band_->setBattery(battery);
  BandStatisticsInfo stats;
  stats.setRebootCount(9);
  band_->setStatistics(stats);
  band_->setRealTimeSteps(4321);

  EXPECT_EQ(bandRoom()->deviceInfo().bandType(), 3);
  EXPECT_EQ(bandRoom()->deviceInfo().prettyFirmwareVersion(), "6.16.8.16");
  ASSERT_TRUE(run("read.BatteryInfo"));
  auto parsed = BandBatteryInfo::initWithBandBatteryData(last_->receivedata().data());
  EXPECT_EQ(parsed.batteryLevel(), 57);
  EXPECT_EQ(parsed.batteryStatus(), BandBatteryInfo::kStatusCharging);
  ASSERT_TRUE(run("read.statistics"));
  EXPECT_EQ(BandStatisticsInfo::initWithData(last_->receivedata().data()).rebootCount(), 9);
  ASSERT_TRUE(run("read.RealTime"));
  // Steps are four bytes, lowest first: 4321 is 0x10E1, hence E1 10 00 00.
  EXPECT_EQ(last_->receivedata().data(), (base::Bytes{0xE1, 0x10, 0, 0}));
  ASSERT_TRUE(run("read.macaddr"));
  EXPECT_EQ(last_->receivedata().data(), (base::Bytes{0xC8, 0x0F, 0x10, 0xAA, 0xBB, 0xCC}));
}

TEST_F(SimulatedBandTest, AuthenticatesTheUserItHolds) {
  band_->setStoredUser(1234);
  ASSERT_TRUE(run("notify.Notify", [](BLETask& t) { t.setSDValueForKey(true, kEnableNotify); }));
  ASSERT_TRUE(writeUser(1234));
  EXPECT_TRUE(waitFor("auth"));
  ASSERT_TRUE(run("read.userInfo"));
  ASSERT_FALSE(last_->receivedata().data().empty());
  // Byte 0 of the record read back depends on the uid, so this ties the answer to user 1234 and
  // not just to some stored record.
  EXPECT_EQ(last_->receivedata().data()[0], BandUserInfo::uidCheckByte(1234));
}

TEST_F(SimulatedBandTest, RaisesAOneByteNoticeOnlyWhileTheCentralListens) {
  std::mutex mutex;
  std::vector<std::pair<base::Bytes, std::string>> heard;
  // The receiver is set on the class, not on a room, and captures this test's locals by reference.
  // It has to be removed before they go out of scope.
  BLEOperatingRoom::setNotifyValueReceiver([&](const base::Bytes& value, const platform::ble::Uuid& uuid) {
    std::lock_guard lock(mutex);
    heard.emplace_back(value, uuid.toString());
  });
  EXPECT_FALSE(band_->sendNotice(0x22)) << "FF03 notifications are off";
  ASSERT_TRUE(run("notify.Notify", [](BLETask& t) { t.setSDValueForKey(true, kEnableNotify); }));
  EXPECT_TRUE(band_->sendNotice(0x22));
  EXPECT_TRUE(band_->sendNotice(0x21));
  platform::runFor(1);
  BLEOperatingRoom::setNotifyValueReceiver(nullptr);
  // Taken after the receiver is cleared; the lock guards heard against a callback on another
  // thread while it is inspected.
  std::lock_guard lock(mutex);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].first, base::Bytes{0x22});
  EXPECT_EQ(heard[1].first, base::Bytes{0x21});
  EXPECT_EQ(heard[0].second, BandGatt::kNotify.toString());
}

// One write produces two notices in turn, a refusal and then the pairing after the tap, so the
// waits must stay in this order. The stored user changes from 1 to 77 with the tap.
TEST_F(SimulatedBandTest, RefusesANewUserUntilTappedThenHoldsIt) {
  band_->setStoredUser(1);
  ASSERT_TRUE(run("notify.Notify", [](BLETask& t) { t.setSDValueForKey(true, kEnableNotify); }));
  ASSERT_TRUE(writeUser(77));
  EXPECT_FALSE(waitFor("auth"));  // 6: another user
  EXPECT_TRUE(waitFor("pair"));   // 10 after the tap
  EXPECT_EQ(band_->storedUser(), 77);
}

TEST_F(SimulatedBandTest, TheTapComesAfterTheDelaySet) {
  band_->setStoredUser(1);
  band_->setTapDelay(5);
  ASSERT_TRUE(run("notify.Notify", [](BLETask& t) { t.setSDValueForKey(true, kEnableNotify); }));
  ASSERT_TRUE(writeUser(77));
  // 4.8 seconds stop just short of the 5 second delay and the next 0.4 pass it, at 5.2. The margin
  // before the tap is 0.2 seconds, which also has to cover the time the write itself takes.
  platform::runFor(4.8);
  EXPECT_EQ(band_->storedUser(), 1);
  platform::runFor(0.4);
  EXPECT_EQ(band_->storedUser(), 77);
}

TEST_F(SimulatedBandTest, RefusesAUserRecordWhoseCheckByteIsWrong) {
  band_->setStoredUser(1234);
  // The room believes another address, so the record's check byte is masked wrongly.
  BandDeviceInfo wrong = bandRoom()->deviceInfo();
  // Only the last address byte differs from the band's own, 00 in place of CC. This must be set
  // before the write, since the record is built with the address the room holds at that moment.
  wrong.setReadMacAddr("C80F10AABB00");
  bandRoom()->setDeviceInfo(wrong);
  ASSERT_TRUE(run("notify.Notify", [](BLETask& t) { t.setSDValueForKey(true, kEnableNotify); }));
  EXPECT_FALSE(writeUser(1234));
  EXPECT_EQ(last_->receivedata().msg(), "write write.userInfo error");
  EXPECT_FALSE(waitFor("auth"));  // no code at all: the wait runs out
  EXPECT_EQ(band_->storedUser(), 1234);
}

TEST_F(SimulatedBandTest, KeepsTheTimeItWasSet) {
  // Three days back and 1 h 2 min 3 s on (3600 + 120 + 3), so that every clock field differs from
  // the start date's and a mix-up of hour, minute and second would show.
  const base::Date set = kStartDate.dateByAddingTimeInterval(-3 * 86400 + 3723);
  ASSERT_TRUE(run("write.setTime", [&](BLETask& t) { t.setSDDateValue(set); }));
  EXPECT_NEAR(band_->bandNow().timeIntervalSinceDate(set), 0, 1.0);
  ASSERT_TRUE(run("read.getTime"));
  base::Bytes clock = last_->receivedata().data();
  // Seven of the twelve bytes are compared: year since 2000, month counted from zero (1 is
  // February), day, hour, minute, second and the zone in hours.
  ASSERT_EQ(clock.size(), 12u);
  // 2026-02-27 01:02:03 UTC is 09:02:03 in the test's zone (+8).
  EXPECT_THAT(base::Bytes(clock.begin(), clock.begin() + 7), ElementsAre(26, 1, 27, 9, 2, 3, 8));
}

TEST_F(SimulatedBandTest, StoresGoalAndAlarmAndRefusesMalformedCommands) {
  ASSERT_TRUE(run("write.setGoal", [](BLETask& t) { t.setSDIntValue(8000); }));
  EXPECT_EQ(band_->goal(), 8000);
  ASSERT_TRUE(run("write.phoneNotify", [](BLETask& t) { t.setSDIntValue(5); }));
  EXPECT_EQ(band_->phoneNotifySetting(), (base::Bytes{1, 5}));
  // A wear position other than 0 or 1 is no command the band knows.
  EXPECT_FALSE(run("write.wearPoint", [](BLETask& t) { t.setSDIntValue(7); }));
  EXPECT_EQ(last_->receivedata().msg(), "write write.wearPoint error");
  // A refused command is still logged by the band, which shows that the refusal came from the band
  // and not from the task before sending.
  EXPECT_THAT(band_->received(), Contains("write FF05 0f07"));

  // Months count from zero here, so 10 is November and 12 is the thirteenth month. Each row has
  // its own index, which lets the alarm map show whether that row was stored.
  struct Slot {
    const char* name;
    uint8_t index, enable, month, day, hour;
    bool kept;
  };
  const Slot slots[] = {
      {"an alarm on", 0, 1, 10, 26, 6, true},
      {"an unused slot switched off, a date of zeros", 5, 0, 0, 0, 0, true},
      {"an alarm on with no day", 6, 1, 10, 0, 6, false},
      {"an alarm on in a thirteenth month", 7, 1, 12, 26, 6, false},
      {"an alarm on at hour 24", 8, 1, 10, 26, 24, false},
  };
  for (const Slot& s : slots) {
    AlarmClockItem item;
    item.setIndex(s.index);
    item.setEnable(s.enable);
    // The year becomes zero only when month and day both are, giving the unused slot a date made
    // of zeros. The row with month 10 and day 0 keeps 2026, so its day is the one field out of
    // range.
    item.setYear(s.month == 0 && s.day == 0 ? 0 : 2026);
    item.setMonth(s.month);
    item.setDay(s.day);
    item.setHour(s.hour);
    item.setMin(45);
    // The result of the write must match the row: a refused alarm fails the task, and the next
    // check confirms that it left nothing behind.
    EXPECT_EQ(run("write.alarmclock",
                  [&item](BLETask& t) { t.senddata().setObjValue(std::make_shared<AlarmClockItem>(item)); }),
              s.kept)
        << s.name;
    EXPECT_EQ(band_->alarms().count(s.index), s.kept ? 1u : 0u) << s.name;
  }
  EXPECT_EQ(band_->alarms().at(0)[6], 6) << "the hour as written";
}

// Switching the call reminder on makes the band subscribe to the phone's
// call notices; it tells the result on FF03 as the test chose. Switching it
// off is not answered.
TEST_F(SimulatedBandTest, AnswersTheCallReminderSubscriptionOnlyWhenSwitchedOn) {
  // A delay of 0 switches the reminder off. That row keeps the authorised answer, so its missing
  // confirmation comes from the switch and not from the answer chosen.
  struct Case {
    const char* name;
    SimulatedBand::PhoneCallAnswer answer;
    int64_t delay;
    bool confirmed;
  };
  const Case cases[] = {
      {"authorised", SimulatedBand::PhoneCallAnswer::authorised, 5, true},
      {"failed", SimulatedBand::PhoneCallAnswer::failed, 5, false},
      {"silent", SimulatedBand::PhoneCallAnswer::silent, 5, false},
      {"switched off", SimulatedBand::PhoneCallAnswer::authorised, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Switching the notifications on again empties what was heard before.
    ASSERT_TRUE(run("notify.Notify", [](BLETask& t) { t.setSDValueForKey(true, kEnableNotify); }));
    // The answer is chosen before the write because the write is what triggers the subscription.
    // Without the emptying above, the first row's confirmation could satisfy the wait of a later
    // row.
    band_->setPhoneCallAnswer(c.answer);
    ASSERT_TRUE(run("write.phoneNotify", [&](BLETask& t) { t.setSDIntValue(c.delay); }));
    EXPECT_EQ(waitFor("phocall"), c.confirmed);
  }
}

// Collects the raw packets of a minute synchronisation. Tests store minutes and set the pace or
// faults first, call startSync(), then work on the copy that packets() returns.
class SimulatedBandStreamTest : public SimulatedBandTest {
 protected:
  // Enables FF07, watches it and asks for the minutes from `from`; the
  // packets arrive while the main loop runs.
  void startSync(base::Date from) {
    ASSERT_TRUE(run("write.setTime", [](BLETask& t) { t.setSDDateValue(kStartDate); }));
    ASSERT_TRUE(run("notify.SyncData", [](BLETask& t) { t.setSDValueForKey(true, kEnableNotify); }));
    auto watch = task("watch.SyncData");
    watch->setSDValueForKey(true, kEnableNotifyWatcher);
    // Subscribed before the start command goes out, so that the first header is not missed.
    // Watched values that are not bytes are skipped.
    watch->keepSubscription(watch->receivedata().watchSignal().subscribeNext([this](const BLEWatchValue& v) {
      if (auto* bytes = std::get_if<base::Bytes>(&v)) {
        std::lock_guard lock(mutex_);
        packets_.push_back(*bytes);
      }
    }));
    ASSERT_TRUE(waitOnWorker(watch));
    // Keeps the watch task alive after startSync() returns, for as long as the fixture.
    watch_ = watch;
    ASSERT_TRUE(run("write.startSyncData", [&](BLETask& t) { t.setSDDateValue(from); }));
    platform::runFor(5);
  }

  std::vector<base::Bytes> packets() {
    std::lock_guard lock(mutex_);
    return packets_;
  }

  // Three bytes a minute: the low byte of i + seed, which wraps at 256, then i >> 8, then the
  // seed. Minute 299 with seed 3 gives 46, 1, 3. Within 300 minutes no two are alike, so a lost,
  // repeated or shifted minute shows in a comparison.
  static base::Bytes minutes(int count, int seed) {
    base::Bytes out;
    for (int i = 0; i < count; ++i) {
      out.push_back(static_cast<uint8_t>(i + seed));
      out.push_back(static_cast<uint8_t>(i >> 8));
      out.push_back(static_cast<uint8_t>(seed));
    }
    return out;
  }

  std::mutex mutex_;  // guards packets_
  std::vector<base::Bytes> packets_;
  std::shared_ptr<BLETask> watch_;
};

TEST_F(SimulatedBandStreamTest, StreamsTheMinutesFromTheRequestedDateInBlocks) {
  const base::Date t0 = kStartDate.dateByAddingTimeInterval(-86400);
  const base::Bytes stored = minutes(300, 3);
  band_->storeMinutes(t0, stored);
  band_->setBlockMinutes(120);
  // The request starts an hour into the 300 stored minutes, which leaves 240, or two blocks of
  // 120.
  startSync(t0.dateByAddingTimeInterval(60 * 60));

  // Headers and minute packets, read as the synchronisation reads them.
  std::vector<BandRawData> blocks;
  base::Bytes received;
  std::optional<BandRawData> closing;
  for (const auto& p : packets()) {
    // A packet's meaning depends on the state: while the last block lacks minutes it is data,
    // otherwise a header is due. Appending each packet to its block is what moves this on.
    bool open = !blocks.empty() && !blocks.back().isFull();
    if (!open && p.size() == BandRawData::kHeaderLength) {
      BandRawData header;
      ASSERT_TRUE(header.fillValueWithData(p).ok()) << SimulatedBleRecorderHex(p);
      // A header announcing zero minutes ends the stream and is not counted as a block.
      if (header.currentLen() == 0) {
        closing = header;
        break;
      }
      blocks.push_back(header);
      continue;
    }
    ASSERT_TRUE(open) << "minute packet outside a block";
    // Data packets must differ in length from a header, or length could not tell the two apart.
    ASSERT_NE(p.size(), BandRawData::kHeaderLength);
    blocks.back().appendActivityData(p);
    received.insert(received.end(), p.begin(), p.end());
  }
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].currentLen(), 120);
  EXPECT_EQ(blocks[1].currentLen(), 120);
  EXPECT_EQ(blocks[0].totalLen(), 240);
  EXPECT_EQ(blocks[0].date()->timeIntervalSinceDate(t0), 3600);
  // The second block starts after the skipped hour and the 120 minutes of the first: 3600 + 7200 =
  // 10800 seconds after t0.
  EXPECT_EQ(blocks[1].date()->timeIntervalSinceDate(t0), 3600 + 120 * 60);
  // 60 skipped minutes of three bytes are 180 bytes; the remaining 720 must arrive complete and in
  // order.
  EXPECT_EQ(received, base::Bytes(stored.begin() + 60 * 3, stored.end()));
  ASSERT_TRUE(closing.has_value());
}

TEST_F(SimulatedBandStreamTest, CorruptHeadersAndDroppedLinksAsAskedFor) {
  band_->storeMinutes(kStartDate.dateByAddingTimeInterval(-7200), minutes(60, 1));
  band_->setPacketInterval(0.2);  // the start command is confirmed before the link drops
  band_->setMisbehaviour({.dropLinkAfterPackets = 3, .corruptRecords = true});
  // The request reaches 22 hours further back than the stored hour, so all 60 minutes are due and
  // the stream is cut by the link and not by a lack of data.
  startSync(kStartDate.dateByAddingTimeInterval(-86400));
  auto got = packets();
  ASSERT_EQ(got.size(), 2u);  // the third packet never left: the link dropped
  EXPECT_EQ(got[0].size(), BandRawData::kHeaderLength);
  // The corruption changes the type byte and leaves the header's length intact, so a reader has to
  // check the type to notice it.
  EXPECT_EQ(got[0][0], 2);  // not the activity type
  EXPECT_EQ(sim_->peripheralFor(*band_)->state(), platform::ble::PeripheralState::disconnected);
}

TEST_F(SimulatedBandTest, ASilentBandLetsTheTaskRunOutOfTime) {
  SimulatedBand::Misbehaviour silent;
  silent.silent = true;
  band_->setMisbehaviour(silent);
  VirtualStopwatch watch;
  EXPECT_FALSE(run("read.BatteryInfo"));
  EXPECT_EQ(last_->receivedata().msg(), "read read.BatteryInfo error");
  EXPECT_GE(watch.elapsed(), 3.0);
}

// The read itself succeeds, since the link carries whatever bytes the band sends. The loss comes
// to light in the parser, which refuses a record one byte under its length.
TEST_F(SimulatedBandTest, ShortRecordsLoseTheirLastByte) {
  SimulatedBand::Misbehaviour shortRecords;
  shortRecords.shortRecords = true;
  band_->setMisbehaviour(shortRecords);
  ASSERT_TRUE(run("read.BatteryInfo"));
  EXPECT_EQ(last_->receivedata().data().size(), BandBatteryInfo::kLength - 1);
  BandBatteryInfo battery;
  EXPECT_FALSE(battery.parseBandBatteryData(last_->receivedata().data()).ok());
}

// The firmware side: the band on an older firmware, the pace of the image
// packets, and the two refusals a test can ask for.
class SimulatedBandFirmwareTest : public SimulatedBandTest {
 protected:
  // One byte for each part of the version: 06, 10, 08, 11 in hex are 6, 16, 8, 17.
  static constexpr uint32_t kNewVersion = 0x06100811;  // 6.16.8.17

  // 1,300 bytes of filler with kNewVersion little endian at 1056.
  static base::Bytes image() {
    base::Bytes out(1300);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i * 13 + 1);
    // Writes 11 08 10 06 at offsets 1056 to 1059, over the filler; the band is expected to report
    // this version after a good upgrade.
    for (size_t i = 0; i < 4; ++i) out[1056 + i] = static_cast<uint8_t>(kNewVersion >> (8 * i));
    return out;
  }

  // The band room learns the band's firmware again, as a reconnect does.
  void rereadDeviceInfo() {
    ASSERT_TRUE(run("read.DeviceInfo"));
    BandDeviceInfo info = BandDeviceInfo::initWithData(last_->receivedata().data());
    // The address is not taken from the record just read, so it is carried over from the old one.
    // User records are masked with it and would be refused if it were lost.
    info.setReadMacAddr(bandRoom()->deviceInfo().readMacAddr());
    bandRoom()->setDeviceInfo(info);
  }

  // Announces, streams and restarts; the answers of the two waits.
  std::pair<bool, bool> upgrade(const base::Bytes& img) {
    // The checks here do not stop the sequence: a function that returns a value cannot use ASSERT,
    // and a refused upgrade has to run through to the restart so that both answers are known.
    EXPECT_TRUE(run("notify.Notify", [](BLETask& t) { t.setSDValueForKey(true, kEnableNotify); }));
    EXPECT_TRUE(run("write.fwInfo", [&](BLETask& t) { t.setSDDataValue(img); }));
    const bool consent = run("wait.fmck");
    EXPECT_TRUE(run("longwrite.fwData", [&](BLETask& t) { t.setSDDataValue(img); }));
    const bool verified = run("wait.fmfinish");
    EXPECT_TRUE(run("write.reboot"));
    return {consent, verified};
  }
};

TEST_F(SimulatedBandFirmwareTest, AnOlderBandTakesTheImageWithAPauseAfterEvery260Bytes) {
  band_->setFirmwareVersion(0x06100809);
  // Setting the version changes the band alone. The room must read it again before the upgrade, or
  // it would go on treating the band as the newer firmware.
  rereadDeviceInfo();
  EXPECT_EQ(bandRoom()->deviceInfo().prettyFirmwareVersion(), "6.16.8.9");
  EXPECT_EQ(upgrade(image()), std::make_pair(true, true));
  EXPECT_EQ(band_->firmwareImage(), image());
  EXPECT_EQ(band_->deviceRecord().firmwareVersion, kNewVersion);

  const std::vector<double> times = band_->firmwarePacketTimes();
  // 1300 bytes in 65 packets are 20 bytes each, so 260 bytes are 13 packets.
  ASSERT_EQ(times.size(), 65u);
  for (size_t i = 1; i < times.size(); ++i) {
    const double gap = times[i] - times[i - 1];  // clock sums carry rounding noise
    // times[i] is the first packet of a new group when i is 13, 26, 39 or 52, and the gap before
    // it holds the pause. The other gaps must stay below it.
    if (i % 13 == 0) {
      EXPECT_GT(gap, 0.45 - 1e-6) << "packet " << i;
    } else {
      EXPECT_LT(gap, 0.45 - 1e-6) << "packet " << i;
    }
  }
}

// Refusing the information fails both waits, while refusing the image fails just the second. In
// either case the band must keep no image and stay on its former version.
TEST_F(SimulatedBandFirmwareTest, RefusesTheInformationOrTheVerifiedImageWhenAsked) {
  SimulatedBand::Misbehaviour refuseInfo, refuseImage;
  refuseInfo.refuseFirmwareInfo = true;
  refuseImage.refuseVerifiedImage = true;
  struct Case {
    const char* name;
    SimulatedBand::Misbehaviour misbehaviour;
    std::pair<bool, bool> answers;
  };
  const Case cases[] = {
      {"information refused", refuseInfo, {false, false}},
      {"verified image refused", refuseImage, {true, false}},
  };
  const uint32_t before = band_->deviceRecord().firmwareVersion;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    band_->setMisbehaviour(c.misbehaviour);
    EXPECT_EQ(upgrade(image()), c.answers);
    EXPECT_TRUE(band_->firmwareImage().empty());
    EXPECT_EQ(band_->deviceRecord().firmwareVersion, before);
    platform::runFor(2);  // the restart drops the link
    // The next case needs a live link and starts its upgrade from the notifications again.
    connectBand();
  }
}

}  // namespace
}  // namespace tarlin::test

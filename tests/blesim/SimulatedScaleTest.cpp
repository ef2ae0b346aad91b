/*
 * Checks a simulated scale from the phone's side. The fixture connects a simulated central to it,
 * discovers its services and has one recorder take the callbacks as text lines, which the tests
 * compare in order. Commands go out as characteristic writes, each followed by a second of run
 * loop time so that acknowledgements and notifications arrive before the comparison. The
 * advertising tests instead parse the service data in the scale's own advertisement. The firmware
 * fixture builds on the same link, subscribes to the control characteristic and plays a whole
 * upgrade, either correct or scripted to go wrong.
 */
#include "blesim/SimulatedScale.h"

#include <gmock/gmock.h>

#include <cstdio>

#include "support/SimulatedBleRecorder.h"
#include "ble/profile/ScaleDeviceInformation.h"
#include "ble/profile/ScaleGatt.h"
#include "ble/profile/ScaleReading.h"
#include "foundation/KVCRC.h"
#include "platform/Dispatch.h"
#include "platform/ble/SimulatedCentral.h"
#include "support/TestSupport.h"

namespace blesim {
namespace {

using tarlin::test::SimulatedBleRecorder;
using ::testing::Contains;
using ::testing::ElementsAre;
using namespace platform::ble;
using platform::DispatchQueue;
using platform::runFor;
using platform::runUntilIdle;

class SimulatedScaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    central_->addPeripheral(scale_);
    // The recorder is the central's delegate here and the peripheral's a few lines below, so link
    // events and value events land in one list in the order they happen.
    central_->attach(recorder_, queue_, CentralOptions{false, std::nullopt});
    runUntilIdle();
    p_ = central_->peripheralFor(*scale_);
    p_->setDelegate(recorder_);
    central_->connectPeripheral(p_);
    runFor(1);
    // Each step depends on the one before: services are listed once connected, and characteristics
    // once the services are known. That is why every request gets a second to be answered.
    p_->discoverServices({});
    runFor(1);
    for (const auto& s : p_->services()) p_->discoverCharacteristicsForService({}, s);
    runFor(1);
    // Drops the set-up traffic, so a test's expected list starts with its own first action.
    recorder_->clear();
  }

  // Searches what discovery has filled in, so a null result means that no discovered service
  // carries the UUID.
  std::shared_ptr<Characteristic> find(const Uuid& uuid) {
    for (const auto& s : p_->services())
      if (auto c = s->characteristic(uuid)) return c;
    return nullptr;
  }

  // Sends one value and lets a second pass, so the write's result and the notifications it sets
  // off are recorded when this returns.
  void write(const Uuid& uuid, base::Bytes value, WriteType type = WriteType::withResponse) {
    p_->writeValueForCharacteristicType(value, find(uuid), type);
    runFor(1);
  }

  // The prefix ends in a space so that a test can append the value's hex digits directly.
  std::string history() { return "value " + ScaleGatt::kHistory.toString() + " "; }

  std::shared_ptr<DispatchQueue> queue_ = DispatchQueue::create("test.ble.callbacks");
  std::shared_ptr<SimulatedCentral> central_ = SimulatedCentral::create();
  std::shared_ptr<SimulatedBleRecorder> recorder_ = std::make_shared<SimulatedBleRecorder>();
  std::shared_ptr<SimulatedScale> scale_ = SimulatedScale::create();
  std::shared_ptr<Peripheral> p_;
};

TEST_F(SimulatedScaleTest, AdvertisesAsTheScale) {
  auto adv = scale_->advertisement();
  EXPECT_EQ(adv.localName, "RVBCS");
  EXPECT_EQ(adv.manufacturerData, (base::Bytes{0x57, 0x01, 0xF0, 0x11, 0x22, 0x33, 0x44, 0x55}));
  EXPECT_THAT(adv.serviceUUIDs, ElementsAre(ScaleGatt::kBodyCompositionService));
}

TEST_F(SimulatedScaleTest, AnswersTheHistoryExchange) {
  const base::Date t = tarlin::test::kStartDate.dateByAddingTimeInterval(-3600);
  scale_->storeWeighing({t, 62.5, 500});
  scale_->storeWeighing({t.dateByAddingTimeInterval(60), 62.4, 501});
  p_->setNotifyValueForCharacteristic(true, find(ScaleGatt::kHistory));
  runFor(1);
  recorder_->clear();
  // Command 01 carries four bytes, and its answer repeats them unchanged after 01 02 00. Command
  // 02 then asks for the stored records.
  write(ScaleGatt::kHistory, {1, 0x78, 0x56, 0x34, 0x12});
  write(ScaleGatt::kHistory, {2});
  // 2026-03-02 07:00:00 at +8: 62.50 kg is 12500 (0x30D4) in 5 g steps, impedance 500 (0x01F4).
  const std::string wrote = "write " + ScaleGatt::kHistory.toString();
  // Multi-byte fields are little-endian: ea07 is 0x07EA, the year 2026, and f401 is 500. The
  // second record differs in its minute, its impedance of 501 (0x01F5) and its 62.4 kg, which is
  // 12480 steps or 0x30C0, sent as c030. The 03 follows the last record and ends the transfer.
  EXPECT_THAT(recorder_->events(),
              ElementsAre(wrote, history() + "01020078563412", wrote, history() + "0120ea070302070000f401d430",
                          history() + "0120ea070302070100f501c030", history() + "03"));
}

TEST_F(SimulatedScaleTest, SendsScriptedHistoryValuesBeforeTheEndMarkerOrWithholdsIt) {
  scale_->storeWeighing({tarlin::test::kStartDate.dateByAddingTimeInterval(-60), 60, 400});
  scale_->setHistoryExtraValues({{0x05}, base::Bytes(20, 0x11)});
  p_->setNotifyValueForCharacteristic(true, find(ScaleGatt::kHistory));
  runFor(1);
  recorder_->clear();
  write(ScaleGatt::kHistory, {2});
  auto events = recorder_->events();
  // Five events: the write, the one stored record, the two scripted values in the order given, and
  // the 03 end marker.
  ASSERT_EQ(events.size(), 5u) << ::testing::PrintToString(events);
  EXPECT_EQ(events[2], history() + "05");
  EXPECT_EQ(events[3], history() + std::string(40, '1'));
  EXPECT_EQ(events[4], history() + "03");

  scale_->setMisbehaviour({.withholdHistoryEnd = true});
  recorder_->clear();
  write(ScaleGatt::kHistory, {2});
  // The same weighing and both scripted values are sent again, so neither reading the history nor
  // changing the misbehaviour uses them up. Only the 03 is gone.
  EXPECT_EQ(recorder_->events().size(), 4u) << ::testing::PrintToString(recorder_->events());
  EXPECT_NE(recorder_->events().back(), history() + "03");

  scale_->setMisbehaviour({.silentHistory = true});
  recorder_->clear();
  write(ScaleGatt::kHistory, {1, 0, 0, 0, 0});
  EXPECT_THAT(recorder_->events(), ElementsAre("write " + ScaleGatt::kHistory.toString()));
  // A command is logged even when the scale stays silent on it, so all three appear in the order
  // they were written.
  EXPECT_THAT(scale_->historyCommands(), ElementsAre("02", "02", "0100000000"));
}

TEST_F(SimulatedScaleTest, ReadsAndNotifiesTheScriptedLowBatteryAndTestValues) {
  p_->setNotifyValueForCharacteristic(true, find(ScaleGatt::kLowBattery));
  runFor(1);
  recorder_->clear();
  scale_->setLowBatteryValue({0x01});
  runFor(1);
  // The phone has subscribed to the low battery characteristic alone, so it gets this value by
  // reading it.
  scale_->setTestValue({0x03, 0x00});
  p_->readValueForCharacteristic(find(ScaleGatt::kTestSwitch));
  runFor(1);
  const std::string battery = ScaleGatt::kLowBattery.toString();
  const std::string test = ScaleGatt::kTestSwitch.toString();
  EXPECT_THAT(recorder_->events(), ElementsAre("value " + battery + " 01", "value " + test + " 0300"));
  write(ScaleGatt::kTestSwitch, {3, 0, 0, 0, 1});
  // The four bytes after the leading 3 are kept in reverse order: 00 00 00 01 as written becomes
  // 01 00 00 00.
  EXPECT_EQ(scale_->testValue(), (base::Bytes{3, 1, 0, 0, 0}));
}

TEST_F(SimulatedScaleTest, RefusesMalformedCommands) {
  // Three ways to be wrong: an unknown command byte, command 1 with one byte where the history
  // exchange sends four, and a time whose month is 13.
  write(ScaleGatt::kHistory, {9});
  write(ScaleGatt::kHistory, {1, 0});
  write(ScaleGatt::kCurrentTime, {0xEA, 0x07, 13, 1, 0, 0, 0, 0, 0, 0});
  const std::string error = " error " + std::to_string(static_cast<long>(BleErrc::writeNotPermitted));
  EXPECT_THAT(recorder_->events(),
              ElementsAre("write " + ScaleGatt::kHistory.toString() + error,
                          "write " + ScaleGatt::kHistory.toString() + error, "write 2A2B" + error));
  // A refused write is still logged by the scale, together with its bytes.
  EXPECT_THAT(scale_->received(), Contains("write " + ScaleGatt::kHistory.toString() + " 09"));
}

TEST_F(SimulatedScaleTest, KeepsTheTimeItWasSet) {
  write(ScaleGatt::kCurrentTime, {0xE9, 0x07, 12, 31, 23, 59, 30, 0, 0, 0});  // 2025-12-31 23:59:30 local
  p_->readValueForCharacteristic(find(ScaleGatt::kCurrentTime));
  runFor(1);
  // The prefix covers the year (e907 is 0x07E9, 2025), month 0c, day 1f, hour 17 and minute 3b. It
  // stops before the seconds, which are therefore not pinned to the 30 that was set.
  EXPECT_THAT(recorder_->events().back(), ::testing::StartsWith("value 2A2B e9070c1f173b"));
}

TEST_F(SimulatedScaleTest, TakesAFirmwareImageAtEachConfirmation) {
  base::Bytes image(120, 0x5A);
  // Five packets of 20 bytes carry offsets 0 to 99. The last 20 bytes of the 120-byte buffer are
  // never sent and must not turn up in the scale's image.
  for (size_t off = 0; off < 100; off += 20)
    write(ScaleGatt::kFirmwareData, base::Bytes(image.begin() + off, image.begin() + off + 20),
          WriteType::withoutResponse);
  write(ScaleGatt::kFirmwareControl, {0});
  EXPECT_EQ(scale_->firmwareImage(), base::Bytes(image.begin(), image.begin() + 100));
}

TEST_F(SimulatedScaleTest, DropsTheLinkMidHistoryWhenAsked) {
  scale_->storeWeighing({tarlin::test::kStartDate, 60, 400});
  scale_->storeWeighing({tarlin::test::kStartDate, 61, 400});
  scale_->setMisbehaviour({.dropLinkAfterPackets = 2});
  p_->setNotifyValueForCharacteristic(true, find(ScaleGatt::kHistory));
  runFor(1);
  recorder_->clear();
  write(ScaleGatt::kHistory, {2});
  auto events = recorder_->events();
  // The write, one history value and the disconnect: with the limit at 2, the phone sees neither a
  // second record nor the 03 end marker.
  ASSERT_EQ(events.size(), 3u) << ::testing::PrintToString(events);
  EXPECT_THAT(events[1], ::testing::StartsWith(history()));
  EXPECT_EQ(events[2], "disconnect RVBCS error 7");
}

TEST_F(SimulatedScaleTest, SendsLiveReadingsOnlyToASubscriber) {
  EXPECT_FALSE(scale_->sendLiveReading({tarlin::test::kStartDate, 70, 450}, true));
  p_->setNotifyValueForCharacteristic(true, find(ScaleGatt::kMeasurement));
  runFor(1);
  EXPECT_TRUE(scale_->sendLiveReading({tarlin::test::kStartDate, 70, 450}, false));
  runFor(1);
  // 70 kg is 14000 steps of 5 g, 0x36B0, sent as b036, and impedance 450 is 0x01C2, sent as c201.
  // The false passed above shows as 00 in the second byte, where a stable reading has 20.
  EXPECT_EQ(recorder_->events().back(), "value 2A9C 0100ea070302080000c201b036");
}

// The reading the scale advertises now, if any.
std::optional<ScaleReading> advertised(const SimulatedScale& scale) {
  auto adv = scale.advertisement();
  auto it = adv.serviceData.find(ScaleGatt::kBodyCompositionService);
  if (it == adv.serviceData.end()) return std::nullopt;
  auto reading = ScaleReading::parse(it->second);
  // A fatal assertion needs a function that returns void, so a parse failure is recorded here with
  // EXPECT and then returned as no reading.
  EXPECT_TRUE(reading.ok());
  return reading.ok() ? std::optional<ScaleReading>(*reading) : std::nullopt;
}

TEST_F(SimulatedScaleTest, AdvertisesAWeighingAsARunOfReadings) {
  EXPECT_FALSE(advertised(*scale_).has_value());
  // In seconds from here, the unstable readings start at 0, 0.5 and 1.0, the stable one holds from
  // 1.5 to 6.5 and the stepped-off one from 6.5 to 8.5. The checks at 0.1, 0.6, 1.1, 1.6, 6.6 and
  // 8.6 each fall 0.1 after a change, so none sits on a boundary, and the one at 5.6 falls inside
  // the stable hold.
  scale_->stepOn(62.5, 480, {.unstableSteps = 3, .interval = 0.5, .holdStable = 5, .holdSteppedOff = 2});
  std::vector<ScaleReading> unstable;
  for (int i = 0; i < 3; ++i) {
    runFor(0.1);
    auto r = advertised(*scale_);
    ASSERT_TRUE(r.has_value()) << i;
    EXPECT_FALSE(r->isStable()) << i;
    unstable.push_back(*r);
    runFor(0.4);
  }
  EXPECT_LT(unstable[0].rawWeight, unstable[1].rawWeight);
  // Even the last unstable reading stays below 12500 steps (62.5 kg at 5 g each), so the full
  // weight first shows in the stable reading.
  EXPECT_LT(unstable[2].rawWeight, 12500);
  runFor(0.1);
  auto stable = advertised(*scale_);
  ASSERT_TRUE(stable.has_value());
  EXPECT_TRUE(stable->isStable());
  EXPECT_FALSE(stable->isSteppedOff());
  EXPECT_EQ(stable->rawWeight, 12500);
  EXPECT_EQ(stable->impedance, 480);
  runFor(4);
  EXPECT_EQ(advertised(*scale_), stable) << "the stable reading is held with its stamp";
  runFor(1);
  auto off = advertised(*scale_);
  ASSERT_TRUE(off.has_value());
  EXPECT_TRUE(off->isSteppedOff());
  // Stepping off repeats the stable weight and its stamp, so the phone sees the same weighing with
  // another flag and not a new one of zero.
  EXPECT_EQ(off->rawWeight, stable->rawWeight);
  EXPECT_EQ(off->second, stable->second);
  runFor(2);
  EXPECT_FALSE(advertised(*scale_).has_value());
}

TEST_F(SimulatedScaleTest, AdvertisesEachKindOfReading) {
  const SimulatedScale::Weighing w{tarlin::test::kStartDate, 60, 500};
  using Kind = SimulatedScale::ReadingKind;
  struct Case {
    Kind kind;
    uint8_t flagsB;
    uint16_t raw;
  };
  const Case cases[] = {{Kind::unstable, 0x00, 12000},
                        {Kind::stable, 0x20, 12000},
                        {Kind::steppedOff, 0xA0, 12000},
                        {Kind::overRange, 0x20, ScaleReading::kOverWeightRaw}};
  // 60 kg is 12000 steps of 5 g. Stepped off keeps the stable bit 0x20 and adds 0x80. Over range
  // has the same flags as a stable reading and shows only in the raw weight, which replaces the
  // 12000.
  for (const Case& c : cases) {
    scale_->advertiseReading(w, c.kind);
    auto r = advertised(*scale_);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->flagsB, c.flagsB);
    EXPECT_EQ(r->rawWeight, c.raw);
    EXPECT_TRUE(r->isKilograms());
  }
  scale_->setAdvertisedReading(std::nullopt);
  EXPECT_FALSE(advertised(*scale_).has_value());
}

TEST_F(SimulatedScaleTest, ItsSystemIdCarriesItsAddress) {
  // A second scale with another address rules out an id that is the same for every scale.
  auto other = SimulatedScale::create("RVBCS", {0x88, 0x0F, 0x10, 0xA1, 0xB2, 0xC3});
  for (const auto& scale : {scale_, other}) {
    auto id = ScaleDeviceInformation::systemId(scale->value(ScaleGatt::kSystemId).value_or(base::Bytes{}));
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(ScaleDeviceInformation::macFromSystemId(*id), scale->addressText());
  }
}

// Adds the subscription through which the scale's answers to control commands reach the phone.
// upgrade() builds its result from those notifications, so it relies on this set-up.
class SimulatedScaleFirmwareTest : public SimulatedScaleTest {
 protected:
  void SetUp() override {
    SimulatedScaleTest::SetUp();
    p_->setNotifyValueForCharacteristic(true, find(ScaleGatt::kFirmwareControl));
    runFor(1);
    recorder_->clear();
  }

  // Runs the whole exchange for `image` (CRC `crc`) and returns what the phone saw.
  std::vector<std::string> upgrade(const base::Bytes& image, uint16_t crc) {
    const size_t n = image.size();
    // The length goes out as three bytes, low byte first: 50 becomes 32 00 00.
    write(ScaleGatt::kFirmwareControl,
          {0x01, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16)});
    write(ScaleGatt::kFirmwareControl, {0x03});
    // The last packet is cut at the image's end, so 50 bytes go out as 20, 20 and 10.
    for (size_t off = 0; off < n; off += 20) {
      write(
          ScaleGatt::kFirmwareData,
          base::Bytes(image.begin() + static_cast<long>(off), image.begin() + static_cast<long>(std::min(n, off + 20))),
          WriteType::withoutResponse);
    }
    write(ScaleGatt::kFirmwareControl, {0x04, static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8)});
    write(ScaleGatt::kFirmwareControl, {0x05});
    std::vector<std::string> control;
    for (const auto& e : recorder_->events()) {
      // rfind with position 0 tests only the start of the line. The text after the last space is
      // the value in hex. Disconnect lines are cut down to one word, which leaves out the name and
      // the error.
      if (e.rfind("value " + ScaleGatt::kFirmwareControl.toString(), 0) == 0)
        control.push_back(e.substr(e.rfind(' ') + 1));
      if (e.rfind("disconnect", 0) == 0) control.push_back("disconnect");
    }
    return control;
  }

  static base::Bytes image() {
    base::Bytes out(50);
    // Since 13 is odd, the 50 byte values all differ, so a lost or swapped packet changes the
    // image and its comparison fails.
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i * 13 + 1);
    return out;
  }
  static uint16_t crcOf(const base::Bytes& b) { return KVCRC16(b.data(), static_cast<int32_t>(b.size())); }
};

TEST_F(SimulatedScaleFirmwareTest, AnswersEachStepAndRebootsIntoTheNextRevision) {
  scale_->setNextFirmwareRevision("V2.0.0");
  // An answer is 10, the step and a result, with 01 for success. The one for step 02 comes once
  // the whole image has arrived, without a command of its own, and the closing 05 is answered only
  // by the disconnect.
  EXPECT_THAT(upgrade(image(), crcOf(image())), ElementsAre("100101", "100201", "100401", "disconnect"));
  EXPECT_EQ(scale_->firmwareImage(), image());
  EXPECT_EQ(scale_->firmwareRevision(), "V2.0.0");
  const uint16_t crc = crcOf(image());
  char crcCommand[16];
  // The CRC is expected low byte first, the way upgrade() sends it.
  std::snprintf(crcCommand, sizeof crcCommand, "control 04%02x%02x", crc & 0xFF, crc >> 8);
  EXPECT_THAT(scale_->firmwareTrace(), ElementsAre("control 01320000", "control 03", "data 20", "data 20", "data 10",
                                                   std::string(crcCommand), "control 05"));
}

TEST_F(SimulatedScaleFirmwareTest, Misbehaves) {
  struct Case {
    const char* name;
    SimulatedScale::Misbehaviour misbehaviour;
    bool wrongCrc;
    std::vector<std::string> seen;
  };
  // A refused length is only an answer here: the same run goes on and ends verified. A result of
  // 05 at step 04 marks the CRC mismatch. The two silent cases lose just the one answer they name.
  const std::vector<Case> cases = {
      {"refuses the length", {.refuseFirmwareLength = true}, false, {"100102", "100201", "100401", "disconnect"}},
      {"fails the CRC", {.failFirmwareCrc = true}, false, {"100101", "100201", "100405", "disconnect"}},
      {"a CRC of another image", {}, true, {"100101", "100201", "100405", "disconnect"}},
      {"silent on 04", {.silentFirmwareAnswer = 4}, false, {"100101", "100201", "disconnect"}},
      {"silent at the image's end", {.silentFirmwareAnswer = 2}, false, {"100101", "100401", "disconnect"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scale_->setMisbehaviour(c.misbehaviour);
    // Flipping the lowest bit gives a CRC that is certain to differ from the right one.
    EXPECT_EQ(upgrade(image(), crcOf(image()) ^ (c.wrongCrc ? 1 : 0)), c.seen);
    const bool verified = !c.misbehaviour.failFirmwareCrc && !c.wrongCrc;
    // Every case ends in a disconnect, so the revision is what tells whether the image was
    // accepted. Without a scripted next revision, V1.2.3 moves on to V1.2.4.
    EXPECT_EQ(scale_->firmwareRevision(), verified ? "V1.2.4" : "V1.2.3");
    // Undoes this case before the next one. The revision goes back and the script is cleared, and
    // because each run drops the link, the connection, discovery and subscription are made again.
    // The recorder is cleared last, since upgrade() reads its whole list.
    scale_->setValue(ScaleGatt::kSoftwareRevision, {'V', '1', '.', '2', '.', '3'});
    scale_->setMisbehaviour({});
    central_->connectPeripheral(p_);
    runFor(1);
    p_->discoverServices({});
    runFor(1);
    for (const auto& s : p_->services()) p_->discoverCharacteristicsForService({}, s);
    runFor(1);
    p_->setNotifyValueForCharacteristic(true, find(ScaleGatt::kFirmwareControl));
    runFor(1);
    recorder_->clear();
  }
}

}  // namespace
}  // namespace blesim

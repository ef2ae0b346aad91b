#include "blesim/SimulatedScale.h"

#include <gmock/gmock.h>

#include "support/SimulatedBleRecorder.h"
#include "ble/profile/ScaleGatt.h"
#include "platform/Dispatch.h"
#include "platform/ble/SimulatedCentral.h"
#include "support/TestSupport.h"

namespace blesim {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using platform::ble::testing::SimulatedBleRecorder;
using namespace platform::ble;
using platform::DispatchQueue;
using platform::runFor;
using platform::runUntilIdle;

class SimulatedScaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    central_->addPeripheral(scale_);
    central_->attach(recorder_, queue_, CentralOptions{false, std::nullopt});
    runUntilIdle();
    p_ = central_->peripheralFor(*scale_);
    p_->setDelegate(recorder_);
    central_->connectPeripheral(p_);
    runFor(1);
    p_->discoverServices({});
    runFor(1);
    for (const auto& s : p_->services()) p_->discoverCharacteristicsForService({}, s);
    runFor(1);
    recorder_->clear();
  }

  std::shared_ptr<Characteristic> find(const Uuid& uuid) {
    for (const auto& s : p_->services())
      if (auto c = s->characteristic(uuid)) return c;
    return nullptr;
  }

  void write(const Uuid& uuid, base::Bytes value, WriteType type = WriteType::withResponse) {
    p_->writeValueForCharacteristicType(value, find(uuid), type);
    runFor(1);
  }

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
  write(ScaleGatt::kHistory, {1, 0x78, 0x56, 0x34, 0x12});
  write(ScaleGatt::kHistory, {2});
  // 2026-03-02 07:00:00 at +8: 62.50 kg is 12500 (0x30D4) in 5 g steps, impedance 500 (0x01F4).
  const std::string wrote = "write " + ScaleGatt::kHistory.toString();
  EXPECT_THAT(recorder_->events(),
              ElementsAre(wrote, history() + "01020078563412", wrote, history() + "0120ea070302070000f401d430",
                          history() + "0120ea070302070100f501c030", history() + "03"));
}

TEST_F(SimulatedScaleTest, RefusesMalformedCommands) {
  write(ScaleGatt::kHistory, {9});
  write(ScaleGatt::kHistory, {1, 0});
  write(ScaleGatt::kCurrentTime, {0xEA, 0x07, 13, 1, 0, 0, 0, 0, 0, 0});
  const std::string error = " error " + std::to_string(static_cast<long>(BleErrc::writeNotPermitted));
  EXPECT_THAT(recorder_->events(), ElementsAre("write " + ScaleGatt::kHistory.toString() + error,
                                               "write " + ScaleGatt::kHistory.toString() + error,
                                               "write 2A2B" + error));
  EXPECT_THAT(scale_->received(), Contains("write " + ScaleGatt::kHistory.toString() + " 09"));
}

TEST_F(SimulatedScaleTest, KeepsTheTimeItWasSet) {
  write(ScaleGatt::kCurrentTime, {0xE9, 0x07, 12, 31, 23, 59, 30, 0, 0, 0});  // 2025-12-31 23:59:30 local
  p_->readValueForCharacteristic(find(ScaleGatt::kCurrentTime));
  runFor(1);
  EXPECT_THAT(recorder_->events().back(), ::testing::StartsWith("value 2A2B e9070c1f173b"));
}

TEST_F(SimulatedScaleTest, TakesAFirmwareImageAtEachConfirmation) {
  base::Bytes image(120, 0x5A);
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
  EXPECT_EQ(recorder_->events().back(), "value 2A9C 0100ea070302080000c201b036");
}

}  // namespace
}  // namespace blesim

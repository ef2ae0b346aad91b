/*
 * Checks the short text form of a UUID and the record kept for a peripheral. The record copies
 * name, identifier and state when it is created, but looks at the live peripheral when asked what
 * it contains, so its containment answers grow as discovery proceeds.
 */
#include "ble/core/BLEPeripheralModal.h"

#include "platform/Dispatch.h"
#include "platform/ble/ScriptedPeripheral.h"
#include "platform/ble/SimulatedCentral.h"
#include "support/TestSupport.h"

namespace {

using platform::ble::Uuid;

TEST(BLEPeripheralModalTest, RepresentativeStringKeepsThePlatformsByteLength) {
  struct Case {
    const char* uuid;
    const char* text;
  };
  // The text follows the number of bytes. A UUID built on the Bluetooth base shrinks to its 2-byte
  // form, "fee0", whichever way it was written. Four bytes give eight digits and a dash. The last
  // UUID is not on that base, so its 16 bytes are written in full, in lower case.
  const Case cases[] = {
      {"0000FEE0-0000-1000-8000-00805F9B34FB", "fee0"},
      {"FEE0", "fee0"},
      {"12345678", "12345678-"},
      {"00001530-0000-3512-2118-0009AF100700", "00001530-0000-3512-2118-0009af100700"},
  };
  for (const auto& c : cases) EXPECT_EQ(representativeString(Uuid::of(c.uuid)), c.text) << c.uuid;
}

class BLEPeripheralModalWithDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_->setServices({{Uuid::fromShort(0xFEE0), {{Uuid::fromShort(0xFF01), 0x02, {}}}},
                          {Uuid::fromShort(0xFEE7), {{Uuid::fromShort(0xFEC9), 0x02, {}}}}});
    central_->addPeripheral(device_);
    // Attached without a delegate: the tests read the peripheral's state after moving the clock
    // and need no callbacks.
    central_->attach({}, queue_, {});
    platform::runUntilIdle();
    peripheral_ = central_->peripheralFor(*device_);
  }

  std::shared_ptr<platform::DispatchQueue> queue_ = platform::DispatchQueue::create("test.ble.callbacks");
  std::shared_ptr<platform::ble::SimulatedCentral> central_ = platform::ble::SimulatedCentral::create();
  std::shared_ptr<platform::ble::ScriptedPeripheral> device_ =
      std::make_shared<platform::ble::ScriptedPeripheral>("Band", Uuid::of("5E1A0000-0000-4000-8000-0000000000AB"));
  std::shared_ptr<platform::ble::Peripheral> peripheral_;
};

TEST_F(BLEPeripheralModalWithDeviceTest, RecordTakesNameIdentifierAndStateAtCreation) {
  auto record = BLEPeripheralModal::initWithCBPeripheral(peripheral_);
  EXPECT_EQ(record->name(), "Band");
  EXPECT_EQ(record->identiferUUID(), "5E1A0000-0000-4000-8000-0000000000AB");
  EXPECT_EQ(record->state(), "Disconnected");
  record->setType("pBand");
  record->setMacAddr("C80F10AABBCC");
  // The address and the identifier stay out of log lines.
  EXPECT_EQ(record->description(), "[pBand-Band]-[macAddr]******--[ID]******--Disconnected--(null)");
  record->setMacAddr("");
  EXPECT_EQ(record->description(), "[pBand-Band]-[macAddr]--[ID]******--Disconnected--(null)");

  central_->connectPeripheral(peripheral_);
  // Each new record takes the state of its moment: connecting right after the request, connected a
  // second later.
  EXPECT_EQ(BLEPeripheralModal::initWithCBPeripheral(peripheral_)->state(), "Connecting");
  platform::runFor(1);
  EXPECT_EQ(BLEPeripheralModal::initWithCBPeripheral(peripheral_)->state(), "Connected");
  EXPECT_EQ(record->state(), "Disconnected");  // not updated later
}

TEST_F(BLEPeripheralModalWithDeviceTest, ContainmentLooksAtTheDiscoveredTable) {
  auto record = BLEPeripheralModal::initWithCBPeripheral(peripheral_);
  central_->connectPeripheral(peripheral_);
  platform::runFor(1);
  EXPECT_FALSE(record->containServices({Uuid::fromShort(0xFEE0)}));  // nothing discovered yet
  // Asks for one of the device's two services, so 0xFEE7 stays unknown although the device has it.
  peripheral_->discoverServices({Uuid::fromShort(0xFEE0)});
  platform::runFor(1);
  EXPECT_TRUE(record->containServices({Uuid::fromShort(0xFEE0)}));
  // Every service in the list must be present, so one missing service is enough for false. An
  // empty list is always contained.
  EXPECT_FALSE(record->containServices({Uuid::fromShort(0xFEE0), Uuid::fromShort(0xFEE7)}));
  EXPECT_TRUE(record->containServices({}));

  // The service is known by now, but its characteristics need a discovery of their own.
  EXPECT_FALSE(record->containCharacterInService(Uuid::fromShort(0xFF01), Uuid::fromShort(0xFEE0)));
  peripheral_->discoverCharacteristicsForService({}, peripheral_->services()[0]);
  platform::runFor(1);
  EXPECT_TRUE(record->containCharacterInService(Uuid::fromShort(0xFF01), Uuid::fromShort(0xFEE0)));
  EXPECT_FALSE(record->containCharacterInService(Uuid::fromShort(0xFEC9), Uuid::fromShort(0xFEE0)));
  // 0xFEC9 does belong to 0xFEE7 on the device; the answer is false because that service was not
  // discovered.
  EXPECT_FALSE(record->containCharacterInService(Uuid::fromShort(0xFEC9), Uuid::fromShort(0xFEE7)));
}

}  // namespace

/*
 * Checks, over a simulated Bluetooth central, how a scripted device answers a client's writes and
 * reads. The fixture goes through connection, discovery and subscription, letting time run after
 * each request, then clears the recorder, so that a test's event list holds just what its own
 * requests caused. The device keeps a separate request log, which that clearing does not touch.
 */
#include "platform/ble/ScriptedPeripheral.h"

#include <gmock/gmock.h>

#include "support/SimulatedBleRecorder.h"
#include "platform/Dispatch.h"
#include "platform/ble/SimulatedCentral.h"
#include "support/TestSupport.h"

namespace platform::ble {
namespace {

using tarlin::test::SimulatedBleRecorder;
using ::testing::ElementsAre;
using namespace CharacteristicProperty;

const Uuid kService = Uuid::fromShort(0xFEE0);
const Uuid kNotify = Uuid::fromShort(0xFF03);
const Uuid kControl = Uuid::fromShort(0xFF05);

class ScriptedPeripheralTest : public ::testing::Test {
 protected:
  // The order is fixed by what each step yields: discovery needs the connection, services()[0] is
  // there after the service discovery, and the two characteristics after theirs. Subscribing to
  // kNotify lets the scripted notifications reach the recorder.
  void SetUp() override {
    device_->setServices(
        {{kService, {{kNotify, CharacteristicProperty::kNotify, {}}, {kControl, kWrite | kRead, {0x00}}}}});
    central_->addPeripheral(device_);
    central_->attach(recorder_, queue_, CentralOptions{});
    runUntilIdle();
    peripheral_ = central_->peripheralFor(*device_);
    peripheral_->setDelegate(recorder_);
    central_->connectPeripheral(peripheral_);
    runFor(1);
    peripheral_->discoverServices({});
    runFor(1);
    peripheral_->discoverCharacteristicsForService({}, peripheral_->services()[0]);
    runFor(1);
    notify_ = peripheral_->services()[0]->characteristic(kNotify);
    control_ = peripheral_->services()[0]->characteristic(kControl);
    peripheral_->setNotifyValueForCharacteristic(true, notify_);
    runFor(1);
    recorder_->clear();
  }

  std::shared_ptr<DispatchQueue> queue_ = DispatchQueue::create("test.ble.callbacks");
  std::shared_ptr<SimulatedCentral> central_ = SimulatedCentral::create();
  std::shared_ptr<SimulatedBleRecorder> recorder_ = std::make_shared<SimulatedBleRecorder>();
  std::shared_ptr<ScriptedPeripheral> device_ = std::make_shared<ScriptedPeripheral>("Scripted");
  std::shared_ptr<Peripheral> peripheral_;
  std::shared_ptr<Characteristic> notify_;
  std::shared_ptr<Characteristic> control_;
};

TEST_F(ScriptedPeripheralTest, AnswersAMatchingWriteWithItsNotificationsInOrder) {
  // An empty pattern matches any write, and matching rules add up in the order they were
  // registered: 08 meets just the second rule and brings 99, while 07 meets both and brings 0c,
  // 02, then 99.
  device_->replyToWrite(kControl, {0x07}, {{kNotify, {0x0C}}, {kNotify, {0x02}}});
  device_->replyToWrite(kControl, {}, {{kNotify, {0x99}}});
  peripheral_->writeValueForCharacteristicType({0x08}, control_, WriteType::withResponse);
  runFor(1);
  peripheral_->writeValueForCharacteristicType({0x07}, control_, WriteType::withResponse);
  runFor(1);
  EXPECT_THAT(recorder_->events(), ElementsAre("write FF05", "value FF03 99", "write FF05", "value FF03 0c",
                                               "value FF03 02", "value FF03 99"));
  EXPECT_EQ(device_->value(kControl), base::Bytes{0x07});
}

TEST_F(ScriptedPeripheralTest, ScriptedRepliesReplaceTheNextAnswerOnly) {
  // The scripted answers are used up one per read: a failure, silence, then 42. Silence leaves no
  // event, so four reads give three, and the fourth falls back to the stored 00, which the
  // scripted 42 did not overwrite.
  device_->scriptNext(ScriptedPeripheral::Request::read,
                      GattReply::failed(bleError(BleErrc::unlikelyError, "scripted failure")));
  device_->scriptNext(ScriptedPeripheral::Request::read, GattReply::silent());
  device_->scriptNext(ScriptedPeripheral::Request::read, GattReply::done({0x42}));
  for (int i = 0; i < 4; ++i) peripheral_->readValueForCharacteristic(control_);
  runFor(1);
  EXPECT_THAT(recorder_->events(), ElementsAre("value FF05  error 114", "value FF05 42", "value FF05 00"));
  EXPECT_EQ(device_->requests().size(), 7u);  // discoveries, subscription and the four reads
}

}  // namespace
}  // namespace platform::ble

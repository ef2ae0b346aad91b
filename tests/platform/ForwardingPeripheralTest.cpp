/*
 * Shows that a forwarding wrapper around a peripheral can alter traffic in both directions by
 * overriding single methods. Requests go from the test through the wrapper to a scripted device on
 * a simulated central; answers come back through the wrapper's callbacks to a recorder, which logs
 * them as text. An override that returns early drops the message, and one that calls the base
 * class passes it on. The fixture brings the link to a connected, discovered and subscribed state
 * before each test.
 */
#include "platform/ble/ForwardingPeripheral.h"

#include <gmock/gmock.h>

#include <atomic>

#include "support/SimulatedBleRecorder.h"
#include "platform/Dispatch.h"
#include "platform/ble/ScriptedPeripheral.h"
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

// Loses the third notification and every write of 0xFF.
class LossyPeripheral : public ForwardingPeripheral {
 public:
  using ForwardingPeripheral::ForwardingPeripheral;

  void peripheralDidUpdateValueForCharacteristicError(const std::shared_ptr<Peripheral>& peripheral,
                                                      const std::shared_ptr<Characteristic>& characteristic,
                                                      const std::optional<base::Error>& error) override {
    // The short circuit means that updates of other characteristics don't advance the counter. It
    // equals 3 once, so the fourth and later notifications pass again.
    if (characteristic->uuid() == kNotify && ++notifications_ == 3) return;
    ForwardingPeripheral::peripheralDidUpdateValueForCharacteristicError(peripheral, characteristic, error);
  }
  void writeValueForCharacteristicType(const base::Bytes& value, const std::shared_ptr<Characteristic>& characteristic,
                                       WriteType type) override {
    // Dropping the request here also means that no write response comes back, since the device
    // never sees it.
    if (value == base::Bytes{0xFF}) return;
    ForwardingPeripheral::writeValueForCharacteristicType(value, characteristic, type);
  }

 private:
  std::atomic<int> notifications_{0};
};

class ForwardingPeripheralTest : public ::testing::Test {
 protected:
  // The order is needed: the device must be known to the central before it can be looked up and
  // wrapped, and services and characteristics can be read after their discovery has answered. The
  // runFor after each request lets that answer arrive before the next step relies on it.
  void SetUp() override {
    device_->setServices(
        {{kService, {{kNotify, CharacteristicProperty::kNotify, {}}, {kControl, kWrite | kRead, {0x00}}}}});
    central_->addPeripheral(device_);
    central_->attach(recorder_, queue_, CentralOptions{});
    runUntilIdle();
    lossy_ = std::make_shared<LossyPeripheral>(central_->peripheralFor(*device_));
    lossy_->setDelegate(recorder_);
    // The central is given the wrapped peripheral, the one it handed out itself, and not the
    // wrapper.
    central_->connectPeripheral(lossy_->target());
    runFor(1);
    lossy_->discoverServices({});
    runFor(1);
    lossy_->discoverCharacteristicsForService({}, lossy_->services()[0]);
    runFor(1);
    notify_ = lossy_->services()[0]->characteristic(kNotify);
    control_ = lossy_->services()[0]->characteristic(kControl);
    lossy_->setNotifyValueForCharacteristic(true, notify_);
    runFor(1);
  }

  std::shared_ptr<DispatchQueue> queue_ = DispatchQueue::create("test.ble.callbacks");
  std::shared_ptr<SimulatedCentral> central_ = SimulatedCentral::create();
  std::shared_ptr<SimulatedBleRecorder> recorder_ = std::make_shared<SimulatedBleRecorder>();
  std::shared_ptr<ScriptedPeripheral> device_ = std::make_shared<ScriptedPeripheral>("Scripted");
  std::shared_ptr<LossyPeripheral> lossy_;
  std::shared_ptr<Characteristic> notify_;
  std::shared_ptr<Characteristic> control_;
};

TEST_F(ForwardingPeripheralTest, AnswersArriveInTheWrappersName) {
  EXPECT_THAT(recorder_->events(),
              ::testing::IsSupersetOf({"services Scripted", "characteristics FEE0", "notifying FF03 on"}));
  // Compares identity and not content: the recorder must be handed the wrapper, so that a delegate
  // replying to the peripheral it receives goes through the overrides as well.
  EXPECT_EQ(recorder_->lastPeripheral(), std::static_pointer_cast<Peripheral>(lossy_));
  EXPECT_EQ(lossy_->identifier(), lossy_->target()->identifier());
  EXPECT_EQ(lossy_->state(), PeripheralState::connected);
}

TEST_F(ForwardingPeripheralTest, AnOverriddenCallbackLosesTheThirdNotificationOnly) {
  // One write of 0x01 makes the device send four notifications. The third, 0x0C, is swallowed, and
  // 0x0D after it shows that the loss does not last.
  device_->replyToWrite(kControl, {0x01}, {{kNotify, {0x0A}}, {kNotify, {0x0B}}, {kNotify, {0x0C}}, {kNotify, {0x0D}}});
  // Drops the events of the fixture's setup, so the exact list below holds this write and its
  // answers alone.
  recorder_->clear();

  lossy_->writeValueForCharacteristicType({0x01}, control_, WriteType::withResponse);
  runFor(1);

  EXPECT_THAT(recorder_->events(), ElementsAre("write FF05", "value FF03 0a", "value FF03 0b", "value FF03 0d"));
}

TEST_F(ForwardingPeripheralTest, AnOverriddenRequestNeverReachesTheDevice) {
  recorder_->clear();

  // Both writes ask for a response, yet one "write FF05" is recorded. It belongs to 0x02, the only
  // write the device logged.
  lossy_->writeValueForCharacteristicType({0xFF}, control_, WriteType::withResponse);
  lossy_->writeValueForCharacteristicType({0x02}, control_, WriteType::withResponse);
  runFor(1);

  EXPECT_THAT(device_->writes(), ElementsAre(ScriptedPeripheral::Write{kControl, {0x02}, WriteType::withResponse}));
  EXPECT_THAT(recorder_->events(), ElementsAre("write FF05"));
}

}  // namespace
}  // namespace platform::ble

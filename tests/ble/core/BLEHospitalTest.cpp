/*
 * Follows Bluetooth state and link events from the simulated central through the shared hospital
 * to the operating rooms, where Events records what each room's msgSignal carries. Power changes
 * go to the rooms in general and partly to the notification centre, while a link event goes to the
 * room whose record names that peripheral. The first test delays the central's first report, and
 * the last one covers registering and unregistering rooms by type.
 */
#include "ble/core/BLEHospital.h"

#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "BleCoreTestWorld.h"
#include "base/NotificationCenter.h"
#include "ble/core/BLECenterScanRecognitionProtocol.h"
#include "ble/core/BLEORCenter.h"
#include "ble/core/BLEPeripheral.h"
#include "support/TestSupport.h"

namespace tarlin::test {
namespace {

using platform::runFor;
using platform::ble::ManagerState;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Collects what a room's event subject carries.
struct Events {
  // The callback captures this, so the object must stay where it was built; the mutex member
  // already rules out copying.
  explicit Events(const std::shared_ptr<BLEOperatingRoom>& room)
      : sub(room->msgSignal().subscribeNext([this](const int64_t& v) {
          std::lock_guard lock(mutex);
          values.push_back(v);
        })) {}
  std::vector<int64_t> get() {
    std::lock_guard lock(mutex);
    return values;
  }
  std::mutex mutex;
  std::vector<int64_t> values;
  // Declared last, so it is built after the mutex and the vector its callback uses, and destroyed
  // before them.
  base::Subscription sub;
};

class BLEHospitalTest : public BleCoreTest {
 protected:
  void TearDown() override {
    // The power test's callback refers to a local of the test body, which is gone by now, so it is
    // removed before the base class takes the rest down.
    base::NotificationCenter::defaultCenter().removeObserver(this);
    BleCoreTest::TearDown();
  }
};

TEST_F(BLEHospitalTest, BeforeTheFirstReportBluetoothCountsAsOpenedButNotOn) {
  // A central that has not reported yet: attached only later.
  auto sim = sim_;
  std::weak_ptr<platform::ble::CentralDelegate> delegate;
  std::shared_ptr<platform::DispatchQueue> queue;
  // Must be installed before the hospital is first asked for. It only notes the delegate and
  // queue, so the central stays silent until attach is called below.
  platform::ble::Central::installFactory(
      [&](std::weak_ptr<platform::ble::CentralDelegate> d, std::shared_ptr<platform::DispatchQueue> q,
          const platform::ble::CentralOptions&) -> std::shared_ptr<platform::ble::Central> {
        delegate = d;
        queue = q;
        return sim;
      });
  auto hospital = BLEHospital::defaultInstance();
  runFor(1);
  EXPECT_EQ(hospital->managerState(), 0);
  // Before a report the two questions differ: the state is 0, which counts as opened but not as
  // hardware on.
  EXPECT_TRUE(hospital->blueToothHasOpened());
  EXPECT_FALSE(hospital->isBTHardwareON());
  sim->attach(delegate, queue, {});
  platform::runUntilIdle();
  EXPECT_EQ(hospital->managerState(), 5);
  EXPECT_TRUE(hospital->isBTHardwareON());
  EXPECT_EQ(BLEHospital::defaultInstance(), hospital);
}

TEST_F(BLEHospitalTest, PowerChangesReachEveryRoomAndAreAnnounced) {
  startStack();
  auto centre = BLEORCenter::create();
  auto device = room();
  BLEHospital::defaultInstance()->registerOR(centre);
  device->setInitialReady(true);
  Events centreEvents(centre), deviceEvents(device);
  std::vector<int64_t> announced;
  base::NotificationCenter::defaultCenter().addObserver(
      this, kBLEBluetoothTurnedNotification,
      [&](const base::Notification& n) { announced.push_back(n.userInfo().at(kCBCMState).get<int64_t>()); });
  sim_->setState(ManagerState::poweredOff);
  runFor(1);
  EXPECT_FALSE(BLEHospital::defaultInstance()->blueToothHasOpened());
  sim_->setState(ManagerState::resetting);
  runFor(1);
  sim_->setState(ManagerState::poweredOn);
  runFor(1);
  // Rooms hear each change as its number: 4 for off, 1 for resetting, 5 for on.
  EXPECT_THAT(centreEvents.get(), ElementsAre(4, 1, 5));
  EXPECT_THAT(deviceEvents.get(), ElementsAre(4, 1, 5));
  // Resetting is passed to the rooms but not announced.
  EXPECT_THAT(announced, ElementsAre(4, 5));
  // The flag set above is cleared along the way, and the return of power does not restore it.
  EXPECT_FALSE(device->isInitialReady());
}

TEST_F(BLEHospitalTest, ConnectionEventsReachOnlyTheRoomOfThatPeripheral) {
  startStack();
  auto other = makeDevice("Other", "C80F10000002");
  sim_->addPeripheral(other);
  auto device = room();
  // This record ties the room to the band, so the other device's connection below must not show up
  // in its events.
  device->setPinfo(recordOf(*band_));
  device->setInitialReady(true);
  Events events(device);

  sim_->connectPeripheral(sim_->peripheralFor(*other));
  runFor(1);
  EXPECT_THAT(events.get(), IsEmpty());

  sim_->connectPeripheral(sim_->peripheralFor(*band_));
  runFor(1);
  // Set before the link drops, so that the next attempt is refused and gives the third event.
  band_->setConnectBehaviour(platform::ble::ConnectBehaviour::refuse);
  band_->dropLink();
  runFor(1);
  sim_->connectPeripheral(sim_->peripheralFor(*band_));
  runFor(1);
  EXPECT_THAT(events.get(),
              ElementsAre(BLEConnectEventConnected, BLEConnectEventDisconnected, BLEConnectEventConnectFailed));
  EXPECT_FALSE(device->isInitialReady());
}

TEST_F(BLEHospitalTest, RegistryKeepsOneRoomPerTypeAndUnregisteringDisconnects) {
  startStack();
  auto hospital = BLEHospital::defaultInstance();
  auto first = TestDeviceRoom::create();
  auto second = TestDeviceRoom::create();
  hospital->registerOR(first);
  // Both rooms are of type orBand, so the second takes the place of the first. Registering null
  // below changes nothing.
  hospital->registerOR(second);
  hospital->registerOR(nullptr);
  EXPECT_EQ(hospital->curORWithType("orBand"), second);
  EXPECT_EQ(hospital->curORWithType("orScale"), nullptr);

  auto record = connectAndDiscover(*band_);
  auto peripheral = record->peripheral();
  EXPECT_NE(peripheral->delegate(), nullptr);
  hospital->unRegisterOR(second);
  runFor(1);
  EXPECT_EQ(hospital->curORWithType("orBand"), nullptr);
  // Unregistering the room must also take the delegate off its peripheral and close the link, not
  // merely clear the registry entry.
  EXPECT_EQ(peripheral->delegate(), nullptr);
  EXPECT_EQ(peripheral->state(), platform::ble::PeripheralState::disconnected);
}

}  // namespace
}  // namespace tarlin::test

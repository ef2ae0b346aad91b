/*
 * Drives a simulated Bluetooth central and scripted devices on virtual time, and compares the
 * callbacks they cause with exact lists of event strings. The fixture attaches one recorder as the
 * central's delegate, and handleOf() makes the same recorder the delegate of a device handle, so
 * both kinds of callback land in one ordered list. Requests return at once and their answers come
 * later, so a test must advance the clock with runFor() or runUntilIdle() before it looks at the
 * record. Tests that need a connected, discovered device start from ready(), which leaves the
 * record empty.
 */
#include "platform/ble/SimulatedCentral.h"

#include <gmock/gmock.h>

#include "support/SimulatedBleRecorder.h"
#include "platform/Dispatch.h"
#include "platform/ble/ScriptedPeripheral.h"
#include "support/TestSupport.h"

namespace platform::ble {
namespace {

using tarlin::test::SimulatedBleRecorder;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace CharacteristicProperty;

// Advertised by the devices here, while kOther is in their service table but not in their
// advertisement. The scan filter and connected-device tests depend on that difference.
const Uuid kService = Uuid::fromShort(0xFEE0);
const Uuid kOther = Uuid::fromShort(0x180A);
const Uuid kReadable = Uuid::fromShort(0xFF01);
const Uuid kWritable = Uuid::fromShort(0xFF02);
const Uuid kNotifying = Uuid::fromShort(0xFF03);
const Uuid kStream = Uuid::fromShort(0xFF08);  // write without response only
const Uuid kBare = Uuid::fromShort(0xFF0D);    // no property at all

// Builds a device with a fixed table, so two devices differ in name and in what the test sets
// afterwards. An entry holds the UUID, the property bits and the value: reading kReadable is later
// recorded as "value FF01 0102".
std::shared_ptr<ScriptedPeripheral> makeDevice(const std::string& name) {
  auto d = std::make_shared<ScriptedPeripheral>(name);
  AdvertisementData adv;
  adv.localName = name;
  adv.serviceUUIDs = {kService};
  adv.isConnectable = true;
  d->setAdvertisement(adv);
  d->setServices({{kService,
                   {{kReadable, kRead, {0x01, 0x02}},
                    {kWritable, kWrite, {}},
                    {kNotifying, kNotify, {}},
                    {kStream, kWriteWithoutResponse, {}},
                    {kBare, 0, {}}}},
                  {kOther, {{Uuid::fromShort(0x2A25), kRead, {0x53}}}}});
  return d;
}

class SimulatedCentralTest : public ::testing::Test {
 protected:
  // Attaching queues a state report. It has to be delivered and then cleared here, or it would
  // head the event list of the tests that follow.
  void SetUp() override {
    central_->addPeripheral(band_);
    central_->attach(recorder_, queue_, CentralOptions{false, std::nullopt});
    runUntilIdle();
    recorder_->clear();
  }

  // Service, value and notification events go to the handle's own delegate, not to the central's,
  // so a handle without this step would record none of them.
  std::shared_ptr<Peripheral> handleOf(const SimulatedPeripheral& device) {
    auto p = central_->peripheralFor(device);
    p->setDelegate(recorder_);
    return p;
  }

  // Connected, with every service and characteristic discovered.
  std::shared_ptr<Peripheral> ready(const SimulatedPeripheral& device) {
    // The three steps depend on each other: services can be discovered once connected, and
    // characteristics once the services are there to loop over. A second is allowed for each
    // answer, so a device latency must stay below that; the longest used with this helper is 0.5.
    auto p = handleOf(device);
    central_->connectPeripheral(p);
    runFor(1);
    p->discoverServices({});
    runFor(1);
    for (const auto& s : p->services()) p->discoverCharacteristicsForService({}, s);
    runFor(1);
    recorder_->clear();
    return p;
  }

  // Searches what the handle has discovered so far, not the device's own table. The result is null
  // for a characteristic that has not been discovered, so call it after ready().
  static std::shared_ptr<Characteristic> find(const Peripheral& p, const Uuid& uuid) {
    for (const auto& s : p.services())
      if (auto c = s->characteristic(uuid)) return c;
    return nullptr;
  }

  std::shared_ptr<DispatchQueue> queue_ = DispatchQueue::create("test.ble.callbacks");
  std::shared_ptr<SimulatedCentral> central_ = SimulatedCentral::create();
  std::shared_ptr<SimulatedBleRecorder> recorder_ = std::make_shared<SimulatedBleRecorder>();
  std::shared_ptr<ScriptedPeripheral> band_ = makeDevice("Band");
};

// The central is created powered off but still reads as unknown until a delegate is attached and
// the queue has run. The report "state 4" is poweredOff.
TEST_F(SimulatedCentralTest, ReportsItsStateOnceAttachedAndIsUnknownBefore) {
  auto central = SimulatedCentral::create(ManagerState::poweredOff);
  auto recorder = std::make_shared<SimulatedBleRecorder>();
  EXPECT_EQ(central->state(), ManagerState::unknown);
  central->attach(recorder, queue_, CentralOptions{false, std::nullopt});
  runUntilIdle();
  EXPECT_THAT(recorder->events(), ElementsAre("state 4"));
  EXPECT_EQ(central->state(), ManagerState::poweredOff);
  EXPECT_FALSE(central->options().showPowerAlert);
}

// Central::create() goes through the installed factory and hands back central_ itself. The factory
// is process-wide, so it is removed right after use to keep later tests from receiving this
// central.
TEST_F(SimulatedCentralTest, FactoryAttachesTheCentralTheApplicationCreates) {
  Central::installFactory(central_->factory());
  recorder_.reset();  // the central's delegate so far is gone
  auto recorder = std::make_shared<SimulatedBleRecorder>();
  auto created = Central::create(recorder, queue_, CentralOptions{});
  Central::installFactory(nullptr);
  EXPECT_EQ(created, central_);
  runUntilIdle();
  EXPECT_THAT(recorder->events(), ElementsAre("state 5"));
}

// A central made while the application's own listens (a capability check)
// is one of its own: the application's delegate keeps the devices and scans.
TEST_F(SimulatedCentralTest, AnotherCentralMadeMeanwhileLeavesTheApplicationsOneAlone) {
  // The first create passes the recorder that is already attached and gets central_ back. The
  // second, with no delegate and no queue, gets a different central.
  Central::installFactory(central_->factory());
  auto created = Central::create(recorder_, queue_, CentralOptions{});
  runUntilIdle();
  auto check = Central::create({}, nullptr, CentralOptions{});
  Central::installFactory(nullptr);
  EXPECT_EQ(created, central_);
  EXPECT_NE(check, central_);
  EXPECT_EQ(check->state(), ManagerState::unknown) << "never reported: it has no delegate";
  // With the state report out of the way, the scan shows that central_ still knows the band and
  // still reports to the recorder after the other central was made.
  recorder_->clear();
  central_->scanForPeripheralsWithServicesOptions({}, {});
  runFor(10);
  EXPECT_THAT(recorder_->events(), ElementsAre("discover Band -60"));
}

// Without the duplicates option a device is reported again when its advertisement differs from the
// one last reported, not because time has passed.
TEST_F(SimulatedCentralTest, ScanWithoutDuplicatesReportsEachDeviceOnceUntilItsAdvertisementChanges) {
  auto scale = makeDevice("Scale");
  scale->setRSSI(-70);
  central_->addPeripheral(scale);
  central_->scanForPeripheralsWithServicesOptions({}, {});
  runFor(10);
  EXPECT_THAT(recorder_->events(), ElementsAre("discover Band -60", "discover Scale -70"));

  recorder_->clear();
  AdvertisementData adv = scale->advertisement();
  // Name, services and signal strength stay as they were, so the new payload alone causes the
  // second report. The band is unchanged and stays silent.
  adv.manufacturerData = base::Bytes{0x57, 0x01};
  scale->setAdvertisement(adv);
  runFor(10);
  EXPECT_THAT(recorder_->events(), ElementsAre("discover Scale -70"));
  EXPECT_EQ(recorder_->lastAdvertisement(), adv);
}

TEST_F(SimulatedCentralTest, ScanWithDuplicatesReportsEveryAdvertisingInterval) {
  band_->setAdvertisingInterval(0.5);
  central_->scanForPeripheralsWithServicesOptions({}, {true});
  // The first report comes 0.01 s after the scan starts, so with an interval of 0.5 a fifth would
  // fall at 2.01, just past the end of this window.
  runFor(2.005);
  EXPECT_EQ(recorder_->events().size(), 4u);  // at 0.01, 0.51, 1.01, 1.51

  central_->stopScan();
  recorder_->clear();
  runFor(5);
  EXPECT_THAT(recorder_->events(), IsEmpty());
  EXPECT_FALSE(central_->isScanning());
}

// The band does have the kOther service, but the filter looks at the advertised list, so the first
// scan finds nothing. The second scan is started without stopping the first and takes its place.
TEST_F(SimulatedCentralTest, ScanFiltersByAdvertisedServiceAndSkipsSilentDevices) {
  auto quiet = makeDevice("Quiet");
  quiet->setAdvertising(false);
  central_->addPeripheral(quiet);
  central_->scanForPeripheralsWithServicesOptions({kOther}, {});
  runFor(3);
  EXPECT_THAT(recorder_->events(), IsEmpty());

  central_->scanForPeripheralsWithServicesOptions({kService}, {});
  runFor(3);
  EXPECT_THAT(recorder_->events(), ElementsAre("discover Band -60"));

  // The scan is still running and the record was not cleared, so the newly advertising device is
  // added to the list while the band is not repeated.
  quiet->setAdvertising(true);
  runFor(3);
  EXPECT_THAT(recorder_->events(), ElementsAre("discover Band -60", "discover Quiet -60"));
}

TEST_F(SimulatedCentralTest, ConnectAnswersAfterTheDevicesLatency) {
  band_->setLatency(0.25);
  auto p = handleOf(*band_);
  tarlin::test::VirtualStopwatch watch;
  central_->connectPeripheral(p);
  // The state changes within the call itself; the callback needs the clock to move.
  EXPECT_EQ(p->state(), PeripheralState::connecting);
  runFor(1);
  EXPECT_THAT(recorder_->events(), ElementsAre("connect Band"));
  // Recorded times are absolute, so the start is recovered as now minus elapsed. If the attempt
  // began at t, the clock now reads t + 1 with 1 elapsed, and the event at t + 0.25 gives 0.25.
  EXPECT_NEAR(recorder_->times()[0] - (Clock::current().monotonicSeconds() - watch.elapsed()), 0.25, 1e-6);
  EXPECT_EQ(p->state(), PeripheralState::connected);
  EXPECT_TRUE(band_->isConnected());
  EXPECT_EQ(band_->connectCount(), 1);
}

// A refusal ends the attempt with a failure event. An ignored attempt has no timeout: after 60 s
// it is still connecting, and cancelling it is reported as a disconnect without an error.
TEST_F(SimulatedCentralTest, RefusedAttemptFailsAndIgnoredAttemptPendsUntilCancelled) {
  auto p = handleOf(*band_);
  band_->setConnectBehaviour(ConnectBehaviour::refuse);
  central_->connectPeripheral(p);
  runFor(1);
  EXPECT_THAT(recorder_->events(), ElementsAre("fail Band error 10"));
  EXPECT_EQ(p->state(), PeripheralState::disconnected);

  recorder_->clear();
  band_->setConnectBehaviour(ConnectBehaviour::ignore);
  central_->connectPeripheral(p);
  runFor(60);
  EXPECT_THAT(recorder_->events(), IsEmpty());
  EXPECT_EQ(p->state(), PeripheralState::connecting);

  central_->cancelPeripheralConnection(p);
  runFor(1);
  EXPECT_THAT(recorder_->events(), ElementsAre("disconnect Band"));
  EXPECT_EQ(p->state(), PeripheralState::disconnected);
}

// The handle is taken while the device is still present. A pending attempt outlives the absence
// and completes without a second connect call once the device is added again.
TEST_F(SimulatedCentralTest, DeviceOutOfRangeConnectsWhenItComesBack) {
  auto p = handleOf(*band_);
  central_->removePeripheral(band_);
  central_->connectPeripheral(p);
  runFor(30);
  EXPECT_EQ(p->state(), PeripheralState::connecting);
  EXPECT_EQ(central_->retrievePeripheralsWithIdentifiers({band_->identifier()}).size(), 1u);

  central_->addPeripheral(band_);
  runFor(1);
  EXPECT_THAT(recorder_->events(), ElementsAre("connect Band"));
}

// A list of UUIDs limits a discovery to those entries, while an empty list, as in ready(), asks
// for everything. Of the five characteristics of kService, the two named here appear.
TEST_F(SimulatedCentralTest, DiscoveryFillsServicesAndCharacteristicsAsAsked) {
  auto p = handleOf(*band_);
  central_->connectPeripheral(p);
  runFor(1);
  p->discoverServices({kService});
  runFor(1);
  ASSERT_EQ(p->services().size(), 1u);
  EXPECT_EQ(p->services()[0]->uuid(), kService);
  p->discoverCharacteristicsForService({kReadable, kNotifying}, p->services()[0]);
  runFor(1);
  auto found = p->services()[0]->characteristics();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]->uuid(), kReadable);
  EXPECT_EQ(found[0]->properties(), kRead);
  EXPECT_EQ(found[1]->uuid(), kNotifying);
  EXPECT_THAT(recorder_->events(), ElementsAre("connect Band", "services Band", "characteristics FEE0"));
}

TEST_F(SimulatedCentralTest, ReadsWritesAndNotificationsFollowThePropertyBits) {
  auto p = ready(*band_);
  p->readValueForCharacteristic(find(*p, kReadable));
  p->readValueForCharacteristic(find(*p, kBare));
  p->writeValueForCharacteristicType({0x05}, find(*p, kWritable), WriteType::withResponse);
  p->writeValueForCharacteristicType({0x06}, find(*p, kBare), WriteType::withResponse);
  p->writeValueForCharacteristicType({0x07}, find(*p, kStream), WriteType::withoutResponse);
  p->writeValueForCharacteristicType({0x08}, find(*p, kWritable), WriteType::withoutResponse);  // not allowed: dropped
  p->setNotifyValueForCharacteristic(true, find(*p, kBare));
  runFor(1);
  // Seven calls give five events, because a write without response is never answered, whether it
  // was delivered (07) or dropped (08). An empty value leaves two spaces in "value FF0D  error
  // 102".
  EXPECT_THAT(recorder_->events(), ElementsAre("value FF01 0102", "value FF0D  error 102", "write FF02",
                                               "write FF0D error 103", "notifying FF0D off error 106"));
  // The refused write 06 and the dropped write 08 never reach the device.
  EXPECT_THAT(band_->writes(), ElementsAre(ScriptedPeripheral::Write{kWritable, {0x05}, WriteType::withResponse},
                                           ScriptedPeripheral::Write{kStream, {0x07}, WriteType::withoutResponse}));
}

// A notification sent before the subscription is refused and not kept: 05 is sent twice in all but
// arrives once.
TEST_F(SimulatedCentralTest, NotificationsArriveOnlyAfterASubscription) {
  auto p = ready(*band_);
  EXPECT_FALSE(band_->notify(kNotifying, {0x05}));
  p->setNotifyValueForCharacteristic(true, find(*p, kNotifying));
  runFor(1);
  EXPECT_TRUE(band_->isSubscribed(kNotifying));
  EXPECT_TRUE(band_->notify(kNotifying, {0x05}));
  EXPECT_TRUE(band_->notify(kNotifying, {0x06}));
  runFor(1);
  EXPECT_THAT(recorder_->events(), ElementsAre("notifying FF03 on", "value FF03 05", "value FF03 06"));
}

// Skipping the subscription does not lift the need for discovery, since the value is delivered to
// a characteristic object of the handle. A bare connection has none yet, so the device is told
// false.
TEST_F(SimulatedCentralTest, UnsolicitedNotificationReachesOnlyADiscoveredCharacteristic) {
  auto p = handleOf(*band_);
  central_->connectPeripheral(p);
  runFor(1);
  recorder_->clear();
  EXPECT_FALSE(band_->notifyWithoutSubscription(kNotifying, {0x01}));  // nothing discovered yet

  p = ready(*band_);
  EXPECT_TRUE(band_->notifyWithoutSubscription(kNotifying, {0x02}));
  runFor(1);
  EXPECT_THAT(recorder_->events(), ElementsAre("value FF03 02"));
}

// The read would be answered at 0.5 s, but the link drops at 0.2 s. The answer is lost and the
// disconnect is the one event heard.
TEST_F(SimulatedCentralTest, DroppedLinkReportsAnErrorAndSwallowsTheAnswersStillOnTheWay) {
  band_->setLatency(0.5);
  auto p = ready(*band_);
  p->readValueForCharacteristic(find(*p, kReadable));
  runFor(0.2);
  band_->dropLink();
  runFor(2);
  EXPECT_THAT(recorder_->events(), ElementsAre("disconnect Band error 7"));
  EXPECT_EQ(band_->disconnectCount(), 1);
  EXPECT_FALSE(band_->isSubscribed(kNotifying));

  recorder_->clear();
  p->readValueForCharacteristic(find(*p, kReadable));  // not connected: ignored
  runFor(2);
  EXPECT_THAT(recorder_->events(), IsEmpty());
}

// Links go down with no disconnect event, so code that waits for one on power off would wait
// forever; the handle's state is what shows it.
TEST_F(SimulatedCentralTest, PowerOffStopsScanAndDropsLinksWithOnlyTheStateReport) {
  auto p = ready(*band_);
  central_->scanForPeripheralsWithServicesOptions({}, {true});
  central_->setState(ManagerState::poweredOff);
  runFor(5);
  EXPECT_THAT(recorder_->events(), ElementsAre("state 4"));
  EXPECT_EQ(p->state(), PeripheralState::disconnected);
  EXPECT_FALSE(central_->isScanning());

  recorder_->clear();
  // Requests made while powered off are discarded, not held: turning the power on brings neither a
  // connection nor a discovery.
  central_->connectPeripheral(p);
  central_->scanForPeripheralsWithServicesOptions({}, {});
  central_->setState(ManagerState::poweredOn);
  runFor(5);
  EXPECT_THAT(recorder_->events(), ElementsAre("state 5"));
}

// The 2 counts the invalidated services. Both old ones go, even though kService is also in the new
// table, and the handle stays empty until services are discovered again.
TEST_F(SimulatedCentralTest, ModifiedServicesAreInvalidatedAndReported) {
  auto p = ready(*band_);
  band_->modifyServices({{kService, {{kReadable, kRead, {0x09}}}}});
  runFor(1);
  EXPECT_THAT(recorder_->events(), ElementsAre("modified Band 2"));
  EXPECT_THAT(p->services(), IsEmpty());
  p->discoverServices({});
  runFor(1);
  EXPECT_EQ(p->services().size(), 1u);
}

TEST_F(SimulatedCentralTest, RetrievesKnownAndConnectedDevices) {
  auto scale = makeDevice("Scale");
  central_->addPeripheral(scale);
  auto p = ready(*band_);
  // The scale was never connected, yet its identifier is enough. Results follow the order of the
  // request, not the order in which the devices were added.
  EXPECT_THAT(central_->retrievePeripheralsWithIdentifiers({scale->identifier(), band_->identifier()}),
              ElementsAre(central_->peripheralFor(*scale), p));
  EXPECT_THAT(central_->retrievePeripheralsWithIdentifiers({Uuid::of("00000000-0000-4000-8000-000000000001")}),
              IsEmpty());
  // The match is against the services of the connected device, not its advertisement, which does
  // not list kOther.
  EXPECT_THAT(central_->retrieveConnectedPeripheralsWithServices({kOther}), ElementsAre(p));
  EXPECT_THAT(central_->retrieveConnectedPeripheralsWithServices({Uuid::fromShort(0x181B)}), IsEmpty());
}

}  // namespace
}  // namespace platform::ble

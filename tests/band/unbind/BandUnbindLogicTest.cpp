#include "band/unbind/BandUnbindLogic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "band/schedule/KVMainLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/bandconfig/KVBindPeripheralList.h"
#include "banddata/motion/CoreMotionController.h"
#include "ble/core/BLEHospital.h"
#include "ble/profile/BandBatteryInfo.h"
#include "devcloud/BandDataService.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "support/BandLogicWorld.h"

namespace tarlin::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kDeviceId = "D-0001";
constexpr const char* kUnbindPath = "/v1/device/unbind.json";

// The outcomes an unbind reported: "success" or "error:<code>", each with
// whether it came on the main thread.
class UnbindEvents : public BandUnbindDelegate {
 public:
  void BandUnbindLogicUnbindSuccess(BandUnbindOperation&) override { add("success"); }
  void BandUnbindLogicUnbindFailedWithError(BandUnbindOperation&, int64_t code) override {
    add("error:" + std::to_string(code));
  }
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<bool> onMain() const {
    std::lock_guard lock(mutex_);
    return onMain_;
  }

 private:
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    onMain_.push_back(platform::isMainThread());
  }
  mutable std::mutex mutex_;  // guards both lists
  std::vector<std::string> events_;
  std::vector<bool> onMain_;
};

// The band controller over the simulated band, with the real unbind
// registered; the cloud holds the band's binding for the signed-in user.
class BandUnbindLogicTest : public BandLogicWorld {
 protected:
  void SetUp() override {
    BandLogicWorld::SetUp();
    BandLogic::setUnbindLogicMaker(
        [](std::weak_ptr<BandUnbindDelegate> delegate) { return BandUnbindLogic::initWithDelegate(delegate); });
    service_ = devcloud::BandDataService::install(cloud);
    devcloud::BandDataService::Binding binding;
    binding.userId = login_.appToken.userId;
    binding.mac = bandAddress();
    service_->setBinding(kDeviceId, binding);
    auto info = KVBandInfo::defaultBandInfo();
    info->updateLastSyncDate(lastSync_);
    BandBatteryInfo battery;
    battery.setBatteryLevel(60);
    battery.setBatteryStatus(1);
    info->updateBatteryInfo(BandBatteryInfo::initWithBandBatteryData(battery.data().value()));
    ASSERT_TRUE(info->saveToFile());
  }

  size_t unbindRequests() const {
    size_t n = 0;
    for (const auto& request : cloud.requests()) n += request.path == kUnbindPath;
    return n;
  }

  // What a successful unbind that started at `started` leaves on the phone,
  // in memory and in the files, and in the cloud.
  void expectBindingCleared(base::Date started) {
    auto info = KVBandInfo::defaultBandInfo();
    EXPECT_FALSE(info->hasBindedBand());
    EXPECT_EQ(info->firmwareNumberV(), std::nullopt);
    EXPECT_EQ(info->currentBatteryInfo(), std::nullopt);
    EXPECT_EQ(info->lastSyncDate(), std::nullopt);
    EXPECT_EQ(bandStoreFile().find(bandAddress()), std::string::npos);
    // The registry as saved: its newest record is the unbound band.
    KVBindPeripheralList::resetForTesting();
    auto record = KVBindPeripheralList::defaultPeripheralList()->lastUpdatePeriphralRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->bindedStatus, KVBindPeripheralRecord::kStatusUnbound);
    EXPECT_EQ(record->source, KVBindPeripheralRecord::kSourceBand);
    EXPECT_EQ(record->type, KVBindPeripheralRecord::kTypeBand);
    EXPECT_EQ(record->deviceID, kDeviceId);
    EXPECT_EQ(record->deviceMacAddr, bandAddress());
    EXPECT_EQ(record->lastSyncDate, lastSync_.timeIntervalSince1970());
    EXPECT_EQ(record->bindedDate, record->updateDate);
    EXPECT_GE(record->updateDate.value_or(0), started.timeIntervalSince1970());
    EXPECT_LE(record->updateDate.value_or(0), now().timeIntervalSince1970());
    EXPECT_FALSE(KVBindPeripheralList::defaultPeripheralList()->bandPeriphralRecord());
    EXPECT_EQ(service_->binding(kDeviceId), std::nullopt);
    EXPECT_EQ(BLEHospital::defaultInstance()->curORWithType("orBand"), nullptr);
  }

  const base::Date lastSync_ = now().dateByAddingTimeInterval(-3 * 3600);
  std::shared_ptr<devcloud::BandDataService> service_;
};

// Connected: the cloud first, then the band forgets the user, and the phone
// clears the binding no sooner than 5 s after the command; the scheduler
// hands the steps over to the phone.
TEST_F(BandUnbindLogicTest, AConnectedBandForgetsTheUserAndThePhoneFollowsFiveSecondsLater) {
  auto scheduler = KVMainLogic::shareInstance();
  platform::runFor(KVMainLogic::kStartDelay);
  connectFirst();
  auto room = std::dynamic_pointer_cast<FaultyBandRoom>(registeredBandRoom());
  ASSERT_TRUE(room);
  std::optional<double> commandAt, unboundAt;
  room->setHooks({}, [&](const std::string& action) {
    if (action == "write.unbind") commandAt = platform::Clock::current().monotonicSeconds();
  });
  onState_ = [&](int64_t state) {
    if (state == kBandStateUnbound) unboundAt = platform::Clock::current().monotonicSeconds();
  };

  const base::Date started = now();
  logic_->startUnbindWithSync(false);
  ASSERT_TRUE(runUntilState(kBandStateUnbound));
  EXPECT_THAT(stateList_, ElementsAre(kBandStateUnbindStarted, kBandStateUnbound));
  EXPECT_EQ(logic_->curOperType(), kBandOperSync);
  ASSERT_TRUE(commandAt && unboundAt);
  EXPECT_GE(*unboundAt - *commandAt, BandUnbindLogic::kForgetPauseSeconds);
  EXPECT_THAT(receivedWrites(*band_, "FF05"), ::testing::Contains("09"));
  EXPECT_EQ(band_->storedUser(), std::nullopt);
  EXPECT_EQ(unbindRequests(), 1u);
  platform::runFor(2);
  EXPECT_FALSE(band_->isConnected());
  expectBindingCleared(started);
  EXPECT_FALSE(scheduler->isUnbinding());
  EXPECT_TRUE(CoreMotionController::defaultController()->workingOn());
}

// Not connected: nothing goes to the band; the phone is cleared at once, on
// the main queue where the cloud's answer arrived.
TEST_F(BandUnbindLogicTest, ABandNotConnectedIsUnboundOnThePhoneAndInTheCloudOnly) {
  auto events = std::make_shared<UnbindEvents>();
  auto unbind = BandUnbindLogic::initWithDelegate(events);
  const base::Date started = now();
  unbind->startUnbindWithConnect(false);
  EXPECT_TRUE(unbind->isWorkingOn());
  ASSERT_TRUE(runUntil([&] { return !events->events().empty(); }, 60));
  EXPECT_LT(now().timeIntervalSinceDate(started), BandUnbindLogic::kForgetPauseSeconds);
  platform::runFor(10);
  EXPECT_THAT(events->events(), ElementsAre("success"));
  EXPECT_THAT(events->onMain(), ElementsAre(true));
  EXPECT_FALSE(unbind->isWorkingOn());
  EXPECT_THAT(room_->actions(), IsEmpty());
  EXPECT_EQ(band_->storedUser(), userNumber());
  expectBindingCleared(started);
}

// Refused by the cloud, the unbind ends with 202; the band, the band store
// and the registry keep the binding, and nothing is sent to the band.
TEST_F(BandUnbindLogicTest, ACloudRefusalEndsWith202AndChangesNothing) {
  struct Case {
    const char* name;
    bool boundElsewhere;  // else the server fails
  };
  const Case cases[] = {{"bound to another account", true}, {"server error", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.boundElsewhere) {
      devcloud::BandDataService::Binding other;
      other.userId = "someone-else";
      service_->setBinding(kDeviceId, other);
    } else {
      cloud.setHandler("DELETE", kUnbindPath, [](const devcloud::Request&) { return devcloud::Reply::json(500, {}); });
    }
    connectFirst();
    const std::string store = bandStoreFile(), registry = registryFile();
    const size_t writes = receivedWrites(*band_, "FF05").size();
    cloud.clearRequests();
    logic_->startUnbindWithSync(false);
    ASSERT_TRUE(runUntilState(kBandStateUnbindFailed));
    platform::runFor(10);
    EXPECT_THAT(stateList_, ElementsAre(kBandStateUnbindStarted, kBandStateUnbindFailed));
    EXPECT_EQ(unbindRequests(), 1u);
    EXPECT_EQ(receivedWrites(*band_, "FF05").size(), writes);
    EXPECT_EQ(band_->storedUser(), userNumber());
    EXPECT_EQ(bandStoreFile(), store);
    EXPECT_EQ(registryFile(), registry);
    auto info = KVBandInfo::defaultBandInfo();
    EXPECT_TRUE(info->hasBindedBand());
    EXPECT_EQ(info->lastSyncDate(), lastSync_);
    EXPECT_TRUE(info->currentBatteryInfo());
    EXPECT_TRUE(logic_->isConnectedBand());
  }
}

TEST_F(BandUnbindLogicTest, ASecondStartWhileOneRunsChangesNothing) {
  auto events = std::make_shared<UnbindEvents>();
  auto unbind = BandUnbindLogic::initWithDelegate(events);
  unbind->startUnbindWithConnect(false);
  unbind->startUnbindWithConnect(false);
  ASSERT_TRUE(runUntil([&] { return !events->events().empty(); }, 60));
  platform::runFor(10);
  EXPECT_THAT(events->events(), ElementsAre("success"));
  EXPECT_EQ(unbindRequests(), 1u);
}

}  // namespace
}  // namespace tarlin::test

#include "scalecontrol/ScaleUnbindLogic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ScaleControlWorld.h"
#include "banddata/bandconfig/KVBindPeripheralList.h"
#include "ble/core/BLEHospital.h"
#include "platform/Dispatch.h"
#include "scalecontrol/KVScaleInfo.h"
#include "support/TestSupport.h"

namespace scalecontroltest {
namespace {

using ::testing::ElementsAre;

class UnbindStatus : public ScaleUnbindDelegate, public StateRecorder {};

class ScaleUnbindLogicTest : public ScaleControlWorld {
 protected:
  static constexpr const char* kDeviceId = "F011220000334455";

  void SetUp() override {
    ScaleControlWorld::SetUp();
    logic_ = ScaleUnbindLogic::initWithDelegate(status_);
  }

  // The scale bound here and at the cloud; connected into the room when asked.
  void bound(bool connected) {
    KVScaleDeviceInfo info;
    info.deviceId = kDeviceId;
    info.firmwareVersion = "V1.2.3";
    info.bindDate = tarlin::test::kStartDate;
    if (connected) connectScaleIntoRoom();
    ScaleLogicBase::updateScaleInfoDeviceInfo(scaleRecord(), info);
    // Takes out whatever room is registered as the scale's, so the logic finds no scale to
    // disconnect and has no reason to pause.
    if (!connected) {
      if (auto room = BLEHospital::defaultInstance()->curORWithType("orScale")) {
        BLEHospital::defaultInstance()->unRegisterOR(room);
      }
    }
    // The cloud's binding names the logged-in user. The refusal test replaces it with another
    // user's, and that alone turns success into failure.
    devcloud::BandDataService::Binding binding;
    binding.userId = login_.appToken.userId;
    binding.deviceType = 1;
    binding.deviceSource = 101;
    devices_->setBinding(kDeviceId, binding);
  }

  std::optional<KVBindPeripheralRecord> lastRegistryRecord() const {
    auto list =
        KVBindPeripheralList::defaultPeripheralList()->bandList().value_or(std::vector<KVBindPeripheralRecord>{});
    if (list.empty()) return std::nullopt;
    return list.back();
  }

  std::shared_ptr<UnbindStatus> status_ = std::make_shared<UnbindStatus>();
  std::shared_ptr<ScaleUnbindLogic> logic_;
};

TEST_F(ScaleUnbindLogicTest, AConnectedScaleIsDisconnectedAndClearedFiveSecondsLater) {
  bound(true);
  ASSERT_TRUE(scale_->isConnected());
  tarlin::test::VirtualStopwatch watch;
  logic_->startUnbind();
  logic_->startUnbind();  // ignored while the first runs
  ASSERT_TRUE(runUntil([&] { return !scale_->isConnected(); }, 10));
  const double disconnectedAt = watch.elapsed();
  EXPECT_TRUE(KVScaleInfo::defaultScaleInfo()->hasBindedScaleBool()) << "kept during the pause";
  ASSERT_TRUE(runUntil([&] { return status_->states().size() == 2; }, 20));
  // The disconnect is noticed only when runUntil next looks, so disconnectedAt can be a little
  // late and the measured pause a little short of five seconds. The half second allows for that.
  EXPECT_GE(watch.elapsed() - disconnectedAt, 5 - 0.5);
  // Exactly two states also prove that the second startUnbind() reported no start of its own.
  EXPECT_THAT(status_->states(), ElementsAre(ScaleStateUnbindStarted, ScaleStateUnbound));
  EXPECT_FALSE(status_->onMain().back()) << "the disconnect and the pause ran on the scale queue";
  EXPECT_FALSE(logic_->isWorkingOn());

  EXPECT_FALSE(KVScaleInfo::defaultScaleInfo()->hasBindedScaleBool());
  EXPECT_EQ(KVScaleInfo::defaultScaleInfo()->getScaleDeviceID(), "");
  EXPECT_FALSE(devices_->binding(kDeviceId).has_value()) << "unbound at the cloud";
  auto record = lastRegistryRecord();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->bindedStatus, 2);
  EXPECT_EQ(record->source, 101);
  EXPECT_EQ(BLEHospital::defaultInstance()->curORWithType("orScale"), nullptr);
}

TEST_F(ScaleUnbindLogicTest, AScaleNotConnectedIsClearedAtOnce) {
  bound(false);
  tarlin::test::VirtualStopwatch watch;
  logic_->startUnbind();
  ASSERT_TRUE(runUntil([&] { return status_->states().size() == 2; }, 20));
  // Two seconds is well below the five-second pause, so passing means the pause was skipped.
  EXPECT_LT(watch.elapsed(), 2);
  EXPECT_THAT(status_->states(), ElementsAre(ScaleStateUnbindStarted, ScaleStateUnbound));
  EXPECT_FALSE(KVScaleInfo::defaultScaleInfo()->hasBindedScaleBool());
}

TEST_F(ScaleUnbindLogicTest, ACloudRefusalKeepsTheBind) {
  bound(true);
  devcloud::BandDataService::Binding other;
  other.userId = "someone-else";
  devices_->setBinding(kDeviceId, other);
  logic_->startUnbind();
  ASSERT_TRUE(runUntil([&] { return status_->states().size() == 2; }, 20));
  EXPECT_THAT(status_->states(), ElementsAre(ScaleStateUnbindStarted, ScaleStateUnbindFailed));
  EXPECT_FALSE(logic_->isWorkingOn());
  EXPECT_TRUE(KVScaleInfo::defaultScaleInfo()->hasBindedScaleBool());
  // Status 1 is the record of a standing bind; the successful unbind above leaves 2.
  EXPECT_EQ(lastRegistryRecord()->bindedStatus, 1);
  EXPECT_TRUE(scale_->isConnected());
  // A new attempt is taken once the first has ended.
  logic_->startUnbind();
  // Two further states, four in all, show that the second attempt ran to its own end.
  ASSERT_TRUE(runUntil([&] { return status_->states().size() == 4; }, 20));
}

}  // namespace
}  // namespace scalecontroltest

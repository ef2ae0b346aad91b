/*
 * Tests how a bind list from the cloud ends up in the scale record of the signed-in user. SetUp
 * stores an old bind and registers the receiver; intake then runs the profile parser over a stub
 * registry that returns one prepared scale. The tests open KVScaleInfo anew by user id and compare
 * it with the old bind.
 */
#include "scalecontrol/ScaleInfoBoundScaleReceiver.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cloud/user/KVProfileNetworkTask.h"
#include "foundation/KVUserInfo.h"
#include "scalecontrol/KVScaleInfo.h"
#include "support/TestSupport.h"

namespace scalecontroltest {
namespace {

// A registry that answers the bind list with one scale record.
class OneScaleStores : public KVProfileBandStores {
 public:
  explicit OneScaleStores(KVBoundDeviceRecord scale) : scale_(std::move(scale)) {}
  void saveDeviceInfo(const KVProfileDeviceInfo&) override {}
  void addDefaultAlarmClocksAndSave() override {}
  // The JSON is ignored: the prepared scale comes back in the middle slot whatever the parser was
  // given, and the other two slots stay empty.
  KVBoundDevices updateServerBindList(const base::json&) override { return {std::nullopt, scale_, std::nullopt}; }
  void updateBandIdentity(const std::string&, const std::string&, std::optional<base::Date>) override {}
  void updateWatchHasBind(bool) override {}
  std::map<std::string, std::string> getSysServiceBandDict() override { return {}; }
  void removeSysServiceBandDict() override {}
  std::string prettyBandFirmwareVersion() override { return ""; }

 private:
  KVBoundDeviceRecord scale_;
};

class ScaleInfoBoundScaleReceiverTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // Set before the default record is fetched, so the old bind is stored under user 1001.
    KVUserInfo::defaultUserInfo()->updateUserId("1001");
    ScaleInfoBoundScaleReceiver::registerAtStartUp();
    auto info = KVScaleInfo::defaultScaleInfo();
    info->updateScaleHasBindIfBindWithMacAddrDeviceIDPeripheralUUIDFirmwareV(true, "AABBCCDDEEFF", "OLD", "UUID-OLD",
                                                                             "V1.2.3");
    info->updateLastSyncDate(base::Date{1772400000});
  }

  static void intake(const KVBoundDeviceRecord& scale) {
    // The stub has to be registered before the parse that asks it. One empty object is enough of a
    // list, as the stub does not look at it.
    KVProfileBandStores::registerStores(std::make_shared<OneScaleStores>(scale));
    KVProfileNetworkTask::parseBindedRecordWithArr(base::json::array({base::json::object()}));
  }
};

TEST_F(ScaleInfoBoundScaleReceiverTest, TheCloudsBoundScaleReplacesTheRecordButItsFirmware) {
  // The first field is the bind status: 1 keeps the flag set here, while 2 clears it in the next
  // test.
  intake({1, "F01122334455", "F011220000334455", base::Date{1772409600}});
  KVScaleInfo reread("1001");
  EXPECT_TRUE(reread.hasBindedScaleBool());
  EXPECT_EQ(reread.getScaleMacAddr(), "F01122334455");
  EXPECT_EQ(reread.getScaleDeviceID(), "F011220000334455");
  // The old UUID belonged to the replaced scale, so it must not stay beside the new address.
  EXPECT_EQ(reread.getScalePeripheralUUID(), "");
  EXPECT_EQ(reread.getScaleFirmwareVersion(), "V1.2.3") << "the list carries no firmware";
  EXPECT_EQ(reread.getLastSyncDate(), base::Date{1772409600});
}

TEST_F(ScaleInfoBoundScaleReceiverTest, AnUnboundScaleClearsTheFlag) {
  intake({2, "F01122334455", "F011220000334455", std::nullopt});
  KVScaleInfo reread("1001");
  EXPECT_FALSE(reread.hasBindedScaleBool());
  // A record without a date removes the sync date that SetUp stored.
  EXPECT_EQ(reread.getLastSyncDate(), std::nullopt);
}

TEST_F(ScaleInfoBoundScaleReceiverTest, TakesItIntoTheSignedInUsersRecord) {
  // The user changes after the receiver was registered, so the target record has to be chosen at
  // intake and not at registration.
  KVUserInfo::defaultUserInfo()->updateUserId("2002");
  intake({1, "F01122334455", "F011220000334455", std::nullopt});
  EXPECT_TRUE(KVScaleInfo("2002").hasBindedScaleBool());
  EXPECT_EQ(KVScaleInfo("1001").getScaleMacAddr(), "AABBCCDDEEFF");
}

}  // namespace
}  // namespace scalecontroltest

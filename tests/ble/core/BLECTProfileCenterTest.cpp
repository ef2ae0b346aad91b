/*
 * Checks which manifests the centre profile accepts and what it puts into the send data: a scan
 * turns the peripheral type into a list of service UUIDs, and unknown actions or types are refused
 * by returning false.
 */
#include "ble/core/BLECTProfileCenter.h"

#include <gmock/gmock.h>

#include "ble/core/BLEManifest.h"
#include "ble/core/BLESendData.h"
#include "support/TestSupport.h"

namespace {

using platform::ble::Uuid;

TEST(BLECTProfileCenterTest, ScanPeripheralTypeChoosesTheServiceList) {
  struct Case {
    // nullopt leaves the key unset, and the case holding true stores a bool where a name is
    // expected; both are refused, like an unknown name.
    std::optional<BLEOptionValue> type;
    bool accepted;
    std::vector<Uuid> services;
  };
  const Case cases[] = {
      {std::string("pAll"), true, {}},
      {std::string("pBand"), true, {Uuid::fromShort(0xFEE0), Uuid::fromShort(0xFEE1)}},
      {std::string("pScale"), true, {Uuid::fromShort(0x181B)}},
      {std::string("pShoes"), true, {}},
      {std::string("pWatch"), false, {}},
      {true, false, {}},
      {std::nullopt, false, {}},
  };
  for (const auto& c : cases) {
    BLESendData sd;
    BLEManifest mf;
    mf.setActionType("center.scan");
    if (c.type) sd.setValueForKey(*c.type, kPeripheralType);
    EXPECT_EQ(BLECTProfileCenter().fillSendDataWithManifest(&sd, &mf), c.accepted);
    // An empty list is a valid result, as for pAll, so only the return value tells a refusal; the
    // list is compared just for accepted cases.
    if (c.accepted) {
      EXPECT_EQ(sd.uuidsForKey(kServiceUUIDs), c.services);
    }
  }
}

TEST(BLECTProfileCenterTest, AcceptsOnlyTheFourCentreActions) {
  // Scan is missing here because it also needs a peripheral type, which the test above covers.
  // Action names are case-sensitive.
  const std::pair<const char*, bool> cases[] = {{"center.cancelscan", true}, {"center.connect", true},
                                                {"center.disconnect", true}, {"center.Connect", false},
                                                {"write.setGoal", false},    {"", false}};
  for (const auto& [action, accepted] : cases) {
    BLESendData sd;
    BLEManifest mf;
    mf.setActionType(action);
    EXPECT_EQ(BLECTProfileCenter().fillSendDataWithManifest(&sd, &mf), accepted) << action;
  }
  BLEManifest mf;
  mf.setActionType("center.connect");
  EXPECT_FALSE(BLECTProfileCenter().fillSendDataWithManifest(nullptr, &mf));
}

}  // namespace

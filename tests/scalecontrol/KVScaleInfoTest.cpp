/*
 * Checks how KVScaleInfo saves the bound scale's details per user and reads them back. Setters on
 * the shared defaultScaleInfo() write to a preferences suite named after the signed-in user. The
 * tests look into that suite directly, or build a second KVScaleInfo for the same user to see what
 * a fresh load finds. Broken or absent values, the text forms of the MAC and calls that change
 * only the copy in memory are covered too.
 */
#include "scalecontrol/KVScaleInfo.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/Base64.h"
#include "foundation/KVUserInfo.h"
#include "platform/Preferences.h"
#include "support/TestSupport.h"

namespace scalecontroltest {
namespace {

class KVScaleInfoTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // The shared instance belongs to the current user, so the id has to be set before a test asks
    // for defaultScaleInfo(). suite() defaults to the same id.
    KVUserInfo::defaultUserInfo()->updateUserId("1001");
  }

  // Opens the store past KVScaleInfo, so that a test can see the raw form of a saved value or
  // plant a bad one.
  static platform::Preferences& suite(const std::string& user = "1001") {
    auto s = platform::Preferences::suite(user + "/ScaleInfoConfigStore");
    EXPECT_TRUE(s.ok());
    return *s.value();
  }
};

TEST_F(KVScaleInfoTest, EachSetterWritesItsKeyInItsForm) {
  auto info = KVScaleInfo::defaultScaleInfo();
  info->updateScaleHasBindIfBindWithMacAddrDeviceIDPeripheralUUIDFirmwareV(true, "F01122334455", "F011220000334455",
                                                                           "UUID-1", "V1.2.3");
  info->updateBindScaleDate(base::Date{1772409600});
  info->updateLastSyncDate(base::Date{1772409700});
  info->updateBabyModeSafeAlert(false);
  struct Case {
    const char* key;
    base::json stored;
  };
  // The bind flag is saved as the text "1" and the dates as plain numbers of seconds, while the
  // alert is a real boolean.
  const Case cases[] = {
      {"hasBindedScale", "1"},
      {"bindedScaleMACAddr", "F01122334455"},
      {"bindedScaleOriginUUID", "UUID-1"},
      {"MC_scale_deviceid", "F011220000334455"},
      {"MC_scale_firmwareV", "V1.2.3"},
      {"Scale_bindDate", 1772409600.0},
      {"scaleLastSyncDate", 1772409700.0},
      {"babyModeSafeAlert", false},
  };
  for (const Case& c : cases) EXPECT_EQ(suite().objectForKey(c.key), c.stored) << c.key;

  // A fresh load reads them back.
  KVScaleInfo again("1001");
  EXPECT_TRUE(again.hasBindedScaleBool());
  EXPECT_EQ(again.getScaleMacAddr(), "F01122334455");
  EXPECT_EQ(again.getScaleDeviceID(), "F011220000334455");
  EXPECT_EQ(again.getScalePeripheralUUID(), "UUID-1");
  EXPECT_EQ(again.getScaleFirmwareVersion(), "V1.2.3");
  EXPECT_EQ(again.getBindScaleDate(), base::Date{1772409600});
  EXPECT_EQ(again.getLastSyncDate(), base::Date{1772409700});
  EXPECT_FALSE(again.getBabyModeSafeAlert());

  // The local unbind empties the texts: empty texts are saved, not skipped.
  info->updateScaleHasBindIfBindWithMacAddrDeviceIDPeripheralUUIDFirmwareV(false, "", "", "", "");
  for (const char* key :
       {"hasBindedScale", "bindedScaleMACAddr", "bindedScaleOriginUUID", "MC_scale_deviceid", "MC_scale_firmwareV"}) {
    // A cleared bind flag is saved as an empty text, neither "0" nor a missing key.
    EXPECT_EQ(suite().objectForKey(key), base::json("")) << key;
  }
  EXPECT_FALSE(KVScaleInfo("1001").hasBindedScaleBool());
  // Nothing for a date removes its key.
  info->updateLastSyncDate(std::nullopt);
  EXPECT_FALSE(suite().objectForKey("scaleLastSyncDate").has_value());
}

TEST_F(KVScaleInfoTest, AbsentAndNullValues) {
  // The bad values go into the suite before the object is built, so that its own load has to cope
  // with them. The text "(null)" must read as empty.
  suite().setObjectForKey("(null)", "MC_scale_deviceid");
  suite().setObjectForKey("not json", "sysServiceDict");
  // Valid base64 around broken JSON: decoding works and parsing fails, and the getter must still
  // give an empty object.
  suite().setObjectForKey(base::base64Encode(std::string("{broken")), "sysServiceConfigDict");
  KVScaleInfo info("1001");
  EXPECT_EQ(info.getScaleDeviceID(), "");
  EXPECT_EQ(info.hasBindedScale(), "");
  EXPECT_FALSE(info.hasBindedScaleBool());
  EXPECT_EQ(info.getScaleMacAddr(), "");
  EXPECT_EQ(info.getBindScaleDate(), std::nullopt);
  EXPECT_EQ(info.getLastSyncDate(), std::nullopt);
  // With nothing saved the alert counts as on, whereas automerge counts as off.
  EXPECT_TRUE(info.getBabyModeSafeAlert());
  EXPECT_FALSE(info.getAutomerge());
  EXPECT_EQ(info.getSysServiceDict(), base::json::object());
  EXPECT_EQ(info.getSysServiceConfigDict(), base::json::object());
  EXPECT_FALSE(info.getMemoryFWUpgradeFailedResult());
}

TEST_F(KVScaleInfoTest, TextSettersGivenNothingKeepTheStoredText) {
  auto info = KVScaleInfo::defaultScaleInfo();
  info->updateScaleMacAddr("F01122334455");
  // nullopt means "no change": it keeps a saved text and creates no key where there was none. The
  // empty text further down is a real value and overwrites.
  info->updateScaleMacAddr(std::nullopt);
  info->updateScaleDeviceId(std::nullopt);
  EXPECT_EQ(info->getScaleMacAddr(), "F01122334455");
  EXPECT_FALSE(suite().objectForKey("MC_scale_deviceid").has_value());
  info->updateScaleMacAddr("");
  EXPECT_EQ(suite().objectForKey("bindedScaleMACAddr"), base::json(""));
}

TEST_F(KVScaleInfoTest, MacForms) {
  struct Case {
    std::string stored;
    std::string deviceId;
    std::string mac;     // getScaleMacAddr
    std::string pretty;  // prettyScaleMacAddr
  };
  // Twelve stored digits are split into pairs as they stand. For the colon form the 16-digit
  // device id is used without its middle four digits: A1B2C3 0000 D4E5F6 gives A1:B2:C3:D4:E5:F6.
  // With one digit less there is no pretty form, though the plain MAC is still read.
  const Case cases[] = {
      {"F01122334455", "", "F01122334455", "F0:11:22:33:44:55"},
      // The colon form reads as 12 digits, but the pretty form comes from the device id.
      {"F0:11:22:33:44:55", "A1B2C30000D4E5F6", "F01122334455", "A1:B2:C3:D4:E5:F6"},
      {"F0:11:22:33:44:55", "A1B2C30000D4E5F", "F01122334455", ""},
      {"334455", "", "334455", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    KVScaleInfo info("1001");
    info.updateScaleMacAddr(c.stored);
    info.updateScaleDeviceId(c.deviceId);
    EXPECT_EQ(info.getScaleMacAddr(), c.mac) << c.stored;
    EXPECT_EQ(info.prettyScaleMacAddr(), c.pretty) << c.stored << " " << c.deviceId;
  }
}

TEST_F(KVScaleInfoTest, AutomergeGoesIntoTheServiceConfiguration) {
  KVScaleInfo::defaultScaleInfo()->updateAutomerge(true);
  EXPECT_EQ(suite().objectForKey("automerge"), base::json(true));
  KVScaleInfo again("1001");
  EXPECT_TRUE(again.getAutomerge());
  // The flag shows up twice after a fresh load: through its getter and as an entry of the
  // configuration dictionary.
  EXPECT_EQ(again.getSysServiceConfigDict(), (base::json{{"automerge", true}}));
}

TEST_F(KVScaleInfoTest, MemoryOnlyOperationsSaveNothing) {
  auto info = KVScaleInfo::defaultScaleInfo();
  info->updateScaleHasBindIfBindWithMacAddrDeviceIDPeripheralUUIDFirmwareV(true, "F01122334455", "D", "U", "V");
  info->updateAutomerge(true);
  info->updateMermoryFWUpgradeFailedResult(true);
  EXPECT_TRUE(info->getMemoryFWUpgradeFailedResult());
  // Runs after the setters, so there is something to lose both in memory and in the suite. Only
  // the memory side may go back to its defaults.
  info->clearMemoryData();
  EXPECT_FALSE(info->hasBindedScaleBool());
  EXPECT_EQ(info->getScaleMacAddr(), "");
  EXPECT_FALSE(info->getAutomerge());
  EXPECT_EQ(info->getSysServiceConfigDict(), base::json::object());
  EXPECT_TRUE(KVScaleInfo("1001").hasBindedScaleBool()) << "the suite keeps the bind";
  // A new instance still finds automerge on after this call, so the saved setting has to survive
  // it.
  info->removeSysServiceDict();
  EXPECT_TRUE(KVScaleInfo("1001").getAutomerge());
}

TEST_F(KVScaleInfoTest, FollowsTheSignedInUser) {
  KVScaleInfo::defaultScaleInfo()->updateScaleHasBind(true);
  KVScaleInfo::defaultScaleInfo()->updateScaleMacAddr("F01122334455");
  KVUserInfo::defaultUserInfo()->updateUserId("2002");
  // The instance must be fetched again after a change of user; the call itself picks the one that
  // fits the current id.
  auto other = KVScaleInfo::defaultScaleInfo();
  EXPECT_EQ(other->userId(), "2002");
  EXPECT_FALSE(other->hasBindedScaleBool()) << "another user reads their own suite";
  other->updateScaleMacAddr("AABBCCDDEEFF");
  EXPECT_EQ(suite("1001").objectForKey("bindedScaleMACAddr"), base::json("F01122334455"));
  // Going back must bring up the first user's bind again, unaffected by the MAC written for 2002.
  KVUserInfo::defaultUserInfo()->updateUserId("1001");
  EXPECT_TRUE(KVScaleInfo::defaultScaleInfo()->hasBindedScaleBool());
  EXPECT_EQ(KVScaleInfo::defaultScaleInfo()->getScaleMacAddr(), "F01122334455");
}

}  // namespace
}  // namespace scalecontroltest

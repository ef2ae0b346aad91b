#include "stats/RvStatSDK.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/SharedInstance.h"
#include "platform/DeviceIdentifier.h"
#include "platform/Files.h"
#include "platform/Preferences.h"
#include "support/TestSupport.h"

namespace {

class RvStatSDKTest : public tarlin::test::TempHome {};

TEST_F(RvStatSDKTest, DeviceIdentifierIsFortyLowerHexDigitsKeptAcrossARestart) {
  const std::string id = RvStatSDK::getDeviceID();
  ASSERT_EQ(id.size(), 40u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  EXPECT_EQ(RvStatSDK::getDeviceID(), id);

  // A new run of the process: nothing in memory survives, the home does.
  base::resetSharedInstances();
  platform::Preferences::resetAll();
  EXPECT_EQ(RvStatSDK::getDeviceID(), id);
  EXPECT_EQ(platform::Preferences::standard().dictionaryRepresentation(), base::json::object())
      << "asking records nothing";
}

TEST_F(RvStatSDKTest, AnotherInstallationHasAnotherIdentifier) {
  const std::string first = RvStatSDK::getDeviceID();
  platform::Files::setRoot(home() + "/other-install");
  const std::string second = RvStatSDK::getDeviceID();
  EXPECT_TRUE(platform::DeviceIdentifier::isWellFormed(second));
  EXPECT_NE(second, first);
  platform::Files::setRoot(home());
}

TEST_F(RvStatSDKTest, IdentifierIsEmptyWhenThePlatformCannotKeepOne) {
  platform::Files::setRoot("/proc/no-such-home");
  EXPECT_EQ(RvStatSDK::getDeviceID(), "");
  platform::Files::setRoot(home());
}

TEST(RvStatSDKQueriesTest, VersionAndCategoryCheck) {
  EXPECT_EQ(RvStatSDK::getSDKVersion(), "2.1.150812");
  struct Case {
    std::optional<std::string> category;
    bool allowed;
  };
  const Case cases[] = {
      {"rvstat_pv", false}, {"rvstat_", false},  {"rvstat_basic", false},
      {"RVSTAT_pv", true},  {"Rvstat_pv", true}, {"shop", true},
      {"my_rvstat_", true}, {"", true},          {std::nullopt, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RvStatSDK::checkCategory(c.category), c.allowed) << c.category.value_or("(none)");
}

}  // namespace

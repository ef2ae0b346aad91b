/*
 * Checks the values that describe the application, the device and the network for the statistics.
 * Apart from the channel, which is set by a call, RvStatCoreParam gets them from elsewhere: the
 * bundle's property list, the system facts, telephony, reachability and the preferences. The
 * fixture installs system facts and telephony that a test can change. Tests often change a source
 * and ask again, so those answers must not be remembered from an earlier call.
 */
#include "stats/RvStatCoreParam.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "foundation/KVAppCommon.h"
#include "platform/BundleInfo.h"
#include "platform/DeviceIdentifier.h"
#include "platform/Preferences.h"
#include "platform/Reachability.h"
#include "platform/SystemFacts.h"
#include "platform/Telephony.h"
#include "support/TestSupport.h"

namespace {

using platform::Reachability;

// The machine's facts, with the system version and the process table replaced.
class SetFacts final : public platform::ForwardingSystemFacts {
 public:
  std::string version = "9.3";
  // When set, the parent's name is missing, as if the process table could not be read.
  bool processTableFails = false;

  std::string systemVersion() const override { return version; }
  std::optional<std::string> parentProcessName() const override {
    if (processTableFails) return std::nullopt;
    // Passing the call on gives the real parent's name, which the test compares with what it reads
    // from /proc itself.
    return ForwardingSystemFacts::parentProcessName();
  }
};

class RvStatCoreParamTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // The test keeps its own pointers to the installed objects, so it can change their answers
    // after this.
    platform::SystemFacts::install(facts);
    platform::Telephony::install(telephony);
  }

  // GoogleTest makes a new fixture for each test, so changes to these objects do not carry over to
  // the next one.
  std::shared_ptr<SetFacts> facts = std::make_shared<SetFacts>();
  std::shared_ptr<platform::SimulatedTelephony> telephony = std::make_shared<platform::SimulatedTelephony>();
};

TEST_F(RvStatCoreParamTest, ServiceFlagIsOnlineOnlyForTheWordOnlineInAnyCase) {
  struct Case {
    std::optional<std::string> run;
    const char* flag;
  };
  // The comparison ignores case but does not trim: "online " with a blank at its end counts as
  // "debug".
  const Case cases[] = {
      {std::nullopt, "debug"}, {"online", "online"}, {"ONLINE", "online"}, {"Online", "online"},
      {"online ", "debug"},    {"", "debug"},        {"debug", "debug"},
  };
  for (const Case& c : cases) {
    // A JSON null stands for a key that is missing from the property list.
    platform::BundleInfo::setValueForKey("RvSDKRun", c.run ? base::json(*c.run) : base::json());
    EXPECT_EQ(RvStatCoreParam::getServiceURLFlag(), c.flag) << c.run.value_or("(none)");
    EXPECT_EQ(RvStatCoreParam::isDistribution(), std::string(c.flag) == "online") << c.run.value_or("(none)");
  }
  platform::BundleInfo::setValueForKey("RvSDKRun", 1);
  EXPECT_EQ(RvStatCoreParam::getServiceURLFlag(), "debug") << "a number is not the text";
}

TEST_F(RvStatCoreParamTest, PropertyListValuesAreEmptyTextsWhenMissingOrNotText) {
  platform::BundleInfo::setValueForKey("RvSDKAppID", base::json());
  // A number is not turned into text, so the token is empty and not "42".
  platform::BundleInfo::setValueForKey("RvSDKAppKey", 42);
  EXPECT_EQ(RvStatCoreParam::getAppID(), "");
  EXPECT_EQ(RvStatCoreParam::getAppToken(), "");
  platform::BundleInfo::setValueForKey("RvSDKAppID", "app-1");
  platform::BundleInfo::setValueForKey("RvSDKAppKey", "key-1");
  platform::BundleInfo::setValueForKey("CFBundleIdentifier", "com.example.companion");
  KVAppCommon::setBundleVersions("1.4.1", "141");
  EXPECT_EQ(RvStatCoreParam::getAppID(), "app-1");
  EXPECT_EQ(RvStatCoreParam::getAppToken(), "key-1");
  EXPECT_EQ(RvStatCoreParam::getAppPackageName(), "com.example.companion");
  // The application's version is the second of the two values set above, the build number, and not
  // "1.4.1".
  EXPECT_EQ(RvStatCoreParam::getAppVersion(), "141");
}

TEST_F(RvStatCoreParamTest, TheChannelIsNoneUntilSetAndTheLastOneWins) {
  EXPECT_EQ(RvStatCoreParam::getChannel(), std::nullopt);
  RvStatCoreParam::setChannel("store");
  RvStatCoreParam::setChannel("beta");
  EXPECT_EQ(RvStatCoreParam::getChannel(), "beta");
  // Setting no value takes the channel back to none, so the "beta" from before must not come
  // through.
  RvStatCoreParam::setChannel(std::nullopt);
  EXPECT_EQ(RvStatCoreParam::getChannel(), std::nullopt);
}

TEST_F(RvStatCoreParamTest, DeviceFactsComeFromTheSystem) {
  EXPECT_EQ(RvStatCoreParam::getSDKVersion(), "2.1.150812");
  EXPECT_EQ(RvStatCoreParam::getDevicePlatform(), "ios9.3");
  // An empty system version leaves the bare "ios" prefix.
  facts->version = "";
  EXPECT_EQ(RvStatCoreParam::getDevicePlatform(), "ios");

  // The expected values come from uname(), so the test does not depend on a particular machine.
  utsname info{};
  ASSERT_EQ(::uname(&info), 0);
  EXPECT_EQ(RvStatCoreParam::getDeviceModel(), info.machine);
  EXPECT_EQ(RvStatCoreParam::getSysCTL("hw.machine"), info.machine);
  // This name leads to the version field of uname(). A name that is not known gives an empty text,
  // not an error.
  EXPECT_EQ(RvStatCoreParam::getSysCTL("kern.osversion"), info.version);
  EXPECT_EQ(RvStatCoreParam::getSysCTL("no.such.name"), "");

  std::string id = RvStatCoreParam::getDeviceID();
  EXPECT_TRUE(platform::DeviceIdentifier::isWellFormed(id)) << id;
  // The IMEI getter returns the same identifier as getDeviceID().
  EXPECT_EQ(RvStatCoreParam::getDeviceIMEI(), id);
}

TEST_F(RvStatCoreParamTest, ProcessNameIsTheParentsCommandOrUnknown) {
  // The file belongs to the Linux process table and holds the command name of the process that
  // started the tests.
  std::ifstream comm("/proc/" + std::to_string(::getppid()) + "/comm");
  std::string parent;
  ASSERT_TRUE(std::getline(comm, parent));
  EXPECT_EQ(RvStatCoreParam::getProcessName(), parent);
  // Linux keeps at most 15 characters of a command name, so a long name arrives cut.
  EXPECT_LE(RvStatCoreParam::getProcessName().size(), 16u);
  facts->processTableFails = true;
  EXPECT_EQ(RvStatCoreParam::getProcessName(), "unknown");
}

TEST_F(RvStatCoreParamTest, NetworkTypeFollowsReachabilitySystemVersionAndRadio) {
  struct Case {
    int network;
    std::string version;
    std::optional<std::string> radio;
    const char* type;
  };
  // WiFi and no connection decide the result without a look at the radio. On a mobile network,
  // versions before 7.0 and an empty version give "MOBILE". From 7.0 on, the radio's name is used
  // without its "CTRadioAccessTechnology" prefix, so WCDMA is left over. A name without the
  // prefix, or with nothing after it, gives "NULL". Versions must compare as numbers, since as
  // text "10.3.3" would come before "7.0".
  const Case cases[] = {
      {Reachability::kStatusReachableViaWiFi, "10.3", "CTRadioAccessTechnologyLTE", "WIFI"},
      {Reachability::kStatusNotReachable, "10.3", "CTRadioAccessTechnologyLTE", "NULL"},
      {Reachability::kStatusReachableViaWWAN, "6.1.6", "CTRadioAccessTechnologyLTE", "MOBILE"},
      {Reachability::kStatusReachableViaWWAN, "", std::nullopt, "MOBILE"},
      {Reachability::kStatusReachableViaWWAN, "7.0", "CTRadioAccessTechnologyLTE", "LTE"},
      {Reachability::kStatusReachableViaWWAN, "10.3.3", "CTRadioAccessTechnologyWCDMA", "WCDMA"},
      {Reachability::kStatusReachableViaWWAN, "10.3.3", std::nullopt, "NULL"},
      {Reachability::kStatusReachableViaWWAN, "10.3.3", "", "NULL"},
      {Reachability::kStatusReachableViaWWAN, "10.3.3", "LTE", "NULL"},
      {Reachability::kStatusReachableViaWWAN, "10.3.3", "CTRadioAccessTechnology", "NULL"},
  };
  for (const Case& c : cases) {
    Reachability::sharedManager().setStatus(c.network);
    facts->version = c.version;
    telephony->setCurrentRadioAccessTechnology(c.radio);
    EXPECT_EQ(RvStatCoreParam::getNetType(), c.type) << c.network << " " << c.version << " " << c.radio.value_or("-");
  }
}

TEST_F(RvStatCoreParamTest, OperatorJoinsTheCarrierCodesThatAreThere) {
  EXPECT_EQ(RvStatCoreParam::getOperate(), "") << "no SIM";
  struct Case {
    platform::CellularProvider carrier;
    const char* text;
  };
  // The two codes are joined as texts, which keeps their leading zeros: "460" and "00" give
  // "46000". If one is empty, the other stands alone.
  const Case cases[] = {{{"460", "00"}, "46000"}, {{"460", ""}, "460"}, {{"", "01"}, "01"}, {{"", ""}, ""}};
  for (const Case& c : cases) {
    telephony->setSubscriberCellularProvider(c.carrier);
    EXPECT_EQ(RvStatCoreParam::getOperate(), c.text);
  }
}

TEST_F(RvStatCoreParamTest, SystemLanguageIsTheFirstPreferredOne) {
  // The order of the list matters here: "en" is also preferred but comes second.
  platform::Preferences::standard().setObjectForKey(base::json::array({"zh-Hans", "en"}), "AppleLanguages");
  EXPECT_EQ(RvStatCoreParam::getSystemLanguage(), "zh-Hans");
}

}  // namespace

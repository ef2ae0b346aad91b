#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>

#include "platform/BundleInfo.h"
#include "platform/Device.h"
#include "platform/DeviceIdentifier.h"
#include "platform/Files.h"
#include "platform/Keychain.h"
#include "platform/Preferences.h"
#include "platform/Reachability.h"
#include "push/RvPushNetState.h"
#include "push/RvPushSDKController.h"
#include "push/RvPushSDKCoreParam.h"
#include "push/RvPushSDKPreferenceUtil.h"
#include "support/TestSupport.h"

namespace {

using Prefs = RvPushSDKPreferenceUtil;

class RvPushStoreTest : public tarlin::test::TempHome {
 protected:
  static std::optional<base::json> plain(const std::string& key) {
    return platform::Preferences::standard().objectForKey(key);
  }
  static base::Result<std::string> inKeychain(const std::string& key) {
    return platform::Keychain::shared().string("com.ravoni.rvpush", key, "");
  }
};

TEST_F(RvPushStoreTest, TextsAreStoredOnlyWhenNonEmptyTexts) {
  Prefs::setKeyStringValue(kRvPushRegIdKey, "reg-1");
  EXPECT_EQ(Prefs::getStringWithKey(kRvPushRegIdKey), "reg-1");
  for (const base::json& removing : {base::json(""), base::json(nullptr), base::json(12), base::json::array()}) {
    Prefs::setKeyStringValue(kRvPushRegIdKey, "reg-1");
    Prefs::setKeyStringValue(kRvPushRegIdKey, removing);
    EXPECT_EQ(Prefs::getStringWithKey(kRvPushRegIdKey), std::nullopt) << removing.dump();
    EXPECT_FALSE(plain(kRvPushRegIdKey)) << removing.dump();
  }
  // An empty key does nothing.
  Prefs::setKeyStringValue("", "x");
  EXPECT_FALSE(plain(""));
  EXPECT_EQ(Prefs::getStringWithKey(""), std::nullopt);
  EXPECT_EQ(Prefs::getDoubleWithKey(""), 0);
}

TEST_F(RvPushStoreTest, ListsAppendWithoutDuplicatesAndRemoveEveryEqualItem) {
  Prefs::setKeyAppendArrayItem(kRvPushAliasListKey, "a");
  Prefs::setKeyAppendArrayItem(kRvPushAliasListKey, "b");
  Prefs::setKeyAppendArrayItem(kRvPushAliasListKey, "a");
  Prefs::setKeyAppendArrayItem(kRvPushAliasListKey, "");
  Prefs::setKeyAppendArrayItem(kRvPushAliasListKey, 5);
  EXPECT_EQ(Prefs::getArrayWithKey(kRvPushAliasListKey), (base::json{"a", "b"}));

  Prefs::setKeyArrayValue(kRvPushTopicListKey, base::json{"t", "u", "t"});
  Prefs::setKeyRemoveArrayItem(kRvPushTopicListKey, "t");
  EXPECT_EQ(Prefs::getArrayWithKey(kRvPushTopicListKey), (base::json{"u"}));
  // Removing the last item leaves an empty list stored, not a removed key.
  Prefs::setKeyRemoveArrayItem(kRvPushTopicListKey, "u");
  EXPECT_EQ(plain(kRvPushTopicListKey), base::json::array());
  // Setting an empty list removes the key.
  Prefs::setKeyArrayValue(kRvPushTopicListKey, base::json::array());
  EXPECT_FALSE(plain(kRvPushTopicListKey));
}

TEST_F(RvPushStoreTest, DoublesAndDictionariesRoundTrip) {
  Prefs::setKeyDoubleValue(kRvPushAliasListTtlKey, 1772409600.5);
  EXPECT_EQ(Prefs::getDoubleWithKey(kRvPushAliasListTtlKey), 1772409600.5);
  EXPECT_EQ(Prefs::getDoubleWithKey(kRvPushTopicListTtlKey), 0);
  Prefs::setKeyDictionaryValue(kRvPushHostCacheListKey, base::json{{"wifi", {"h:1"}}});
  EXPECT_EQ(Prefs::getDictionaryWithKey(kRvPushHostCacheListKey), (base::json{{"wifi", {"h:1"}}}));
  EXPECT_EQ(Prefs::getArrayWithKey(kRvPushHostCacheListKey), std::nullopt) << "a dictionary is no list";
}

TEST_F(RvPushStoreTest, CredentialsLiveInTheKeychainNeverInThePreferences) {
  for (const char* key : {kRvPushUserSecurityKey, kRvPushUserTokenKey, kRvPushRegSecretKey}) {
    Prefs::setKeyStringValue(key, std::string("secret-of-") + key);
    EXPECT_FALSE(plain(key)) << key;
    ASSERT_TRUE(inKeychain(key).ok()) << key;
    EXPECT_EQ(Prefs::getStringWithKey(key), std::string("secret-of-") + key);
    Prefs::setKeyStringValue(key, "");
    EXPECT_FALSE(inKeychain(key).ok()) << key;
    EXPECT_EQ(Prefs::getStringWithKey(key), std::nullopt);
  }
  Prefs::setKeyStringValue(kRvPushRegIdKey, "reg-1");
  EXPECT_FALSE(inKeychain(kRvPushRegIdKey).ok()) << "only the three credentials go to the keychain";
}

TEST_F(RvPushStoreTest, APlainCredentialLeftByAnEarlierVersionMovesToTheKeychain) {
  platform::Preferences::standard().setObjectForKey("old-secret", kRvPushRegSecretKey);
  EXPECT_EQ(Prefs::getStringWithKey(kRvPushRegSecretKey), "old-secret");
  EXPECT_FALSE(plain(kRvPushRegSecretKey));
  EXPECT_EQ(inKeychain(kRvPushRegSecretKey).valueOr(""), "old-secret");

  // A write replaces the plain copy rather than leaving it behind.
  platform::Preferences::standard().setObjectForKey("stale", kRvPushUserTokenKey);
  Prefs::setKeyStringValue(kRvPushUserTokenKey, "fresh");
  EXPECT_FALSE(plain(kRvPushUserTokenKey));
  EXPECT_EQ(Prefs::getStringWithKey(kRvPushUserTokenKey), "fresh");
}

TEST_F(RvPushStoreTest, ThePlainCopyStaysWhenTheKeychainRefusesIt) {
  struct Refusing : platform::ForwardingKeychain {
    using ForwardingKeychain::ForwardingKeychain;
    base::Status setData(const base::Bytes&, const std::string&, const std::string&, const std::string&) override {
      return base::Error{kErrorDomain, kErrorStorage, "disk full"};
    }
  };
  platform::Keychain::install(std::make_shared<Refusing>(std::make_shared<platform::FileKeychain>()));
  platform::Preferences::standard().setObjectForKey("old-secret", kRvPushUserSecurityKey);
  EXPECT_EQ(Prefs::getStringWithKey(kRvPushUserSecurityKey), std::nullopt);
  EXPECT_EQ(plain(kRvPushUserSecurityKey), base::json("old-secret")) << "nothing is lost";
}

TEST_F(RvPushStoreTest, TheServiceFlagIsOnlineOnlyForTheWordOnlineInAnyCase) {
  struct Case {
    base::json run;
    const char* flag;
  };
  const Case cases[] = {{"online", "online"}, {"ONLINE", "online"}, {"OnLine", "online"}, {"debug", "debug"},
                        {"online ", "debug"}, {"", "debug"},        {1, "debug"},         {nullptr, "debug"}};
  for (const Case& c : cases) {
    platform::BundleInfo::setValueForKey("RvSDKRun", c.run);
    EXPECT_EQ(RvPushSDKCoreParam::getServiceURLFlag(), c.flag) << c.run.dump();
    EXPECT_EQ(RvPushSDKCoreParam::isDistribution(), std::string(c.flag) == "online") << c.run.dump();
  }
}

TEST_F(RvPushStoreTest, PropertyListValuesReadAsTextOrEmpty) {
  EXPECT_EQ(RvPushSDKCoreParam::getAppID(), "") << "no app id ships with the application";
  EXPECT_EQ(RvPushSDKCoreParam::getAppToken(), "");
  EXPECT_EQ(RvPushSDKCoreParam::getAppSecretIOS(), "");
  EXPECT_EQ(RvPushSDKCoreParam::getAppSecretANDROID(), "");
  platform::BundleInfo::setValueForKey("RvSDKAppID", 2882303761517);
  EXPECT_EQ(RvPushSDKCoreParam::getAppID(), "") << "a number is not text";
  platform::BundleInfo::setValueForKey("RvSDKAppID", "2882303761517");
  EXPECT_EQ(RvPushSDKCoreParam::getAppID(), "2882303761517");
  EXPECT_EQ(RvPushSDKCoreParam::getAppPackageName(), "com.korva.tarlin");
  EXPECT_EQ(RvPushSDKCoreParam::getSDKVersion(), "2.0.150610");
}

TEST_F(RvPushStoreTest, DeviceFactsComeFromThePlatform) {
  EXPECT_EQ(RvPushSDKCoreParam::getDevicePlatform(), "ios" + platform::Device::systemVersion());
  EXPECT_EQ(RvPushSDKCoreParam::getDeviceModel(), platform::Device::model());
  EXPECT_TRUE(platform::DeviceIdentifier::isWellFormed(RvPushSDKCoreParam::getDeviceID()));
  EXPECT_EQ(RvPushSDKCoreParam::getDeviceIMEI(), RvPushSDKCoreParam::getDeviceID());
  platform::Preferences::standard().setObjectForKey(base::json{"de-DE", "en"}, "AppleLanguages");
  EXPECT_EQ(RvPushSDKCoreParam::getSystemLanguage(), "de-DE");
}

TEST_F(RvPushStoreTest, TheResourceIdIsMadeOnceAndSurvivesTheRegistrationReset) {
  std::string id = RvPushSDKCoreParam::getResourceID();
  ASSERT_EQ(id.size(), 8u);
  EXPECT_EQ(id.substr(0, 2), "ip");
  EXPECT_EQ(id.find_first_not_of("0123456789", 2), std::string::npos) << id;
  RvPushSDKController::resetRvPushInfo();
  RvPushSDKController::resetRegisterInfo();
  RvPushSDKController::clearDeviceToken();
  EXPECT_EQ(RvPushSDKCoreParam::getResourceID(), id);
  EXPECT_EQ(Prefs::getStringWithKey(kRvPushResourceIdKey), id);
}

TEST_F(RvPushStoreTest, ResourceIdsSpreadOverTheDigits) {
  std::set<std::string> made;
  for (int i = 0; i < 20; ++i) {
    platform::Preferences::standard().removeObjectForKey(kRvPushResourceIdKey);
    made.insert(RvPushSDKCoreParam::getResourceID());
  }
  EXPECT_GT(made.size(), 15u) << "six random digits rarely repeat";
}

TEST_F(RvPushStoreTest, TheNetworkStateNumbersWiFiOneAndMobileTwo) {
  struct Case {
    int platformStatus;
    int push;
  };
  const Case cases[] = {{platform::Reachability::kStatusNotReachable, 0},
                        {platform::Reachability::kStatusReachableViaWiFi, 1},
                        {platform::Reachability::kStatusReachableViaWWAN, 2}};
  for (const Case& c : cases) {
    platform::Reachability::sharedManager().setStatus(c.platformStatus);
    EXPECT_EQ(RvPushNetState::sharedSingleton().getNetworkStatus(), c.push) << c.platformStatus;
  }
  EXPECT_EQ(&RvPushNetState::sharedSingleton().get(), &platform::Reachability::sharedManager());
}

}  // namespace

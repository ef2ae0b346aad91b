#include "stats/RvStatPreferenceUtil.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/Preferences.h"
#include "support/TestSupport.h"

namespace {

using Store = RvStatPreferenceUtil;

class RvStatPreferenceUtilTest : public tarlin::test::TempHome {
 protected:
  // The values as a new run reads them from the file.
  void reopen() { platform::Preferences::resetAll(); }
};

TEST_F(RvStatPreferenceUtilTest, TextsAreStoredOnlyWhenNonEmptyAndRemovedOtherwise) {
  Store::setKeyStringValue(kRvStatAppVersionKey, "141");
  reopen();
  EXPECT_EQ(Store::getStringWithKey(kRvStatAppVersionKey), "141");
  for (const base::json& removing : {base::json(""), base::json(), base::json(5)}) {
    Store::setKeyStringValue(kRvStatAppVersionKey, "141");
    Store::setKeyStringValue(kRvStatAppVersionKey, removing);
    EXPECT_EQ(Store::getStringWithKey(kRvStatAppVersionKey), std::nullopt) << removing.dump();
  }
}

TEST_F(RvStatPreferenceUtilTest, NumbersReadAsZeroUntilWrittenAndSurviveARestart) {
  EXPECT_EQ(Store::getDoubleWithKey(kRvStatNetworkBanTimeKey), 0.0);
  EXPECT_EQ(Store::getIntWithKey(kRvStatNetworkDelayKey), 0);
  Store::setKeyDoubleValue(kRvStatNetworkBanTimeKey, 1772409600.25);
  Store::setKeyIntValue(kRvStatNetworkDelayKey, 604800999);
  Store::setKeyIntValue(kRvStatNetworkSampleKey, -3);
  reopen();
  EXPECT_EQ(Store::getDoubleWithKey(kRvStatNetworkBanTimeKey), 1772409600.25);
  EXPECT_EQ(Store::getIntWithKey(kRvStatNetworkDelayKey), 604800999);
  EXPECT_EQ(Store::getIntWithKey(kRvStatNetworkSampleKey), -3);
}

TEST_F(RvStatPreferenceUtilTest, AnEmptyKeyWritesNothingAndReadsNothing) {
  Store::setKeyStringValue("", "x");
  Store::setKeyDoubleValue("", 1);
  Store::setKeyIntValue("", 1);
  Store::setKeyArrayValue("", {"a"});
  Store::setKeyDictionaryValue("", {{"a", 1}});
  EXPECT_EQ(platform::Preferences::standard().dictionaryRepresentation(), base::json::object());
  EXPECT_EQ(Store::getStringWithKey(""), std::nullopt);
  EXPECT_EQ(Store::getIntWithKey(""), 0);
  EXPECT_EQ(Store::getArrayWithKey(""), std::nullopt);
  EXPECT_EQ(Store::getDictionaryWithKey(""), std::nullopt);
}

TEST_F(RvStatPreferenceUtilTest, ListsAppendEachTextOnceAndRemoveEveryEqualOne) {
  const std::string key = "list";
  Store::setKeyAppendArrayItem(key, "a");
  Store::setKeyAppendArrayItem(key, "a");
  Store::setKeyAppendArrayItem(key, "");
  Store::setKeyAppendArrayItem(key, 7);
  Store::setKeyAppendArrayItem(key, "b");
  EXPECT_EQ(Store::getArrayWithKey(key), (base::json{"a", "b"}));

  Store::setKeyArrayValue(key, {"a", "b", "a"});
  Store::setKeyRemoveArrayItem(key, "a");
  EXPECT_EQ(Store::getArrayWithKey(key), (base::json{"b"}));
  Store::setKeyRemoveArrayItem(key, "b");
  EXPECT_EQ(Store::getArrayWithKey(key), base::json::array()) << "an emptied list stays stored";

  Store::setKeyRemoveArrayItem("never", "x");
  EXPECT_EQ(Store::getArrayWithKey("never"), base::json::array());
  Store::setKeyArrayValue(key, base::json::array());
  EXPECT_EQ(Store::getArrayWithKey(key), std::nullopt) << "an empty list removes the key";
}

TEST_F(RvStatPreferenceUtilTest, DictionariesAreStoredWithoutTestButReadOnlyAsDictionaries) {
  Store::setKeyDictionaryValue("d", {{"a", 1}});
  EXPECT_EQ(Store::getDictionaryWithKey("d"), (base::json{{"a", 1}}));
  Store::setKeyDictionaryValue("d", "text");
  EXPECT_EQ(platform::Preferences::standard().objectForKey("d"), base::json("text"));
  EXPECT_EQ(Store::getDictionaryWithKey("d"), std::nullopt);
  Store::setKeyDictionaryValue("d", base::json());
  EXPECT_EQ(platform::Preferences::standard().objectForKey("d"), std::nullopt);
}

}  // namespace

/*
 * These tests check the set-up calls of the sport library and its text helpers. The set-up calls
 * hand their values to shared objects, KVSportNetWorkConfig and KVSportPersistenceStack, and the
 * tests read the results back from those and from the preferences. The text helpers keep no state
 * and run without the temporary home folder.
 */
#include "sport/KVSportSDK.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/Preferences.h"
#include "platform/objectstore/ObjectContext.h"
#include "sport/KVSportNetWorkConfig.h"
#include "sport/KVSportPersistenceStack.h"
#include "sport/StringKVSport.h"
#include "support/TestSupport.h"

namespace {

class KVSportSDKTest : public tarlin::test::TempHome {};

TEST_F(KVSportSDKTest, TheRegionIsReadFromItsPreferenceOnceAndStoredWhenSet) {
  // The preference has to be in place before the first region() call, since that call fixes the
  // value for later ones.
  platform::Preferences::standard().setObjectForKey(1, "KVSportHostRegionKey");
  EXPECT_EQ(KVSportNetWorkConfig::shareInstance().region(), 1u);
  // Read once: a later change of the preference alone is not seen.
  platform::Preferences::standard().setObjectForKey(0, "KVSportHostRegionKey");
  EXPECT_EQ(KVSportNetWorkConfig::shareInstance().region(), 1u);

  KVSportSDK::setupRegion(0);
  EXPECT_EQ(KVSportNetWorkConfig::shareInstance().region(), 0u);
  EXPECT_EQ(platform::Preferences::standard().integerForKey("KVSportHostRegionKey"), 0);
  KVSportSDK::setupEnvironment(3);
  EXPECT_EQ(KVSportNetWorkConfig::shareInstance().environment(), 3u);
}

TEST_F(KVSportSDKTest, WithoutAPreferenceTheRegionStaysUnread) {
  // Not having read a region needs a value of its own, because 0 is a valid region that can be set
  // and stored.
  EXPECT_EQ(KVSportNetWorkConfig::shareInstance().region(), KVSportNetWorkConfig::kRegionNotRead);
}

TEST_F(KVSportSDKTest, TheStoreOpensInTheGivenFolderUnderItsModelName) {
  std::string folder = home() + "/Documents/42";
  // The folder is created before the call, so the test does not depend on the set-up making it.
  std::filesystem::create_directories(folder);
  KVSportSDK::setupStoreDirectoryURL(folder);
  auto stack = KVSportPersistenceStack::sharedInstance();
  EXPECT_EQ(stack->storeDirectoryURL(), folder);
  EXPECT_TRUE(std::filesystem::exists(folder + "/KVSportModel"));
  EXPECT_NE(stack->parentWriteContext()->persistentStoreCoordinator(), nullptr);
}

TEST(StringKVSportTest, SplitsAndTrimsByTable) {
  using Parts = std::optional<std::vector<std::string>>;
  struct Case {
    std::string text;
    Parts semicolon;
    std::string trimmed;
  };
  // Splitting keeps empty parts, so ";" gives two, but an empty text gives no list. Trimming
  // removes the whole run of semicolons at both ends and leaves inner ones: ";;a;b;;" splits into
  // six parts and trims to "a;b".
  std::vector<Case> cases = {
      {"", std::nullopt, ""},
      {";", Parts({"", ""}), ""},
      {"1,2;3,4;", Parts({"1,2", "3,4", ""}), "1,2;3,4"},
      {";;a;b;;", Parts({"", "", "a", "b", "", ""}), "a;b"},
      {"a", Parts({"a"}), "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kvSport_ComponentsSeparatedBySemicolon(c.text), c.semicolon) << c.text;
    EXPECT_EQ(kvSport_TrimEndsSemicolon(c.text), c.trimmed) << c.text;
  }
  EXPECT_EQ(kvSport_ComponentsSeparatedByComma("1,,2"), Parts({"1", "", "2"}));
  EXPECT_EQ(kvSport_ComponentsSeparatedByString("a--b", "--"), Parts({"a", "b"}));
}

}  // namespace

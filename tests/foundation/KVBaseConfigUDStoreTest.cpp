/*
 * Checks a key-value store that lives in a preferences suite of its own for each user. The suite's
 * name joins the user id of the product record with the name the subclass supplies, and it is
 * worked out again on each access, so one store object follows a change of user. Tests write
 * through the store and read through the suite directly, so that a fault on one side can't hide
 * behind the other. Null means removal, and without a user nothing is written.
 */
#include "foundation/KVBaseConfigUDStore.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FoundationHome.h"
#include "foundation/KVProductInfo.h"
#include "platform/Console.h"
#include "platform/Preferences.h"
#include "support/FaultyFileSystem.h"

namespace {

// The smallest usable store: a subclass only has to supply the second half of the suite's name.
class ScaleStore : public KVBaseConfigUDStore {
 public:
  std::string storeFileName() const override { return "ScaleInfoConfigStore"; }
};

class KVBaseConfigUDStoreTest : public tarlin::test::FoundationHome {
 protected:
  void SetUp() override {
    FoundationHome::SetUp();
    // The user comes from the product record here, not from the current-user key that signIn sets,
    // so signing in would not select a suite.
    KVProductInfo::defaultProductInfo().updateUserId("1001");
  }
  // Spells the suite's name out for user 1001 instead of asking the store; it therefore doesn't
  // follow a test that changes the user.
  platform::Preferences& suite() { return *platform::Preferences::suite("1001/ScaleInfoConfigStore").value(); }

  ScaleStore store_;
};

TEST_F(KVBaseConfigUDStoreTest, SuiteIsNamedWithTheProductUserAndTheStoreName) {
  ASSERT_NE(store_.getUserDefaults(), nullptr);
  EXPECT_EQ(store_.getUserDefaults()->name(), "1001/ScaleInfoConfigStore");
  KVProductInfo::defaultProductInfo().updateUserId("1002");
  EXPECT_EQ(store_.getUserDefaults()->name(), "1002/ScaleInfoConfigStore") << "looked up anew on every call";
}

TEST_F(KVBaseConfigUDStoreTest, SaveInfoStoresAndNullRemovesWithAConsoleLine) {
  store_.saveInfoWithKeyValue("scaleMac", "AA:BB");
  EXPECT_EQ(suite().stringForKey("scaleMac"), "AA:BB");
  platform::ConsoleCapture console = platform::Console::capture();
  store_.saveInfoWithKeyValue("scaleMac", nullptr);
  EXPECT_FALSE(suite().objectForKey("scaleMac").has_value());
  // Compares the whole capture, so the removal must print this line and nothing else.
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"save scaleMac key is no value, removed the key"}));
}

TEST_F(KVBaseConfigUDStoreTest, SaveDictStoresTheCompactJsonBytes) {
  // An empty object is a value and stays stored, whereas null, further down, removes the key and
  // makes the dictionary read as absent.
  store_.saveDictWithKeyDict("empty", base::json::object());
  EXPECT_EQ(suite().stringForKey("empty"), "e30=") << "the two bytes {} as data";
  EXPECT_EQ(store_.dictWithKey("empty"), base::json::object());

  base::json info = {{"mac", "AA:BB"}, {"battery", 80}};
  store_.saveDictWithKeyDict("info", info);
  EXPECT_EQ(store_.dictWithKey("info"), info);

  store_.saveDictWithKeyDict("info", nullptr);
  EXPECT_FALSE(suite().objectForKey("info").has_value());
  EXPECT_FALSE(store_.dictWithKey("info").has_value());
}

TEST_F(KVBaseConfigUDStoreTest, LoadOldInfoCopiesOnlyTheKeysPresentInTheStandardSuite) {
  platform::Preferences::standard().setObjectForKey("old mac", "scaleMac");
  platform::Preferences::standard().setObjectForKey(3, "other");
  // Of the two keys asked for only "scaleMac" exists, so "missing" must not be created; "other"
  // exists but was not asked for and must stay behind.
  store_.loadOldInfoWithKeys({"scaleMac", "missing"});
  EXPECT_EQ(suite().stringForKey("scaleMac"), "old mac");
  EXPECT_FALSE(suite().objectForKey("missing").has_value());
  EXPECT_FALSE(suite().objectForKey("other").has_value());
}

TEST_F(KVBaseConfigUDStoreTest, WithoutAUserNothingIsWritten) {
  KVProductInfo::defaultProductInfo().updateUserId("");
  EXPECT_EQ(store_.getUserDefaults(), nullptr);
  EXPECT_FALSE(store_.saveInfoWithKeyValue("scaleMac", "AA"));
  EXPECT_FALSE(store_.dictWithKey("scaleMac").has_value());
}

TEST_F(KVBaseConfigUDStoreTest, AWriteThatFailsIsReportedAndTheSuiteFileKeepsItsValues) {
  ASSERT_TRUE(store_.saveInfoWithKeyValue("scaleMac", "AA:BB"));
  auto faulty = tarlin::test::FaultyFileSystem::install();
  faulty->setFreeSpace(0);

  EXPECT_FALSE(store_.saveInfoWithKeyValue("scaleMac", "CC:DD"));
  EXPECT_FALSE(store_.saveDictWithKeyDict("scaleInfo", base::json{{"mac", "CC:DD"}}));
  // Removing a key also has to rewrite the suite's file, so it fails on a full disk just as
  // storing does.
  EXPECT_FALSE(store_.saveInfoWithKeyValue("scaleMac", nullptr));

  // Forgets the suites held in memory, so that the checks below read what is on disk and not a
  // value left over from the failed writes.
  platform::Preferences::resetAll();
  EXPECT_EQ(suite().stringForKey("scaleMac"), "AA:BB");
  EXPECT_FALSE(suite().objectForKey("scaleInfo").has_value());
}

TEST(KVBaseConfigUDStoreCheckTest, CheckStringNullTurnsNothingAndTheNullTextIntoEmpty) {
  EXPECT_EQ(KVBaseConfigUDStore::checkStringNull(std::nullopt), "");
  EXPECT_EQ(KVBaseConfigUDStore::checkStringNull("(null)"), "");
  // Only the exact text with brackets counts as nothing; a bare "null" is kept as ordinary text.
  EXPECT_EQ(KVBaseConfigUDStore::checkStringNull("null"), "null");
}

}  // namespace

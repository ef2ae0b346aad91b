/*
 * Checks that the product record is read from the standard preferences and that its updates go
 * straight back there. The loading tests must store their values before they ask for the shared
 * record, since its answers reflect what was stored by then.
 */
#include "foundation/KVProductInfo.h"

#include <gtest/gtest.h>

#include "FoundationHome.h"
#include "platform/Preferences.h"

namespace {

class KVProductInfoTest : public tarlin::test::FoundationHome {};

TEST_F(KVProductInfoTest, LoadsTheStoredRecord) {
  platform::Preferences& prefs = platform::Preferences::standard();
  prefs.setObjectForKey("1001", "userid");
  prefs.setObjectForKey(3, "dataMigrationVersion");
  KVProductInfo& info = KVProductInfo::defaultProductInfo();
  EXPECT_EQ(info.getUserId(), "1001");
  EXPECT_EQ(info.migrationVer(), 3);
  EXPECT_FALSE(info.isLoginFetchData());
}

TEST_F(KVProductInfoTest, AnUnfinishedLoginFetchForgetsTheUser) {
  platform::Preferences& prefs = platform::Preferences::standard();
  prefs.setObjectForKey("1001", "userid");
  prefs.setObjectForKey(1, "isLoginFetchData");
  KVProductInfo& info = KVProductInfo::defaultProductInfo();
  // A stored flag of 1 means a login fetch began and did not finish, so loading drops the user id
  // and resets the flag, both in the record and in the preferences.
  EXPECT_EQ(info.getUserId(), "");
  EXPECT_FALSE(info.isLoginFetchData());
  EXPECT_EQ(prefs.stringForKey("userid"), "");
  EXPECT_FALSE(prefs.boolForKey("isLoginFetchData"));
}

TEST_F(KVProductInfoTest, UpdatesAreWrittenThrough) {
  KVProductInfo& info = KVProductInfo::defaultProductInfo();
  info.updateUserId("42");
  info.startLoginFetchData();
  platform::Preferences& prefs = platform::Preferences::standard();
  EXPECT_EQ(prefs.stringForKey("userid"), "42");
  // The flag is stored as the number 1; a JSON true would not compare equal.
  EXPECT_EQ(prefs.objectForKey("isLoginFetchData"), base::json(1));
  EXPECT_FALSE(info.hasExsitUserSqliteFile());
  writeFile(documents() + "/user.sqlite", "");
  EXPECT_TRUE(info.hasExsitUserSqliteFile());
}

}  // namespace

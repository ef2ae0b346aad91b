/*
 * Checks that interaction flags are stored under the current user's id joined to the flag name, in
 * a preference suite of their own, so that switching users hides them and switching back brings
 * them up again.
 */
#include "cloud/user/KVUserInteractionHistory.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "foundation/KVUserInfo.h"
#include "platform/Preferences.h"
#include "support/TestSupport.h"

namespace {

class KVUserInteractionHistoryTest : public tarlin::test::TempHome {};

TEST_F(KVUserInteractionHistoryTest, EachUserHasHisOwnFlagsKeptOnDisk) {
  auto& history = KVUserInteractionHistory::shareInstance();
  auto profile = KVUserInfo::defaultUserInfo();
  profile->updateUserId("1000000001");
  EXPECT_FALSE(history.boolForKey("UserHasClickedBigCircle"));
  history.setBoolForKey(true, "UserHasClickedBigCircle");
  history.setBoolForKey(true, "435");
  EXPECT_TRUE(history.boolForKey("UserHasClickedBigCircle"));

  profile->updateUserId("1000000002");
  EXPECT_FALSE(history.boolForKey("UserHasClickedBigCircle"));
  EXPECT_FALSE(history.boolForKey("435"));

  // The suite's own file holds the flag under the user's key, apart from the standard preferences.
  platform::Preferences::resetAll();
  // The flag is still true after resetAll, so it was read back from the suite's file.
  auto suite = platform::Preferences::suite("KVUserInteractionHistory");
  ASSERT_TRUE(suite.ok());
  EXPECT_TRUE(suite.value()->boolForKey("1000000001UserHasClickedBigCircle"));
  // The id and the flag name are joined without a separator.
  EXPECT_FALSE(platform::Preferences::standard().objectForKey("1000000001UserHasClickedBigCircle"));
  profile->updateUserId("1000000001");
  EXPECT_TRUE(history.boolForKey("435"));
  // Writing false replaces the stored true.
  history.setBoolForKey(false, "435");
  EXPECT_FALSE(history.boolForKey("435"));
}

}  // namespace

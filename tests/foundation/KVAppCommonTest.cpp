/*
 * Checks that the compiled-in version strings can be replaced at run time and come back after a
 * reset, which also keeps later tests unaffected.
 */
#include "foundation/KVAppCommon.h"

#include <gtest/gtest.h>

namespace {

TEST(KVAppCommonTest, VersionsAreCompiledInAndReplaceable) {
  EXPECT_EQ(KVAppCommon::appShortVersion(), "1.4.1");
  EXPECT_FALSE(KVAppCommon::appBuildVersion().empty());
  KVAppCommon::setBundleVersions("2.0.0", "200");
  EXPECT_EQ(KVAppCommon::appShortVersion(), "2.0.0");
  EXPECT_EQ(KVAppCommon::appBuildVersion(), "200");
  KVAppCommon::resetBundleVersions();
  EXPECT_EQ(KVAppCommon::appShortVersion(), "1.4.1");
}

}  // namespace

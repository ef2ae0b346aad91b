#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "discovery/DiscoveryPages.h"
#include "foundation/KVUserInfo.h"
#include "screens/discovery/DiscoveryScreens.h"
#include "social/ZRStat.h"
#include "support/TestSupport.h"
#include "support/ui/ScreenWorld.h"
#include "web/WebScreens.h"

namespace tarlin::test {

// A discovery screen's world: a signed-in user in a home of their own (the
// discovery and training caches are theirs), the UI world with the discovery
// screens and the web pages registered, and usage events recorded.
class DiscoveryHome : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    world = std::make_unique<ScreenWorld>();
    ASSERT_TRUE(discovery::registerDiscoveryPages().ok());
    ASSERT_TRUE(web::registerWebScreens().ok());
    ASSERT_TRUE(screens::discovery::registerDiscoveryScreens().ok());
    ZRStat::startWithAppKeyReportPolicyChannelInterval("", 0, "AppStore", 1);
    KVUserInfo::defaultUserInfo()->updateUserId("1000000001");
  }
  void TearDown() override {
    world.reset();
    TempHome::TearDown();
  }

  std::unique_ptr<ScreenWorld> world;
};

}  // namespace tarlin::test

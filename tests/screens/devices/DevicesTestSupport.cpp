#include "DevicesTestSupport.h"

#include <gtest/gtest.h>

#include "discovery/DiscoveryScreens.h"
#include "platform/Dispatch.h"
#include "platform/analytics/UsageAnalytics.h"
#include "screens/devices/DevicesScreens.h"

namespace devices::test {

void registerDevicesScreensAlone() {
  base::Status devices = screens::devices::registerDevicesScreens();
  EXPECT_TRUE(devices.ok()) << devices.error().message;
  base::Status help = discovery::registerDiscoveryScreens();
  EXPECT_TRUE(help.ok()) << help.error().message;
}

void startAnalytics() {
  auto analytics = platform::analytics::UsageAnalytics::shared();
  if (!analytics->isStarted()) analytics->start("key", 0, "test");
}

std::vector<std::string> events(size_t from) {
  std::vector<std::string> out;
  const auto all = platform::analytics::UsageAnalytics::shared()->events();
  for (size_t i = from; i < all.size(); ++i) {
    std::string line = all[i].name;
    for (const auto& [k, v] : all[i].attributes) line += " " + k + "=" + v;
    out.push_back(line);
  }
  return out;
}

}  // namespace devices::test

namespace devices::test {

bool runUntil(const std::function<bool()>& done, double seconds) {
  for (double waited = 0; waited < seconds; waited += 0.05) {
    if (done()) return true;
    platform::runFor(0.05);
  }
  return done();
}

}  // namespace devices::test

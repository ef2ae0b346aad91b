#include "devcloud/DiscoveryService.h"

#include <gtest/gtest.h>

#include "CloudFixture.h"

namespace tarlin::test {
namespace {

// The seeded campaign runs on the day the cloud starts, whatever the
// calendar says: a person opening the campaigns sees it running, not ended.
TEST(DiscoveryServiceTest, TheSeededCampaignRunsOnTheDayTheCloudStarts) {
  for (const double start : {1700000000.0 /* 2023-11-14 */, 1798243200.0 /* 2026-12-26 */}) {
    ManualClock day(start);
    devcloud::DevCloud other(day.function());
    auto catalogue = devcloud::DiscoveryService::install(other);
    const base::json campaigns = catalogue->list(devcloud::DiscoveryService::kCampaigns);
    ASSERT_EQ(campaigns.size(), 1u);
    EXPECT_LE(campaigns[0].value("start_time", int64_t{0}), static_cast<int64_t>(start)) << campaigns.dump();
    EXPECT_GT(campaigns[0].value("end_time", int64_t{0}), static_cast<int64_t>(start) + 7 * 24 * 3600)
        << "a week left at least" << campaigns.dump();
  }
}

}  // namespace
}  // namespace tarlin::test

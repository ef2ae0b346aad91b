#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "activity/KVDayModel.h"
#include "base/Calendar.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/ui/NavigationController.h"
#include "social/ZRStat.h"
#include "support/ui/ScreenWorld.h"

// The day and week screens on the signed-in week: the account's first day
// moved as a case needs, the usage events recorded since.
namespace tarlin::test::detailscreens {

inline base::Date today() { return base::Calendar::startOfDay(platform::Clock::current().now()); }
inline base::Date daysFromToday(int days) { return base::Calendar::dateByAddingDays(today(), days); }

class DetailScreenTest : public ::testing::Test {
 protected:
  DetailScreenTest() : world_(ScreenWorld::Options{.signedInWeek = true}) {
    ZRStat::startWithAppKeyReportPolicyChannelInterval("", 0, "AppStore", 1);
  }

  // The account made on that day, at noon.
  static void accountMadeOn(base::Date day) {
    KVUserInfo::defaultUserInfo()->updateUserCreateTime(
        static_cast<int64_t>(day.dateByAddingTimeInterval(12 * 3600).secondsSince1970));
  }
  static std::vector<std::string> events() {
    std::vector<std::string> lines;
    for (const auto& record : platform::analytics::UsageAnalytics::shared()->events()) {
      lines.push_back(record.name + (record.label.empty() ? "" : " " + record.label));
    }
    return lines;
  }
  // The events recorded since the last call.
  std::vector<std::string> newEvents() {
    std::vector<std::string> all = events();
    std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(seen_, all.size())), all.end());
    seen_ = all.size();
    return fresh;
  }
  std::vector<std::string> stack() const { return UiDriver::stackOf(*navigation_); }

  ScreenWorld world_;
  std::shared_ptr<platform::ui::NavigationController> navigation_;
  size_t seen_ = 0;
};

}  // namespace tarlin::test::detailscreens

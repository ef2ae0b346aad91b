/*
 * Runs the ZRStat wrapper against the analytics library and reads back what the library recorded.
 * SetUp starts the library before each fixture test, so records() opens with that start while
 * events() leaves it out. The cases follow a value through the wrapper: number to whole count,
 * scene to label, policy to accepted policy, once-only name to a stored flag. After
 * install(nullptr) the library is unstarted again and needs a new start before it keeps events.
 */
#include "social/ZRStat.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/BundleInfo.h"
#include "platform/Preferences.h"
#include "platform/analytics/UsageAnalytics.h"
#include "support/TestSupport.h"

namespace {

using platform::analytics::UsageAnalytics;
using Record = UsageAnalytics::Record;
using Kind = Record::Kind;

class ZRStatTest : public tarlin::test::TempHome {
 protected:
  // The start has to precede the test body, because the library drops events logged before it.
  void SetUp() override {
    TempHome::SetUp();
    ZRStat::startWithAppKeyReportPolicyChannelInterval("", 0, "AppStore", 1);
  }
  static std::vector<Record> events() { return UsageAnalytics::shared()->events(); }
};

TEST_F(ZRStatTest, StartsTheLibraryWithTheConfiguredKeyAndPolicyZero) {
  // A key in the bundle settings wins over the argument, so "ignored" does not appear in the
  // record. It must be set before the start call.
  platform::BundleInfo::setValueForKey(ZRStat::kAppKeySetting, "0123456789abcdef01234567");
  ZRStat::startWithAppKeyReportPolicyChannelInterval("ignored", 3, "Beta", 60);
  const std::vector<Record> records = UsageAnalytics::shared()->records();
  ASSERT_EQ(records.size(), 2u);
  // The repository's key is empty.
  EXPECT_EQ(records[0], (Record{Kind::start, "", "AppStore", {}, 0}));
  // Policy 3 was asked for, yet the record carries 0.
  EXPECT_EQ(records[1], (Record{Kind::start, "0123456789abcdef01234567", "Beta", {}, 0}));
  platform::BundleInfo::reset();
}

TEST_F(ZRStatTest, ForwardsEveryKindOfEvent) {
  ZRStat::beginLogPage("KVWeekShareViewController");
  ZRStat::logCountEventID("HomeHomeTab");
  ZRStat::logCountEventIDLabel("RunShare", "album");
  ZRStat::logCountEventIDAttributes("Bind", {{"model", "Q742"}});
  ZRStat::logCalculateEventIDNumber("Steps", 12.7);
  ZRStat::endLogPage("KVWeekShareViewController");
  const std::vector<Record> records = UsageAnalytics::shared()->records();
  // Skips the start recorded by SetUp. The calculated event turns 12.7 into the count 12.
  EXPECT_EQ(std::vector<Record>(records.begin() + 1, records.end()),
            (std::vector<Record>{{Kind::beginPage, "KVWeekShareViewController", "", {}, 0},
                                 {Kind::event, "HomeHomeTab", "", {}, 0},
                                 {Kind::event, "RunShare", "album", {}, 0},
                                 {Kind::event, "Bind", "", {{"model", "Q742"}}, 0},
                                 {Kind::eventCount, "Steps", "", {}, 12},
                                 {Kind::endPage, "KVWeekShareViewController", "", {}, 0}}));
  EXPECT_TRUE(ZRStat::shouldLog());
}

TEST_F(ZRStatTest, CountsAreTheNumbersIntegerPart) {
  // The fraction is cut towards zero, so -12.7 gives -12 and not -13. NaN counts as 0, and values
  // beyond int64_t stop at its limits, since a plain cast of 1e300 would be undefined.
  const double rows[] = {12.7, -12.7, 0.0, std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300};
  const int64_t counts[] = {12, -12, 0, 0, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()};
  for (double number : rows) ZRStat::logCalculateEventIDNumber("n", number);
  const std::vector<Record> heard = events();
  ASSERT_EQ(heard.size(), std::size(counts));
  for (size_t i = 0; i < heard.size(); ++i) EXPECT_EQ(heard[i].number, counts[i]) << rows[i];
}

TEST_F(ZRStatTest, ShareEventsAreLabelledByScene) {
  // A scene without a label is still logged, with an empty one. The last row sets just the top
  // bit, which would read as negative in a signed 64-bit type.
  const std::pair<uint64_t, const char*> rows[] = {{0, "wechat"}, {1, "monment"}, {2, "qq"}, {3, "Qzone"},
                                                   {4, "weibo"},  {5, ""},        {7, ""},   {uint64_t{1} << 63, ""}};
  for (const auto& [scene, label] : rows) ZRStat::logShareActionWithScene("DayShare", scene);
  const std::vector<Record> heard = events();
  ASSERT_EQ(heard.size(), std::size(rows));
  for (size_t i = 0; i < heard.size(); ++i) {
    EXPECT_EQ(heard[i], (Record{Kind::event, "DayShare", rows[i].second, {}, 0})) << rows[i].first;
  }
}

TEST_F(ZRStatTest, OncePerInstallationEventsSurviveARestart) {
  ZRStat::logUserNumberKindID("FirstBind");
  ZRStat::logUserNumberKindID("FirstBind");
  ZRStat::logUserNumberKindID("FirstRun");
  EXPECT_EQ(events().size(), 2u);
  EXPECT_TRUE(platform::Preferences::suite(ZRStat::kSuiteName).value()->boolForKey("FirstBind"));

  // A new launch: the suite is read back from its file.
  platform::Preferences::resetAll();
  // Empties the recorder too, so the size below counts the second launch alone.
  UsageAnalytics::install(nullptr);
  ZRStat::startWithAppKeyReportPolicyChannelInterval("", 0, "AppStore", 1);
  ZRStat::logUserNumberKindID("FirstBind");
  ZRStat::logUserNumberKindID("FirstRun");
  ZRStat::logUserNumberKindID("FirstWeighing");
  const std::vector<Record> heard = events();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].name, "FirstWeighing");
}

TEST_F(ZRStatTest, EventsBeforeTheStartAreDroppedByTheLibrary) {
  UsageAnalytics::install(nullptr);
  ZRStat::logCountEventID("Early");
  ZRStat::beginLogPage("Early");
  ZRStat::logCountEventID("");
  // The nameless event counts here as well: the start is checked before the name, which is why
  // droppedUnnamed() below is 1 and not 2.
  EXPECT_EQ(UsageAnalytics::shared()->droppedBeforeStart(), 3);
  ZRStat::startWithAppKeyReportPolicyChannelInterval("", 0, "AppStore", 1);
  ZRStat::logCountEventID("");
  EXPECT_EQ(UsageAnalytics::shared()->droppedUnnamed(), 1);
  EXPECT_TRUE(events().empty());
}

TEST(ZRStatPolicyTest, OnlyPoliciesOneToThreeStand) {
  const std::pair<int64_t, int64_t> rows[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {-1, 0}};
  for (const auto& [policy, expected] : rows) EXPECT_EQ(ZRStat::rvUploadPolicy(policy), expected) << policy;
}

}  // namespace

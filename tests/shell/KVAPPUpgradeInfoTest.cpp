/*
 * Checks how an upgrade answer becomes an alert, a usage event and an opened store page, and how a
 * helper runs a step once per preference key. Three tests feed JSON straight to the shared upgrade
 * object and read the tags of the alerts then on screen; a fourth sends the real request to the
 * development cloud. The upgrade object, the preferences, the event list and the opened URLs
 * outlive a single step, so the tests compare from an offset, remove a key or reset first. Alerts
 * need the virtual clock to move, hence the second of pumping after a reply or a tap.
 */
#include "shell/KVAPPUpgradeInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AccountWorld.h"
#include "ShownAlerts.h"
#include "base/Calendar.h"
#include "base/Localization.h"
#include "devcloud/DevCloud.h"
#include "devcloud/ProfileService.h"
#include "devworld/Development.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "platform/Reachability.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/ui/Application.h"
#include "social/ZRStat.h"

namespace {

using platform::analytics::UsageAnalytics;
using tarlin::test::alertTagged;
using tarlin::test::shownAlerts;
using Lines = std::vector<std::string>;

constexpr const char* kStore = "https://store.example/app/tarlin";

// Each usage event recorded from `from` on as "<name> k=v ...".
Lines events(size_t from = 0) {
  Lines out;
  const auto all = UsageAnalytics::shared()->events();
  // The event list is shared and grows, so a caller passes the size it saw earlier and gets what
  // came after it.
  for (size_t i = from; i < all.size(); ++i) {
    const auto& r = all[i];
    std::string line = r.name;
    // An event without attributes stays a bare name, such as "AcceptUpgradeShowForce".
    for (const auto& [k, v] : r.attributes) line += " " + k + "=" + v;
    out.push_back(line);
  }
  return out;
}

class KVAPPUpgradeInfoTest : public tarlin::test::AccountWorld {
 protected:
  // Open alerts are dismissed and the queue pumped before the base class takes its world down, not
  // after.
  void TearDown() override {
    for (const auto& alert : shownAlerts()) alert->dismissWithClickedButtonIndexAnimated(0, false);
    platform::runFor(1);
    AccountWorld::TearDown();
  }

  // What the server says, applied as a successful reply; the alerts then shown.
  std::vector<long> answer(const base::json& data) {
    // Alerts left by an earlier reply are closed first, so the returned tags belong to this reply
    // alone and two equal replies in a row can be told apart.
    for (const auto& alert : shownAlerts()) alert->dismissWithClickedButtonIndexAnimated(0, false);
    platform::runFor(1);
    KVAPPUpgradeInfo::defaultAppUpgradeInfo()->applyReply(data);
    platform::runFor(1);
    std::vector<long> tags;
    for (const auto& alert : shownAlerts()) tags.push_back(alert->tag());
    return tags;
  }
};

TEST_F(KVAPPUpgradeInfoTest, TheRecommendedAlertShowsOncePerCalendarDayTheForcedOneEveryTime) {
  const base::json recommended = {{"forceupgrade", 2}, {"appstoreurl", kStore}, {"changelog", "Faster sync"}};
  EXPECT_EQ(answer(recommended), std::vector<long>{10050});
  EXPECT_EQ(answer(recommended), std::vector<long>{}) << "once a day, however it was answered";
  // The remembered value is the start of the day, not the moment of showing, which makes the limit
  // one per calendar day rather than one per 24 hours.
  const double today = base::Calendar::startOfDay(platform::Clock::current().now()).secondsSince1970;
  EXPECT_EQ(platform::Preferences::standard().doubleForKey(KVAPPUpgradeInfo::kRemindDateKey), today);
  // Moves the clock to the next midnight: start of day plus 86400 minus now, so 54000 seconds if
  // it were 09:00.
  platform::runFor(base::Calendar::startOfDay(platform::Clock::current().now()).secondsSince1970 + 86400 -
                   platform::Clock::current().now().secondsSince1970);
  EXPECT_EQ(answer(recommended), std::vector<long>{10050}) << "the next calendar day";

  // The state arrives as the text "1" here and must count like the number 1. The forced alert also
  // ignores the remind date, which the recommended one has just stored for this day.
  const base::json forced = {{"forceupgrade", "1"}, {"appstoreurl", kStore}, {"changelog", "Required"}};
  EXPECT_EQ(answer(forced), std::vector<long>{10051});
  EXPECT_EQ(answer(forced), std::vector<long>{10051});
  auto alert = alertTagged(10051);
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), base::localized("appDelegate_need_upgrade_newVertion"));
  EXPECT_EQ(alert->message(), "Required");
  EXPECT_EQ(alert->numberOfButtons(), 1);
}

TEST_F(KVAPPUpgradeInfoTest, NoChangeLogOrAnotherStateShowsNothing) {
  // The first row shows that even a forced upgrade needs a change log; the later ones put text,
  // arrays, null or nothing where a number and a text belong.
  const base::json cases[] = {
      {{"forceupgrade", 1}, {"appstoreurl", kStore}},
      {{"forceupgrade", 2}, {"changelog", ""}},
      {{"forceupgrade", 3}, {"changelog", "x"}},
      {{"forceupgrade", "soon"}, {"changelog", "x"}},
      {{"forceupgrade", {1}}, {"changelog", {"x"}}},
      base::json::object(),
      nullptr,
      "text",
  };
  for (const auto& data : cases) EXPECT_TRUE(answer(data).empty()) << data.dump();
  // A reply that shows nothing must not use up the day's reminder.
  EXPECT_FALSE(platform::Preferences::standard().objectForKey(KVAPPUpgradeInfo::kRemindDateKey));
}

TEST_F(KVAPPUpgradeInfoTest, AnswersRecordTheirEventAndOpenOnlyAnHttpStorePage) {
  struct Case {
    long tag;
    long button;
    std::string store;
    Lines events;
    Lines opened;
  };
  // Button 0 declines the recommended alert but accepts the forced one, which has no other button.
  // The event is recorded even when the address is refused and nothing opens.
  const Case cases[] = {
      {10050, 0, kStore, {"AppUpgradeShow IsUpgrade=0"}, {}},
      {10050, 1, kStore, {"AppUpgradeShow IsUpgrade=1"}, {kStore}},
      {10051, 0, kStore, {"AppUpgradeShowForce NetStatus=1", "AcceptUpgradeShowForce"}, {kStore}},
      {10051, 0, "itms-apps://store/app", {"AppUpgradeShowForce NetStatus=1", "AcceptUpgradeShowForce"}, {}},
      {10050, 1, "not an address", {"AppUpgradeShow IsUpgrade=1"}, {}},
      {10050, 1, "", {"AppUpgradeShow IsUpgrade=1"}, {}},
  };
  platform::Reachability::sharedManager().setStatus(2);
  ZRStat::startWithAppKeyReportPolicyChannelInterval("", 0, "AppStore", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.tag) + " " + std::to_string(c.button) + " " + c.store);
    // Without this the second 10050 row would show no alert, as the first one has stored today's
    // date.
    platform::Preferences::standard().removeObjectForKey(KVAPPUpgradeInfo::kRemindDateKey);
    // Taken before the reply, so events recorded on showing and on tapping both fall into the
    // compared range.
    const size_t before = UsageAnalytics::shared()->events().size();
    platform::ui::Application::sharedApplication().reset();
    ASSERT_EQ(answer({{"forceupgrade", c.tag == 10051 ? 1 : 2}, {"appstoreurl", c.store}, {"changelog", "log"}}),
              std::vector<long>{c.tag});
    auto alert = alertTagged(c.tag);
    if (c.button == 0) {
      alert->buttonCancelTapped();
    } else {
      alert->buttonFirstOtherTapped();
    }
    platform::runFor(1);
    EXPECT_EQ(events(before), c.events);
    EXPECT_EQ(platform::ui::Application::sharedApplication().openedURLs(), c.opened);
  }
}

TEST_F(KVAPPUpgradeInfoTest, ChecksOnTheDevelopmentCloudAndKeepsTheLastAnswerOnFailure) {
  signIn("upgrade@mail.example.com");
  development().profileService().setUpgradeRelease(
      {{"forceupgrade", 1}, {"appstoreurl", kStore}, {"changelog", "Required"}});
  auto info = KVAPPUpgradeInfo::defaultAppUpgradeInfo();
  info->checkVersionUpdate();
  ASSERT_TRUE(pumpUntil([] { return alertTagged(10051) != nullptr; }));
  EXPECT_EQ(info->forceUpdateState(), 1);
  EXPECT_EQ(info->newVersionURL(), kStore);
  ASSERT_EQ(requestsTo("/v1/upgrade/upgrade.json").size(), 1u);

  alertTagged(10051)->dismissWithClickedButtonIndexAnimated(0, false);
  cloud().setHandler("GET", "/v1/upgrade/upgrade.json", [](const devcloud::Request&) {
    return devcloud::Reply::json(500, {{"error", "down"}});
  });
  info->checkVersionUpdate();
  // A failed check has no visible sign to wait for, so the test waits for the second request and
  // then gives its reply a second to be handled.
  ASSERT_TRUE(pumpUntil([this] { return requestsTo("/v1/upgrade/upgrade.json").size() == 2; }));
  platform::runFor(1);
  EXPECT_TRUE(shownAlerts().empty());
  EXPECT_EQ(info->forceUpdateState(), 1);
  EXPECT_EQ(info->changeLog(), "Required");
}

class CVersionUpgradeHelperTest : public tarlin::test::TempHome {};

TEST_F(CVersionUpgradeHelperTest, TheRunOnceFormRunsItsStepOnceAndTheOtherEveryTime) {
  int runs = 0;
  auto step = [&runs] { ++runs; };
  EXPECT_FALSE(CVersionUpgradeHelper::checkUpgradeKeyExsit("migrate.v2"));
  // The result is true for the skipped second call as well: it tells that the step is done, not
  // that it ran just now.
  EXPECT_TRUE(CVersionUpgradeHelper::doFunc(step, "migrate.v2"));
  EXPECT_TRUE(CVersionUpgradeHelper::doFunc(step, "migrate.v2"));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(platform::Preferences::standard().stringForKey("migrate.v2"), "1");
  // This form takes the key first and ignores the stored mark, so two calls raise the count from 1
  // to 3.
  EXPECT_TRUE(CVersionUpgradeHelper::doUpgrade("migrate.v2", step));
  EXPECT_TRUE(CVersionUpgradeHelper::doUpgrade("migrate.v2", step));
  EXPECT_EQ(runs, 3);
  // A number under the key is no text: the step is due again.
  platform::Preferences::standard().setObjectForKey(1, "migrate.v3");
  EXPECT_TRUE(CVersionUpgradeHelper::doFunc(step, "migrate.v3"));
  EXPECT_EQ(runs, 4);
  EXPECT_FALSE(CVersionUpgradeHelper::doFunc(step, "")) << "no key, no step";
  EXPECT_EQ(runs, 4);
}

}  // namespace

/*
 * Runs the user settings task against a test cloud in both directions. A read fetches the unit and
 * goal entries, maps them to a KVUserSetting, stores that in place of the earlier one and passes
 * the goals on to the dated goal history; the profile's unit getters then follow the stored units.
 * An upload takes the goals from the profile, posts them and changes local data once the cloud has
 * accepted them. Replies are delivered while the dispatch queue is being drained, so the tests
 * call runUntilIdle before they look at an outcome.
 */
#include "cloud/user/KVUserSettingNetworkTask.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/MakersCloudFixture.h"
#include "cloud/user/KVUserGoalHandler.h"
#include "cloud/user/KVUserSetting.h"
#include "devcloud/Envelope.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"

namespace {

using tarlin::test::MakersCloudTest;

// Both names begin with the user prefix that read() asks for in Range mode, so a single request
// brings back both entries.
constexpr const char* kUnit = KVUserSettingNetworkTask::kUnitEntryName;
constexpr const char* kGoal = KVUserSettingNetworkTask::kGoalEntryName;

// What a completion was told. The counter tells a completion that never ran, or ran twice, from
// one that ran once.
struct Outcome {
  int calls = 0;
  bool success = false;
  std::optional<std::string> message;
  base::json data;
  int64_t code = 0;
};

class KVUserSettingNetworkTaskTest : public MakersCloudTest {
 protected:
  void SetUp() override {
    MakersCloudTest::SetUp();
    // Signing in needs the cloud that the base SetUp prepares. The user id in this login is the
    // key under which the tests place and look up entries.
    login = signIn();
    KVUserSetting::registerUnitSettingsReader();
    // Fixes the calorie default at 1650, the figure a lookup gives when the history has no calorie
    // goal or a goal of 0.
    KVUserGoalHandler::setDefaultCaloriesGoalUpdater(
        [] { KVUserInfo::defaultUserInfo()->updateDefaultDailyCaloriesGoal(1650); });
  }

  // The completion shares ownership of the outcome, so the outcome is still there if the reply
  // arrives after the caller has let go of it.
  static KVBaseNetworkTask::Completion record(std::shared_ptr<Outcome> outcome) {
    return [outcome](bool success, const std::optional<std::string>& message, const base::json& data, int64_t code) {
      ++outcome->calls;
      outcome->success = success;
      outcome->message = message;
      outcome->data = data;
      outcome->code = code;
    };
  }

  // Does a complete round trip: by the time it returns, the reply has been handled and the stored
  // settings can be checked.
  std::shared_ptr<Outcome> read() {
    auto outcome = std::make_shared<Outcome>();
    KVUserSettingNetworkTask::sessionDataTaskWithSettingEntryNameModeCompeletion(
        KVUserSettingNetworkTask::kUserEntryPrefix, "Range", record(outcome));
    platform::runUntilIdle();
    return outcome;
  }

  static int64_t goalRows() { return foundation::ModelStore<KVUserGoal>::rowCountWithWhere().valueOr(-1); }
  // Goals are filed under the day of the platform clock, so lookups must use that clock and not
  // the machine's.
  static base::Date today() { return platform::Clock::current().now(); }

  devcloud::IdLogin login;
};

// Without entries the unit and goal objects are still created, with -1 in each field. That differs
// from a setting whose unit() or goal() is empty.
TEST_F(KVUserSettingNetworkTaskTest, AReadWithoutEntriesStoresNoSettingInEveryField) {
  auto outcome = read();
  ASSERT_EQ(outcome->calls, 1);
  EXPECT_TRUE(outcome->success);
  auto request = cloud.lastRequest("/v1/UserSettings");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "GET");
  EXPECT_EQ(request->param("settingentryname"), "korva.zentrix.tarlin.user");
  EXPECT_EQ(request->param("mode"), "Range");

  KVUserSetting setting = KVUserSetting::shareInstance();
  EXPECT_EQ(setting.userID(), login.appToken.userId);
  ASSERT_TRUE(setting.unit());
  ASSERT_TRUE(setting.goal());
  EXPECT_EQ(setting.unit()->distance(), -1);
  EXPECT_EQ(setting.unit()->weight(), -1);
  EXPECT_EQ(setting.unit()->height(), -1);
  EXPECT_EQ(setting.goal()->step(), -1);
  EXPECT_EQ(setting.goal()->consumption(), -1);
  EXPECT_EQ(setting.goal()->showType(), -1);
  // The completion gets the dictionary form of the very setting that was stored.
  EXPECT_EQ(outcome->data, setting.dictionary());
  EXPECT_EQ(goalRows(), 0) << "no goal went into the history";
  // The profile falls back by language and region for a unit of -1.
  EXPECT_EQ(KVUserInfo::defaultUserInfo()->getUserWeightUnit(), KVWeightUnit::kilogram);
}

// Text that is not JSON counts as a missing entry and doesn't hinder the goal entry beside it. The
// step goal of 0 is kept in the settings row but held back from the history.
TEST_F(KVUserSettingNetworkTaskTest, AGoalEntryWritesTodaysGoalsAndAnUnparsableUnitEntryReadsAsNoSetting) {
  settings->setEntry(login.appToken.userId, kGoal, R"({"step":"0","consumption":"1800","showType":"1"})");
  settings->setEntry(login.appToken.userId, kUnit, "not json");
  auto outcome = read();
  ASSERT_TRUE(outcome->success);
  KVUserSetting setting = KVUserSetting::shareInstance();
  EXPECT_EQ(setting.unit()->weight(), -1);
  EXPECT_EQ(setting.goal()->step(), 0);
  EXPECT_EQ(setting.goal()->consumption(), 1800);

  // The headline and the calorie goal are two updates on the same day, so they share one row.
  EXPECT_EQ(goalRows(), 1);
  EXPECT_EQ(KVUserGoalHandler::defaultGoalOnDate(today()), 1);
  EXPECT_EQ(KVUserGoalHandler::consumptionGoalOnDate(today()), 1800);
  EXPECT_EQ(KVUserGoalHandler::stepGoalOnDate(today()), 8000) << "the step goal of 0 was not written";
}

TEST_F(KVUserSettingNetworkTaskTest, StoredUnitsReachTheProfileAndAReadReplacesTheRowWithoutOrphans) {
  // The codes arrive as text: distance 1 is mile, weight 2 is jin and height 1 is inch.
  settings->setEntry(login.appToken.userId, kUnit, R"({"distance":"1","weight":"2","height":"1"})");
  settings->setEntry(login.appToken.userId, kGoal, R"({"step":"12000","consumption":"2000","showType":"0"})");
  ASSERT_TRUE(read()->success);
  auto profile = KVUserInfo::defaultUserInfo();
  EXPECT_EQ(profile->getUserDistanceUnit(), KVDistanceUnit::mile);
  EXPECT_EQ(profile->getUserWeightUnit(), KVWeightUnit::jin);
  EXPECT_EQ(profile->getUserHeightUnit(), KVHeightUnit::inch);
  EXPECT_EQ(KVUserGoalHandler::stepGoalOnDate(today()), 12000);
  EXPECT_EQ(KVUserGoalHandler::defaultGoalOnDate(today()), 0);

  settings->setEntry(login.appToken.userId, kUnit, R"({"distance":"0","weight":"0","height":"0"})");
  ASSERT_TRUE(read()->success);
  EXPECT_EQ(profile->getUserWeightUnit(), KVWeightUnit::kilogram);
  // Unit and goal have tables of their own. After two reads each table must hold one row;
  // replacing the parent alone would leave the first read's unit and goal rows behind.
  EXPECT_EQ(foundation::ModelStore<KVUserSettingUnit>::rowCountWithWhere().valueOr(-1), 1);
  EXPECT_EQ(foundation::ModelStore<KVUserSettingGoal>::rowCountWithWhere().valueOr(-1), 1);
  EXPECT_EQ(foundation::ModelStore<KVUserSetting>::rowCountWithWhere().valueOr(-1), 1);
}

// This entry is valid JSON, but "km" is no number, so mapping fails for the setting as a whole.
// The completion still reports success because the request itself went through; null data is the
// sign that nothing was stored.
TEST_F(KVUserSettingNetworkTaskTest, AnEntryThatCannotBeMappedIsLoggedAndStoredNowhere) {
  settings->setEntry(login.appToken.userId, kUnit, R"({"distance":"km"})");
  auto outcome = read();
  ASSERT_EQ(outcome->calls, 1);
  EXPECT_TRUE(outcome->success);
  EXPECT_TRUE(outcome->data.is_null());
  EXPECT_FALSE(KVUserSetting::shareInstance().unit());
  EXPECT_EQ(foundation::ModelStore<KVUserSetting>::rowCountWithWhere().valueOr(-1), 0);
}

TEST_F(KVUserSettingNetworkTaskTest, AFailedReadChangesNothing) {
  // The envelope's code 5 and its message reach the completion unchanged, and neither the settings
  // nor the history get a row.
  cloud.setHandler("GET", "/v1/UserSettings",
                   [](const devcloud::Request&) { return devcloud::envelopeReply(5, "busy", nullptr); });
  auto outcome = read();
  EXPECT_FALSE(outcome->success);
  EXPECT_EQ(outcome->message, "busy");
  EXPECT_EQ(outcome->code, 5);
  EXPECT_EQ(foundation::ModelStore<KVUserSetting>::rowCountWithWhere().valueOr(-1), 0);
  EXPECT_EQ(goalRows(), 0);
}

// Distance and height take 0 or 1, weight takes 0 to 2. The list is built in the order distance,
// weight, height and ends at the first code outside its range.
TEST_F(KVUserSettingNetworkTaskTest, UnitWritesListTheirMembersInOrderUpToTheFirstInvalidCode) {
  EXPECT_EQ(KVUserSettingNetworkTask::unitSettingsListText(0, 2, 1),
            R"({"korva.zentrix.tarlin.user.unit":{"distance":"0","weight":"2","height":"1"}})");
  // Weight 3 ends the list, so height is dropped too, although 0 is a valid code for it.
  EXPECT_EQ(KVUserSettingNetworkTask::unitSettingsListText(1, 3, 0),
            R"({"korva.zentrix.tarlin.user.unit":{"distance":"1"}})");
  EXPECT_EQ(KVUserSettingNetworkTask::unitSettingsListText(1, 1, 2),
            R"({"korva.zentrix.tarlin.user.unit":{"distance":"1","weight":"1"}})");
  // With the first code invalid the entry is still named but has no members.
  EXPECT_EQ(KVUserSettingNetworkTask::unitSettingsListText(-1, 0, 0), R"({"korva.zentrix.tarlin.user.unit":{}})");
  EXPECT_EQ(KVUserSettingNetworkTask::goalSettingsListText(10000, 2100, 1),
            R"({"korva.zentrix.tarlin.user.goal":{"step":"10000","consumption":"2100","showType":"1"}})");

  auto outcome = std::make_shared<Outcome>();
  // The shortened list is posted all the same, and the cloud then holds an entry with the distance
  // alone.
  KVUserSettingNetworkTask::sessionDataTaskWithDistanceWeightHeightCompeletion(1, 3, 0, record(outcome));
  platform::runUntilIdle();
  ASSERT_EQ(outcome->calls, 1);
  EXPECT_TRUE(outcome->success);
  auto request = cloud.lastRequest("/v1/UserSettings");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "POST");
  EXPECT_EQ(request->param("settingslist"), R"({"korva.zentrix.tarlin.user.unit":{"distance":"1"}})");
  EXPECT_EQ(settings->entries(login.appToken.userId).at(kUnit), R"({"distance":"1"})");
}

TEST_F(KVUserSettingNetworkTaskTest, AGoalUploadWritesTheHistoryAndTheSettingsRow) {
  settings->setEntry(login.appToken.userId, kGoal, R"({"step":"9000","consumption":"1900","showType":"0"})");
  // Puts a settings row with a goal in place first; the upload fills in the goal of an existing
  // row but doesn't create one.
  ASSERT_TRUE(read()->success);
  auto profile = KVUserInfo::defaultUserInfo();
  profile->setStepGoal(10000);
  profile->setConsumptionGoal(2100);
  profile->setDefaultGoalType(1);
  // Takes its three values from the profile. The history gets all of them, the settings row just
  // the step and calorie goals.
  KVUserSettingNetworkTask::uploadGoalToServer();
  platform::runUntilIdle();
  EXPECT_EQ(cloud.lastRequest("/v1/UserSettings")->param("settingslist"),
            R"({"korva.zentrix.tarlin.user.goal":{"step":"10000","consumption":"2100","showType":"1"}})");
  EXPECT_EQ(KVUserGoalHandler::stepGoalOnDate(today()), 10000);
  EXPECT_EQ(KVUserGoalHandler::consumptionGoalOnDate(today()), 2100);
  EXPECT_EQ(KVUserGoalHandler::defaultGoalOnDate(today()), 1);
  KVUserSetting setting = KVUserSetting::shareInstance();
  ASSERT_TRUE(setting.goal());
  EXPECT_EQ(setting.goal()->step(), 10000);
  EXPECT_EQ(setting.goal()->consumption(), 2100);
  EXPECT_EQ(setting.goal()->showType(), 0) << "the headline of the row stays";

  // Any headline type but 1 is sent as 0; a refused upload changes nothing.
  profile->setDefaultGoalType(2);
  // This 4000 shows up in the posted text but not in the history or the settings row, which both
  // keep 10000 because the reply has code 3.
  profile->setStepGoal(4000);
  cloud.setHandler("POST", "/v1/UserSettings",
                   [](const devcloud::Request&) { return devcloud::envelopeReply(3, "no", nullptr); });
  KVUserSettingNetworkTask::uploadGoalToServer();
  platform::runUntilIdle();
  EXPECT_EQ(cloud.lastRequest("/v1/UserSettings")->param("settingslist"),
            R"({"korva.zentrix.tarlin.user.goal":{"step":"4000","consumption":"2100","showType":"0"}})");
  EXPECT_EQ(KVUserGoalHandler::stepGoalOnDate(today()), 10000);
  EXPECT_EQ(KVUserSetting::shareInstance().goal()->step(), 10000);
}

// No read came before, so there is no stored goal to update: the row is saved with the user id and
// an empty goal(). The history is written regardless of that.
TEST_F(KVUserSettingNetworkTaskTest, AGoalUploadWithoutAStoredGoalSavesTheRowWithoutOne) {
  KVUserInfo::defaultUserInfo()->setStepGoal(7000);
  KVUserSettingNetworkTask::uploadGoalToServer();
  platform::runUntilIdle();
  KVUserSetting setting = KVUserSetting::shareInstance();
  EXPECT_EQ(setting.userID(), login.appToken.userId);
  EXPECT_FALSE(setting.goal());
  EXPECT_EQ(KVUserGoalHandler::stepGoalOnDate(today()), 7000);
  EXPECT_EQ(KVUserGoalHandler::consumptionGoalOnDate(today()), 1650) << "a calorie goal of 0 reads as the default";
}

TEST_F(KVUserSettingNetworkTaskTest, WhatIsWrittenIsReadBack) {
  auto written = std::make_shared<Outcome>();
  KVUserSettingNetworkTask::sessionDataTaskWithStepGoalConsumptionGoalShowTypeCompeletion(11000, 2300, 1,
                                                                                          record(written));
  // Sends the unit entry through the general list call. Both writes are under way before the queue
  // is drained, and they count into the same outcome.
  KVUserSettingNetworkTask::sessionDataTaskWithSettingsListCompeletion(
      {{kUnit, {{"distance", "1"}, {"weight", "1"}, {"height", "0"}}}}, record(written));
  platform::runUntilIdle();
  EXPECT_EQ(written->calls, 2);
  ASSERT_TRUE(read()->success);
  KVUserSetting setting = KVUserSetting::shareInstance();
  EXPECT_EQ(setting.goal()->step(), 11000);
  EXPECT_EQ(setting.goal()->consumption(), 2300);
  EXPECT_EQ(setting.goal()->showType(), 1);
  EXPECT_EQ(setting.unit()->distance(), 1);
  EXPECT_EQ(setting.unit()->weight(), 1);
  EXPECT_EQ(setting.unit()->height(), 0);
}

// Members may be numbers or numeric text. The text "[1,2]" parses but is no object, so the goal
// reads as no setting, -1. Null data is accepted as well, while "1.5" can't become a whole number
// and fails the mapping.
TEST_F(KVUserSettingNetworkTaskTest, ReadDataIsMappedLeniently) {
  // An entry sent as an object rather than its text is taken as it is.
  auto setting = KVUserSettingNetworkTask::settingFromReadData(
      {{kUnit, {{"distance", "1"}, {"weight", 2}, {"height", "0"}}}, {kGoal, "[1,2]"}}, "u1");
  ASSERT_TRUE(setting.ok());
  EXPECT_EQ(setting.value().unit()->weight(), 2);
  EXPECT_EQ(setting.value().goal()->step(), -1);
  EXPECT_EQ(setting.value().userID(), "u1");
  EXPECT_TRUE(KVUserSettingNetworkTask::settingFromReadData(nullptr, "u1").ok());
  EXPECT_FALSE(KVUserSettingNetworkTask::settingFromReadData({{kGoal, R"({"step":"1.5"})"}}, "u1").ok());
  EXPECT_EQ(KVUserSettingNetworkTask::stringWithInteger(-42), "-42");
}

}  // namespace

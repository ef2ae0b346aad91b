/*
 * Gives weight tests a signed-in world and the data to fill it: members, daily weighings and
 * advice rows, written through the app's own handlers. Advice is tied to a weighing by its id and
 * version, so storeWeighings and storeAdvice must be given the same id. Other helpers read the
 * recorded analytics events and find, answer or close alerts across all windows. The unit reader
 * is process-wide state, which the destructor puts back.
 */
#include "WeightWorld.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "cloud/user/KVUserSetting.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/analytics/UsageAnalytics.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"
#include "scale/ScaleEnvironment.h"
#include "scalecontrol/KVBodyfatHandler.h"
#include "scalecontrol/KVBodyfatSuggestionTable.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "scalecontrol/KVFamilyMemberManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "social/ZRStat.h"
#include "ui/dialogs/KVAlertView.h"

namespace weighttest {

namespace {
constexpr double kDay = 86400;
}

WeightWorld::WeightWorld()
    : world(tarlin::test::ScreenWorld::Options{platform::ui::DeviceProfile::phone4Point7Inch(), true, true}) {
  ZRStat::startWithAppKeyReportPolicyChannelInterval("", 0, "AppStore", 1);
}

// Differs from the default constructor in the last option alone, which leaves out the prepared
// data.
WeightWorld::WeightWorld(SignedInOnly)
    : world(tarlin::test::ScreenWorld::Options{platform::ui::DeviceProfile::phone4Point7Inch(), true, true, false}) {
  ZRStat::startWithAppKeyReportPolicyChannelInterval("", 0, "AppStore", 1);
}

// Runs for every test, whether or not it called useUnit, so a reader installed there can't answer
// for a later test.
WeightWorld::~WeightWorld() { KVUserSetting::registerUnitSettingsReader(); }

devcloud::DevCloud& WeightWorld::cloud() const { return world.data().development().cloud(); }

void WeightWorld::storeMember(const std::string& memberId, const std::string& nickname, int64_t gender,
                              double weightGoal, const std::string& birthday, std::optional<double> createTime) {
  const double now = createTime.value_or(platform::Clock::current().now().secondsSince1970);
  ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberWithMember({{"memberId", memberId},
                                                                   {"nickname", nickname},
                                                                   {"photoUrl", ""},
                                                                   {"birthday", birthday},
                                                                   {"careerType", 0},
                                                                   {"gender", gender},
                                                                   {"height", 175},
                                                                   {"weightGoal", weightGoal},
                                                                   {"createTime", now},
                                                                   {"lastModifyTime", now}}));
}

std::string WeightWorld::addMemberThroughCloud(const std::string& nickname) {
  // The flag and the id are shared with the callback, so a reply that comes after the loop has
  // given up still writes to live memory.
  auto done = std::make_shared<bool>(false);
  auto id = std::make_shared<std::string>();
  KVFamilyMemberManager::defaultManager()->addFamilyMemberWithMemberInfoDicCompeletion(
      {{"nickname", nickname},
       {"photoUrl", ""},
       {"birthday", "1990-05"},
       {"careerType", 0},
       {"gender", 1},
       {"height", 175},
       {"weightGoal", 65}},
      [done, id](const base::json& reply, const std::optional<base::Error>& error) {
        *done = true;
        if (!error && reply.contains("memberId") && reply["memberId"].is_string()) *id = reply["memberId"];
      });
  // Steps the world until the callback has run, for at most 400 steps of 0.05, or 20 seconds of
  // world time. An error or a reply without a string id leaves the id empty, which fails the check
  // below.
  for (int i = 0; i < 400 && !*done; ++i) world.advance(0.05);
  EXPECT_FALSE(id->empty()) << "the cloud added no member";
  return *id;
}

std::string WeightWorld::weightRecordsPath(const std::string& memberId) {
  return "/users/" + KVUserInfo::defaultUserInfo()->getUserId() + "/members/" + memberId + "/weightRecords";
}

double WeightWorld::newestTime() { return platform::Clock::current().now().secondsSince1970 - 2 * kDay; }

std::vector<base::Date> WeightWorld::storeWeighings(const std::string& memberId, const std::vector<Weighing>& weighings,
                                                    double newest, const std::string& adviceId) {
  std::vector<base::Date> times;
  const size_t n = weighings.size();
  for (size_t i = 0; i < n; ++i) {
    const Weighing& w = weighings[i];
    // Counts back from the last entry, so the input order is oldest first. With three weighings
    // and newest at 1000000.7, the times are 827200, 913600 and 1000000. The floor keeps them on
    // whole seconds, and the returned dates are the very values stored.
    const double time = std::floor(newest) - static_cast<double>(n - 1 - i) * kDay;
    base::json record = {{"summary", base::json{{"weight", w.kg},
                                                {"bodyfatPercentage", w.fat},
                                                {"bmiValue", w.bmi},
                                                {"musclePercentage", w.muscle},
                                                {"boneValue", w.bone},
                                                {"waterPercentage", w.water},
                                                {"visceralValue", w.visceral}}
                                         .dump()},
                         {"generatedTime", time},
                         {"memberId", memberId}};
    // The advice id goes on the newest weighing alone, and on none when it is empty.
    if (!adviceId.empty() && i + 1 == n) {
      record["suggestionId"] = adviceId;
      record["suggestionV"] = "1";
    }
    // A check that doesn't return is needed here, since gtest's ASSERT macros work only in
    // functions returning void.
    EXPECT_TRUE(KVBodyfatHandler::insertBodyfatWithServerData(record));
    times.push_back(base::Date{time});
  }
  return times;
}

void WeightWorld::storeAdvice(const std::string& adviceId, const std::string& title, const std::string& content) {
  KVBodyfatSuggestion advice;
  advice.metric = "bodyfat";
  advice.value = "1";
  advice.suggestionId = adviceId;
  // Matches the suggestionV that storeWeighings writes, so the record and the advice name the same
  // version.
  advice.suggestionV = "1";
  advice.title = title;
  advice.content = content;
  advice.languageType = scale::environment().appLanguage();
  ASSERT_TRUE(KVBodyfatSuggestionTable::replaceRows({advice}));
  // Called after the row is written, so that what it reads from the table includes the new advice.
  KVDayDetailSuggestPercentDispose::getBodyfatSuggestionDataFromSql();
}

void WeightWorld::useUnit(KVWeightUnit unit) {
  // The reader builds its codes afresh on each call and sets the weight unit alone; the other
  // codes keep their defaults.
  KVUserInfo::setUnitSettingsReader([unit]() -> std::optional<KVUserUnitCodes> {
    KVUserUnitCodes codes;
    codes.weight = unit;
    return codes;
  });
}

std::vector<std::string> WeightWorld::events() {
  std::vector<std::string> names;
  for (const auto& record : platform::analytics::UsageAnalytics::shared()->events()) names.push_back(record.name);
  return names;
}

std::shared_ptr<KVAlertView> WeightWorld::shownAlert() {
  std::shared_ptr<KVAlertView> found;
  for (const auto& window : platform::ui::Window::windows()) {
    for (const auto& view : tarlin::test::UiQuery(window).kindOf("KVAlertView").all()) {
      auto alert = std::static_pointer_cast<KVAlertView>(view);
      // Later matches overwrite earlier ones, so the last visible alert in window order wins.
      // Alerts that are still in the tree but no longer visible are passed over.
      if (alert->isVisible()) found = alert;
    }
  }
  return found;
}

bool WeightWorld::answerShownAlert(long index) {
  auto alert = shownAlert();
  if (!alert) return false;
  // Index 0 taps the cancel button and any other value the first other button. The result is taken
  // before the world advances, while the alert is still up.
  const bool tapped =
      tarlin::test::UiDriver(alert->viewWindow()).tap(index == 0 ? alert->buttonCancel : alert->buttonFirstOther);
  world.advance(1);
  return tapped;
}

void WeightWorld::closeAlerts() {
  // Each pass dismisses the alert found last and looks again, as another may lie behind it or
  // appear as the world advances. The limit of 10 ends the loop if alerts keep coming.
  for (int i = 0; i < 10; ++i) {
    auto alert = shownAlert();
    if (!alert) return;
    alert->dismissWithClickedButtonIndexAnimated(alert->cancelButtonIndex(), false);
    world.advance(1);
  }
}

}  // namespace weighttest

/*
 * Covers the user profile: its defaults, unit conversion, checked updates, the record of changes
 * kept for the profile server, the archive file and clearing. The tests share state through the
 * profile object, the settings reader, the preferences, the default locale and the virtual clock,
 * so each sets up what it relies on before it reads an answer. Update methods check their value
 * and note accepted changes in the record; saveToFile() needs a user id, and a reload from the
 * archive leaves the record empty.
 */
#include "foundation/KVUserInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "FoundationHome.h"
#include "base/Calendar.h"
#include "base/Localization.h"
#include "foundation/KVAPPLanguage.h"
#include "platform/Preferences.h"

namespace {

using tarlin::test::virtualClock;
using Record = std::map<std::string, std::string>;

// The settings row's codes as stored, -1 included.
KVUserUnitCodes codes(int64_t distance, int64_t weight, int64_t height) {
  // The arguments run distance, weight, height, so codes(0, 0, 1) changes the height unit alone.
  // The casts check nothing, which lets tests pass codes such as -1 and 7.
  return {KVDistanceUnit(distance), KVWeightUnit(weight), KVHeightUnit(height)};
}
template <typename Unit>
int64_t code(Unit unit) {
  return static_cast<int64_t>(unit);
}

class KVUserInfoTest : public tarlin::test::FoundationHome {
 protected:
  // The default locale is global, and interface() changes it; without this step it would carry
  // over into later tests.
  void TearDown() override {
    base::Calendar::setDefaultLocale(tarlin::test::kLocale);
    FoundationHome::TearDown();
  }
  std::shared_ptr<KVUserInfo> profile() { return KVUserInfo::defaultUserInfo(); }
  void units(std::optional<KVUserUnitCodes> codes) {
    // The reader holds its own copy of the codes and so stays usable after this method returns. An
    // empty optional plays the part of a missing settings row.
    KVUserInfo::setUnitSettingsReader([codes] { return codes; });
  }
  // Language and region come from different places, the preferences and the calendar's locale, so
  // a case can pair zh-Hans with ko_KR.
  void interface(const std::string& localization, const std::string& locale) {
    platform::Preferences::standard().setObjectForKey(base::json::array({localization}), "AppleLanguages");
    base::Calendar::setDefaultLocale(locale);
  }
  std::string archivePath(const std::string& userId) const {
    return documents() + "/" + userId + "/UserConfig/UserInfoConfigStore";
  }
};

TEST_F(KVUserInfoTest, AFreshProfileAnswersTheDefaults) {
  auto p = profile();
  EXPECT_EQ(p->getUserAge(), "24");
  EXPECT_EQ(p->getUserHeight(), 170);
  EXPECT_EQ(p->getUserWeight(), 60);
  EXPECT_FALSE(p->hasSettingProfile());
  EXPECT_EQ(p->getUserCareer(), -1);
  EXPECT_EQ(p->getUserId(), "");
  EXPECT_EQ(p->getUserIDDirPath(), "");
  EXPECT_EQ(p->getUserIDDirName(), "");
}

TEST_F(KVUserInfoTest, GenderOneWithoutHeightReads160CentimetresOr63Inches) {
  auto p = profile();
  p->updateUserGender(1);
  EXPECT_EQ(p->getUserHeight(), 160);
  // Height code 1 reads in inches. The default is the whole number 63, where 160 * 0.3937008 would
  // give 62.99; a height the user has set is converted without rounding, so 180 reads as about
  // 70.87.
  units(codes(0, 0, 1));
  EXPECT_EQ(p->getUserHeightWithCurrentUnit(), 63);
  p->updateUserGender(0);
  EXPECT_EQ(p->getUserHeightWithCurrentUnit(), 67);
  p->updateUserHeight(180);
  EXPECT_DOUBLE_EQ(p->getUserHeightWithCurrentUnit(), 180 * 0.3937008);
}

TEST_F(KVUserInfoTest, WeightInEachUnitWithWholeNumberDefaults) {
  auto p = profile();
  // Each row holds a weight code, the answer with no weight set, and the answer for 70. Defaults
  // are whole numbers: 60 reads as 132 under code 1, not 132.28. Code 2 doubles the value, and
  // code 7 reads like code 0.
  const std::vector<std::tuple<int64_t, double, double>> cases = {
      {0, 60, 70}, {1, 132, 70 * 2.2046226}, {2, 120, 140}, {7, 60, 70}};
  for (const auto& [unit, fresh, seventy] : cases) {
    SCOPED_TRACE(unit);
    // The same profile serves all rows, so the 70 from the previous row has to be cleared or the
    // default would not be reached.
    p->setWeight(0);
    units(codes(0, unit, 0));
    EXPECT_DOUBLE_EQ(p->getUserWeightWithCurrentUnit(), fresh);
    p->updateUserWeight(70);
    EXPECT_DOUBLE_EQ(p->getUserWeightWithCurrentUnit(), seventy);
  }
  units(codes(1, 0, 0));
  EXPECT_DOUBLE_EQ(p->getDistanceWithCurrentUnitByDistance(10), 6.213712);
  units(codes(0, 0, 0));
  EXPECT_DOUBLE_EQ(p->getDistanceWithCurrentUnitByDistance(10), 10);
}

TEST_F(KVUserInfoTest, AgeCountsCalendarYearsOnly) {
  // The age is the difference of the years, whatever the month: born in 1990-12 and read in
  // January 2026 gives 2026 - 1990 = 36. A birth year still to come gives 0 and not -5, and an
  // unreadable birthday gives the default 24.
  const std::vector<std::tuple<std::string, base::DateComponents, std::string>> cases = {
      {"2031-05", {2026, 3, 2, 8}, "0"},
      {"1990-12", {2026, 1, 15, 8}, "36"},
      {"2000-01", {2026, 3, 2, 8}, "26"},
      {"not a date", {2026, 3, 2, 8}, "24"},
  };
  auto p = profile();
  for (const auto& [birthday, now, age] : cases) {
    SCOPED_TRACE(birthday);
    virtualClock().setNow(base::Calendar::dateFromComponents(now).value());
    p->setBrithday(birthday);
    EXPECT_EQ(p->getUserAge(), age);
  }
}

TEST_F(KVUserInfoTest, InvalidUpdatesChangeAndRecordNothing) {
  auto p = profile();
  // The limits differ by field: 2 is refused as a gender but accepted as a career. Career -1 is
  // refused as an update although it is what an unset career reads.
  p->updateUserGender(2);
  p->updateUserCareer(3);
  p->updateUserCareer(-1);
  p->updateUserHeight(0);
  p->updateUserWeight(-3);
  p->updateUserNickName("");
  p->updateUserBrithday("");
  p->updateUserId("");
  p->updateUserCreateTime(0);
  p->updateUserLastLoginTime(-1);
  EXPECT_TRUE(p->getSysServiceUsersDict().empty());
  EXPECT_EQ(p->getUserGender(), 0);
  EXPECT_EQ(p->getUserCareer(), -1);
  EXPECT_EQ(p->height(), 0);
  EXPECT_EQ(p->getUserCreateTime(), 0);
}

TEST_F(KVUserInfoTest, UpdatesRecordWhatTheProfileServerStores) {
  auto p = profile();
  p->updateUserHeight(172);
  p->updateUserHeight(172);  // unchanged: the record stays as it was
  p->updateUserNickName("Ann");
  p->updateUserCareer(2);
  p->updateUserGender(1);
  p->updateUserBrithday("1990-05");
  p->updateUserIcon("/tmp/a.png");  // the marker carries the previous (empty) path
  // The path being replaced is now /tmp/a.png, so that is the icon entry the record ends up with.
  p->updateUserIcon("/tmp/b.png");
  p->updateUserWeight(55.5);
  p->updateUserDailyStepRank(0);  // equal to the stored 0
  p->updateUserWeekStepRank(12);
  p->setStepGoal(10000);
  p->setConsumptionGoal(0);  // equal: a no-op
  p->setDefaultGoalType(1);
  p->updateUserCity("Hangzhou");
  p->updateUserCreateTime(1700000000);
  // The record holds texts: height and weight carry six decimals, so 172 becomes "172.000000". The
  // city and the creation time were accepted above but leave no entry.
  EXPECT_EQ(p->getSysServiceUsersDict(), (Record{{"height", "172.000000"},
                                                 {"nick_name", "Ann"},
                                                 {"career", "2"},
                                                 {"gender", "1"},
                                                 {"birthday", "1990-05"},
                                                 {"icon", "/tmp/a.png"},
                                                 {"weight", "55.500000"},
                                                 {"weekStepRank", "12"},
                                                 {"stepGoal", "10000"},
                                                 {"DefaultGoalType", "1"}}));
  // Only the record is emptied. The profile still holds "Ann", so the next call sets an equal
  // nickname, and unlike an equal height it is recorded.
  p->removeSysServiceUsersDict();
  p->updateUserNickName("Ann");
  EXPECT_EQ(p->getSysServiceUsersDict(), (Record{{"nick_name", "Ann"}})) << "an unchanged nickname is still recorded";
  EXPECT_TRUE(p->hasSettingProfile());
}

TEST_F(KVUserInfoTest, ArchiveKeepsTheStoredKeySpellingsAndLoadsWithoutRecording) {
  // Signing in comes first because the archive lies in a folder named after the user id, and
  // without an id nothing is saved.
  signIn("1001");
  auto p = profile();
  p->updateUserNickName("Ann");
  p->updateUserBrithday("1990-05");
  p->updateUserHeight(170.18);
  p->updateUserWeight(61.3);
  p->updateUserCareer(1);
  p->setDefaultGoalType(1);
  p->setStepGoal(12000);
  p->updateUserDailyStepRank(5);
  p->updateDefaultDailyCaloriesGoal(2100);
  ASSERT_TRUE(p->saveToFile());

  // These are the spellings on disk, "defailtGoal" included. Changing one would make archives
  // already saved lose that value on loading.
  base::json root = base::json::parse(readFile(archivePath("1001")))["root"];
  EXPECT_EQ(root["MC_birthday"], "1990-05");
  EXPECT_EQ(root["defailtGoal"], 1);
  EXPECT_EQ(root["nick_name"], "Ann");
  EXPECT_EQ(root["MC_career"], 1);
  EXPECT_EQ(root["userid"], "1001");
  EXPECT_FALSE(root.contains("dailyStepRank")) << "ranks are not archived";

  // Dropping the shared object makes the next profile() read the archive; otherwise the checks
  // would see the values still in memory.
  KVUserInfo::resetForTesting();
  auto loaded = profile();
  EXPECT_TRUE(loaded->getSysServiceUsersDict().empty());
  EXPECT_EQ(loaded->getUserNickName(), "Ann");
  // 170.18 has no exact binary form, and its nearest float differs from its nearest double, so a
  // comparison with plain 170.18 would fail.
  EXPECT_EQ(loaded->getUserHeight(), static_cast<double>(170.18f)) << "read back through single precision";
  EXPECT_EQ(loaded->getUserCareer(), 1);
  EXPECT_EQ(loaded->defaultGoalType(), 1);
  EXPECT_EQ(loaded->stepGoal(), 12000u);
  EXPECT_EQ(loaded->getDefaultDailyCaloriesGoal(), 2100);
  EXPECT_EQ(loaded->getUserDailyStepRank(), 0);
  EXPECT_EQ(loaded->getUserIDDirPath(), documents() + "/1001/");
  EXPECT_EQ(loaded->getUserIDDirName(), "1001/");
}

TEST_F(KVUserInfoTest, ASaveBeforeSignInWritesNothing) {
  auto p = profile();
  p->updateUserNickName("Ann");
  EXPECT_FALSE(p->saveToFile());
  EXPECT_TRUE(std::filesystem::is_empty(documents()));
}

TEST_F(KVUserInfoTest, ClearKeepsGoalsRanksAndTheRecord) {
  auto p = profile();
  p->updateUserId("1001");
  p->updateUserNickName("Ann");
  p->updateUserCareer(2);
  p->updateUserHeight(180);
  p->setStepGoal(9000);
  p->setConsumptionGoal(400);
  p->setDefaultGoalType(1);
  p->updateDefaultDailyCaloriesGoal(1800);
  p->updateUserWeekStepRank(3);
  p->clear();
  // Cleared fields return to what a fresh profile answers, so the career goes back to -1 and not
  // to 0.
  EXPECT_EQ(p->getUserId(), "");
  EXPECT_EQ(p->getUserNickName(), "");
  EXPECT_EQ(p->getUserCareer(), -1);
  EXPECT_EQ(p->height(), 0);
  EXPECT_EQ(p->stepGoal(), 9000u);
  EXPECT_EQ(p->consumptionGoal(), 400u);
  EXPECT_EQ(p->defaultGoalType(), 1);
  EXPECT_EQ(p->getDefaultDailyCaloriesGoal(), 1800);
  EXPECT_EQ(p->getUserWeekStepRank(), 3);
  // The record outlives clear() even though the user id is gone. A caller that wants it empty has
  // to call removeSysServiceUsersDict() as well.
  EXPECT_FALSE(p->getSysServiceUsersDict().empty());
}

TEST_F(KVUserInfoTest, NegativeUnitCodesFallBackByLanguageAndRegion) {
  struct Case {
    const char* localization;
    const char* locale;
    // The expected values run weight, height, distance, while codes() takes distance first.
    int64_t weight, height, distance;
  };
  // Language and region both count: with ko_KR the weight falls back to 2 under zh-Hans and to 1
  // under en, while en with en_US gives 0 throughout.
  const std::vector<Case> cases = {
      {"zh-Hans", "ko_KR", 2, 0, 0},
      {"en", "ko_KR", 1, 1, 1},
      {"en", "en_US", 0, 0, 0},
      {"ko", "zh_CN", 0, 0, 0},
  };
  auto p = profile();
  units(codes(-1, -1, -1));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.localization) + " " + c.locale);
    interface(c.localization, c.locale);
    EXPECT_EQ(code(p->getUserWeightUnit()), c.weight);
    EXPECT_EQ(code(p->getUserHeightUnit()), c.height);
    EXPECT_EQ(code(p->getUserDistanceUnit()), c.distance);
    // The fallback is worked out when a unit is asked for and does not overwrite the -1. That lets
    // the answers change with the language although the settings were registered once.
    EXPECT_EQ(code(p->userWeightUnit()), -1) << "the cache keeps the code read";
  }
}

TEST_F(KVUserInfoTest, WithoutASettingsRowEveryUnitIsZero) {
  auto p = profile();
  // With codes of -1 this pair of language and region gives weight unit 2. A missing row must give
  // 0, so it is not treated like a negative code.
  interface("zh-Hans", "ko_KR");
  // The first pass runs with no reader registered by this test, the second with a reader that
  // finds no row.
  for (bool registered : {false, true}) {
    if (registered) units(std::nullopt);
    EXPECT_EQ(code(p->getUserWeightUnit()), 0);
    EXPECT_EQ(code(p->getUserHeightUnit()), 0);
    EXPECT_EQ(code(p->getUserDistanceUnit()), 0);
  }
}

}  // namespace

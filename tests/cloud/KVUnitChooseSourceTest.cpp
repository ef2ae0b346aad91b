/*
 * Checks the rows of the unit settings: their titles, how stored values turn into selected rows,
 * and how selected rows are sent to the service and then saved. Row and stored value are different
 * numbers for weight, where 0 is kilograms, 1 pounds and 2 jin, and the Korean interface has no
 * jin row. Settings are stored per user, so the fixture signs in before a test writes units.
 */
#include "cloud/user/KVUnitChooseSource.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/MakersCloudFixture.h"
#include "cloud/user/KVUserSetting.h"
#include "cloud/user/KVUserSettingNetworkTask.h"
#include "devcloud/Envelope.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"

namespace {

using tarlin::test::MakersCloudTest;

class KVUnitChooseSourceTest : public MakersCloudTest {
 protected:
  void SetUp() override {
    MakersCloudTest::SetUp();
    login = signIn();
    KVUserSetting::registerUnitSettingsReader();
  }
  // The language is read from this preference at each call, so a test can switch in the middle.
  static void korean() {
    platform::Preferences::standard().setObjectForKey(base::json::array({"ko"}), "AppleLanguages");
  }
  // Stores values, not rows. An ASSERT in a helper leaves only the helper, so the calling test
  // goes on after a failed save.
  static void storeUnits(int64_t distance, int64_t weight, int64_t height) {
    KVUserSetting setting;
    KVUserSettingUnit unit;
    unit.setDistance(distance);
    unit.setWeight(weight);
    unit.setHeight(height);
    setting.setUnit(unit);
    setting.setUserID(KVUserInfo::defaultUserInfo()->getUserId());
    ASSERT_TRUE(setting.saveToDB().ok());
  }
  bool update(const std::vector<KVUnitIndexPath>& paths) {
    // Optional, so that a completion that was not called can be told from one that reported false.
    std::optional<bool> result;
    KVUnitChooseSource::updateUnitSettingsCompleted(paths, [&](bool ok) { result = ok; });
    platform::runUntilIdle();
    EXPECT_TRUE(result);
    return result.value_or(false);
  }

  devcloud::IdLogin login;
};

TEST_F(KVUnitChooseSourceTest, SectionsAndRowsFollowTheInterfaceLanguage) {
  EXPECT_EQ(KVUnitChooseSource::getNumbersOfSection(), 3);
  EXPECT_EQ(KVUnitChooseSource::getUnitSectionTitle().size(), 3u);
  EXPECT_EQ(KVUnitChooseSource::getCellCountInSection(0), 2);
  EXPECT_EQ(KVUnitChooseSource::getCellCountInSection(1), 3);
  EXPECT_EQ(KVUnitChooseSource::getCellCountInSection(2), 2);
  // A section that does not exist gets the count 2 and no error.
  EXPECT_EQ(KVUnitChooseSource::getCellCountInSection(7), 2);
  EXPECT_EQ(KVUnitChooseSource::getUnitSectionTitle(), (std::vector<std::string>{"Distance", "Weight", "Height"}));
  EXPECT_EQ(KVUnitChooseSource::getCellTitleInSection(0), (std::vector<std::string>{"Kilometres (km)", "Miles (mi)"}));
  EXPECT_EQ(KVUnitChooseSource::getCellTitleInSection(1),
            (std::vector<std::string>{"Jin", "Kilograms (kg)", "Pounds (lb)"}));
  EXPECT_EQ(KVUnitChooseSource::getCellTitleInSection(2),
            (std::vector<std::string>{"Centimetres (cm)", "Inches (in)"}));
  korean();
  EXPECT_EQ(KVUnitChooseSource::getCellCountInSection(1), 2);
  EXPECT_EQ(KVUnitChooseSource::getCellTitleInSection(1), (std::vector<std::string>{"Kilograms (kg)", "Pounds (lb)"}));
}

TEST_F(KVUnitChooseSourceTest, TheProfilesUnitsShowAsRows) {
  storeUnits(1, 2, 0);
  // Distance 1 is row 1 and height 0 is row 0, but weight 2 (jin) is row 0 because jin is listed
  // first.
  EXPECT_EQ(KVUnitChooseSource::getUnitSettingsFormUserInfo(), (std::vector<KVUnitIndexPath>{{0, 1}, {1, 0}, {2, 0}}));
  storeUnits(0, 1, 1);
  EXPECT_EQ(KVUnitChooseSource::getUnitSettingsFormUserInfo(), (std::vector<KVUnitIndexPath>{{0, 0}, {1, 2}, {2, 1}}));
  korean();
  storeUnits(0, 2, 0);
  EXPECT_EQ(KVUnitChooseSource::getUnitSettingsFormUserInfo()[1], (KVUnitIndexPath{1, 0})) << "jin shows as kg";
  storeUnits(0, 1, 0);
  // Pounds move up from row 2 to row 1 once the jin row is gone.
  EXPECT_EQ(KVUnitChooseSource::getUnitSettingsFormUserInfo()[1], (KVUnitIndexPath{1, 1}));
}

TEST_F(KVUnitChooseSourceTest, SelectedRowsAreSentThenStored) {
  storeUnits(0, 2, 0);
  EXPECT_TRUE(update({{1, 2}}));  // pound on an English interface
  // Only the weight row was passed, yet the full set is sent, with distance and height filled from
  // the stored settings and the values written as strings.
  EXPECT_EQ(cloud.lastRequest("/v1/UserSettings")->param("settingslist"),
            R"({"korva.zentrix.tarlin.user.unit":{"distance":"0","weight":"1","height":"0"}})");
  KVUserSetting setting = KVUserSetting::shareInstance();
  EXPECT_EQ(setting.unit()->weight(), 1);
  EXPECT_EQ(setting.unit()->distance(), 0);

  korean();
  EXPECT_TRUE(update({{0, 1}, {1, 0}, {2, 1}}));
  // The instance is fetched again because the local is a copy taken before the second update.
  setting = KVUserSetting::shareInstance();
  EXPECT_EQ(setting.unit()->distance(), 1);
  EXPECT_EQ(setting.unit()->weight(), 0) << "row 0 is kg on a Korean interface";
  EXPECT_EQ(setting.unit()->height(), 1);
}

TEST_F(KVUnitChooseSourceTest, ARefusedUpdateStoresNothing) {
  storeUnits(0, 2, 0);
  cloud.setHandler("POST", "/v1/UserSettings",
                   [](const devcloud::Request&) { return devcloud::envelopeReply(9, "no", nullptr); });
  EXPECT_FALSE(update({{0, 1}}));
  // The stored distance is still 0, so saving waits for the service to accept.
  EXPECT_EQ(KVUserSetting::shareInstance().unit()->distance(), 0);

  // Before any settings row the update inserts one.
  platform::Preferences::standard().removeObjectForKey("AppleLanguages");
  cloud.restoreHandler("POST", "/v1/UserSettings");
  // A user id without a stored row leaves unit() empty, which is the state the insert needs.
  KVUserInfo::defaultUserInfo()->updateUserId("1000000099");
  EXPECT_FALSE(KVUserSetting::shareInstance().unit());
  EXPECT_TRUE(update({{2, 1}}));
  EXPECT_EQ(KVUserSetting::shareInstance().unit()->height(), 1);
}

}  // namespace

/*
 * Covers the screen where the units for distance, weight and height are chosen, one table section
 * for each. Tests tick rows through the driver, then compare the marked rows, the save button and
 * the stored settings. A save is sent to the server before it is stored locally, so replies are
 * swapped or the network cut to check that a failure stores nothing. Stored units must be written
 * before the screen opens, since it takes its first ticks from them.
 */
#include "screens/profile/KVUnitChooseViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloud/user/KVUserSetting.h"
#include "devcloud/Envelope.h"
#include "foundation/KVUserInfo.h"
#include "MeWorld.h"
#include "platform/ui/Button.h"
#include "ui/lists/KVMultipleLineCell.h"

namespace {

using platform::ui::IndexPath;
using Marks = std::vector<IndexPath>;
using tarlin::test::hudText;

class KVUnitChooseViewControllerTest : public tarlin::test::MeCloudTest {
 protected:
  void SetUp() override {
    MeCloudTest::SetUp();
    // Comes after the base set-up. The reader is registered anew for each test, before a screen
    // opens.
    KVUserSetting::registerUnitSettingsReader();
  }
  std::shared_ptr<KVUnitChooseViewController> open() {
    screen = me().show(std::make_shared<KVUnitChooseViewController>());
    return screen;
  }
  // Returns nothing because the fatal assertion needs a void function. A failure ends only this
  // helper, and the calling test carries on.
  void choose(size_t section, size_t row) {
    ASSERT_TRUE(world().driver().selectRow(screen->tableView(), IndexPath{section, row}));
    world().advance(0.3);
  }
  // A row without a loaded cell counts as not ticked, so a false result does not prove that the
  // cell was there.
  bool ticked(size_t section, size_t row) const {
    auto cell =
        std::dynamic_pointer_cast<KVMultipleLineCell>(screen->tableView()->cellForRowAtIndexPath({section, row}));
    return cell && !cell->selectedMarkImgView()->isHidden();
  }
  bool saveShown() const { return !screen->doneBtn()->isHidden(); }
  void save(double wait = 0.5) { me().tap(screen->doneBtn(), wait); }
  static std::optional<KVUserSettingUnit> storedUnits() { return KVUserSetting::shareInstance().unit(); }
  // Starts from a copy of the current settings, so values other than the units are kept, and sets
  // the user before saving.
  void storeUnits(int64_t distance, int64_t weight, int64_t height) const {
    KVUserSetting setting = KVUserSetting::shareInstance();
    KVUserSettingUnit unit;
    unit.setDistance(distance);
    unit.setWeight(weight);
    unit.setHeight(height);
    setting.setUnit(unit);
    setting.setUserID(userId());
    ASSERT_TRUE(setting.saveToDB().ok());
  }
  size_t saves() const { return requestsTo("/v1/UserSettings"); }

  std::shared_ptr<KVUnitChooseViewController> screen;
};

TEST_F(KVUnitChooseViewControllerTest, SaveShowsOnlyWhileTheChoiceDiffersFromTheOpeningOne) {
  open();
  Marks opening = screen->markedAry();
  // The marks come in no promised order. Sorted by section, opening[0] is the distance row and
  // opening[1] the weight row.
  std::sort(opening.begin(), opening.end());
  ASSERT_EQ(opening.size(), 3u);
  EXPECT_FALSE(saveShown());
  EXPECT_EQ(screen->tableView()->numberOfRowsInSection(1), 3u);

  choose(0, opening[0].row);
  EXPECT_FALSE(saveShown()) << "the ticked row stays ticked";
  EXPECT_TRUE(ticked(0, opening[0].row));
  // Picks a row that is surely not the opening one: 1 if that was 0, otherwise 0.
  const size_t other = opening[0].row == 0 ? 1 : 0;
  choose(0, other);
  EXPECT_TRUE(saveShown());
  EXPECT_TRUE(ticked(0, other));
  EXPECT_FALSE(ticked(0, opening[0].row));
  EXPECT_TRUE(ticked(1, opening[1].row)) << "each section keeps its own tick";
  choose(0, opening[0].row);
  EXPECT_FALSE(saveShown()) << "back to the opening choice";
  // Compares the full set of marks, so a tick added or lost in another section would be found too.
  Marks now = screen->markedAry();
  std::sort(now.begin(), now.end());
  EXPECT_EQ(now, opening);
}

TEST_F(KVUnitChooseViewControllerTest, ASaveGoesToTheServerFirstAndIsStoredOnlyOnceItWasTaken) {
  open();
  choose(2, 1);
  // The request does arrive and is answered, but the envelope carries a refusal, so the screen has
  // to look inside the reply.
  cloud.setHandler("POST", "/v1/UserSettings",
                   [](const devcloud::Request&) { return devcloud::envelopeReply(3, "refused", nullptr); });
  save();
  EXPECT_EQ(saves(), 1u);
  EXPECT_EQ(hudText(), "Could not save. Please try again.");
  // The units may be absent altogether, which is checked before the height is read.
  EXPECT_FALSE(storedUnits() && storedUnits()->height() == 1) << "nothing stored";
  EXPECT_TRUE(saveShown());
  EXPECT_EQ(me().navigation()->topViewController(), screen) << "the screen stays";

  cloud.restoreHandler("POST", "/v1/UserSettings");
  world().advance(5);  // the message's overlay takes touches while it shows
  // 0.9 is just short of the second after which the screen closes, so the message and the open
  // screen can both be seen. The further 0.5 below passes that point.
  save(0.9);
  EXPECT_EQ(saves(), 2u);
  ASSERT_TRUE(storedUnits());
  EXPECT_EQ(storedUnits()->height(), 1);
  EXPECT_EQ(hudText(), "Saved");
  EXPECT_EQ(me().navigation()->topViewController(), screen) << "it closes a second after the message";
  world().advance(0.5);
  EXPECT_NE(me().navigation()->topViewController(), screen);
}

TEST_F(KVUnitChooseViewControllerTest, WithoutANetworkNothingIsSentAndTheChoiceStays) {
  open();
  choose(0, screen->markedAry()[0].row == 0 ? 1 : 0);
  // Taken after the change, so the later comparison shows that the failed save did not fall back
  // to the opening choice.
  const Marks chosen = screen->markedAry();
  me().offline();
  save();
  EXPECT_EQ(hudText(), "No network connection");
  EXPECT_EQ(saves(), 0u);
  EXPECT_EQ(screen->markedAry(), chosen);
  EXPECT_TRUE(saveShown());
}

// The Korean list has no row for jin, so the weight section has two rows, kilograms at 0 and
// pounds at 1.
TEST_F(KVUnitChooseViewControllerTest, AKoreanInterfaceOffersKilogramsAndPoundsAndSavesKilogramsAsZero) {
  // Set before the screen opens, because the rows it offers depend on the language.
  me().useLanguage("ko", "ko_KR");
  storeUnits(0, static_cast<int64_t>(KVWeightUnit::jin), 0);
  open();
  EXPECT_EQ(screen->tableView()->numberOfRowsInSection(1), 2u);
  EXPECT_TRUE(ticked(1, 0)) << "a stored jin shows as kilograms";
  EXPECT_FALSE(ticked(1, 1));

  storeUnits(0, static_cast<int64_t>(KVWeightUnit::pound), 0);
  // A new screen is opened so that the units just stored are read again.
  open();
  EXPECT_TRUE(ticked(1, 1));
  // Starts from pounds, so that choosing kilograms is a real change and the save button appears.
  choose(1, 0);
  EXPECT_TRUE(saveShown());
  save(0.5);
  ASSERT_TRUE(storedUnits());
  EXPECT_EQ(storedUnits()->weight(), 0);
}

}  // namespace

/*
 * Checks the goal screen from its row arithmetic up to the writes a band receives. The first test
 * calls static functions and needs no world; the cloud fixture then works without a connected band
 * and counts uploads, while the last fixture counts writes to a simulated band. A confirmed goal
 * lives in several places at once, namely the goal store for the day, the user's profile, the
 * band's record and the labels, and the tests check that these agree. Goals are copied when the
 * screen opens, so a changed store is seen by opening a new screen.
 */
#include "screens/profile/KVProfileTargetVC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/query/KVBandDataManager.h"
#include "blesim/SimulatedBand.h"
#include "ble/profile/BandGatt.h"
#include "cloud/user/KVUserGoalHandler.h"
#include "devworld/DataWorld.h"
#include "foundation/KVUserInfo.h"
#include "MeWorld.h"
#include "platform/Clock.h"
#include "platform/ui/Label.h"
#include "screens/profile/KVProfileViewController.h"
#include "support/ui/ScreenWorld.h"
#include "ui/dialogs/KVActionSheet.h"

namespace {

using tarlin::test::shownText;

TEST(KVProfileTargetVCRowsTest, APickerRowIsTheTruncatedQuotientOfTodaysGoal) {
  // An empty row means that nothing is preselected.
  struct Case {
    uint64_t type;
    int64_t goal;
    std::optional<long> row;
  };
  // The row is (goal - lowest) / step, truncated toward zero, where steps start at 2000 in steps
  // of 1000 and calories at 100 in steps of 10. Goals slightly below the lowest still land on row
  // 0: 1001 gives -999 / 1000 = 0, while 1000 gives -1 and so no row. Likewise 91 calories give 0
  // and 90 give none. Goals beyond the highest stay on the last row, as 45000 does on 28.
  const Case cases[] = {
      {KVProfileTargetTypeSteps, 8000, 6},
      {KVProfileTargetTypeSteps, 2000, 0},
      {KVProfileTargetTypeSteps, 2999, 0},
      {KVProfileTargetTypeSteps, 1001, 0},
      {KVProfileTargetTypeSteps, 1000, std::nullopt},
      {KVProfileTargetTypeSteps, 0, std::nullopt},
      {KVProfileTargetTypeSteps, 30000, 28},
      {KVProfileTargetTypeSteps, 45000, 28},
      {KVProfileTargetTypeCalories, 100, 0},
      {KVProfileTargetTypeCalories, 1775, 167},
      {KVProfileTargetTypeCalories, 91, 0},
      {KVProfileTargetTypeCalories, 90, std::nullopt},
      {KVProfileTargetTypeCalories, 5000, 490},
      {KVProfileTargetTypeCalories, 9000, 490},
      {KVProfileTargetTypeHeadline, 1, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KVProfileTargetVC::preselectedRow(c.type, c.goal), c.row) << c.type << " " << c.goal;
  // Both ends are counted: (30000 - 2000) / 1000 + 1 = 29, and for calories (5000 - 100) / 10 + 1
  // = 491.
  EXPECT_EQ(KVProfileTargetVC::rowsForType(KVProfileTargetTypeSteps), 29);
  EXPECT_EQ(KVProfileTargetVC::rowsForType(KVProfileTargetTypeCalories), 491);
  EXPECT_EQ(KVProfileTargetVC::rowsForType(KVProfileTargetTypeHeadline), 2);
  // A type outside the known ones yields an empty picker.
  EXPECT_EQ(KVProfileTargetVC::rowsForType(7), 0);
  // The last row is the row count minus one, and it has to give the highest goal: 2000 + 28 * 1000
  // = 30000.
  EXPECT_EQ(KVProfileTargetVC::valueForRow(KVProfileTargetTypeSteps, 28), 30000);
  EXPECT_EQ(KVProfileTargetVC::valueForRow(KVProfileTargetTypeCalories, 490), 5000);
}

class KVProfileTargetVCTest : public tarlin::test::MeCloudTest {
 protected:
  std::shared_ptr<KVProfileTargetVC> open() {
    screen = me().show(std::make_shared<KVProfileTargetVC>());
    // Requests made while the screen was opening are dropped, so the counts in the tests cover
    // just what happens afterwards.
    cloud.clearRequests();
    return screen;
  }
  static base::Date now() { return platform::Clock::current().now(); }
  size_t goalUploads() const { return requestsTo("/v1/UserSettings"); }

  std::shared_ptr<KVProfileTargetVC> screen;
};

TEST_F(KVProfileTargetVCTest, OpeningCopiesTodaysGoalsAndWithoutAGoalRowTheStepsAreTheHeadline) {
  // The fallback to steps can be seen only while no goal row exists, so this is checked before the
  // screen opens.
  ASSERT_FALSE(KVUserGoalHandler::userGoalBeforeDate(now()));
  open();
  auto profile = KVUserInfo::defaultUserInfo();
  EXPECT_EQ(profile->defaultGoalType(), KVGoalTypeSteps);
  EXPECT_EQ(shownText(*screen->labelUserSelectedValue()), "Steps");
  EXPECT_EQ(static_cast<int64_t>(profile->stepGoal()), KVUserGoalHandler::stepGoalOnDate(now()));
  EXPECT_EQ(shownText(*screen->labelStepGoalValue()), std::to_string(profile->stepGoal()));
  EXPECT_EQ(shownText(*screen->labelConsumeGoalValue()),
            std::to_string(KVUserGoalHandler::consumptionGoalOnDate(now())));

  KVUserGoalHandler::updateDefaultGoalOnDate(KVGoalTypeCalories, now());
  open();
  EXPECT_EQ(shownText(*screen->labelUserSelectedValue()), "Calorie goal") << "a row's type is taken";
}

TEST_F(KVProfileTargetVCTest, TheCaloriePickerPreselectsTodaysGoalAndConfirmStoresAndUploads) {
  // Chosen to fall between two rows: (1775 - 100) / 10 truncates to row 167, whose value is 100 +
  // 167 * 10 = 1770. Confirming therefore changes the goal visibly even though nobody moved the
  // picker.
  KVUserGoalHandler::updateConsumptionGoalOnDate(1775, now());
  open();
  screen->tapAction(KVProfileTargetTypeCalories);
  world().advance(0.5);
  EXPECT_FALSE(screen->modelView()->isHidden());
  EXPECT_EQ(shownText(*screen->targetStepLabel()), "Calorie goal");
  EXPECT_EQ(screen->pickerView()->selectedRowInComponent(0), 167);
  EXPECT_EQ(screen->pickerView()->numberOfRowsInComponent(0), 491);
  EXPECT_NEAR(screen->pickerBackgroundView()->alpha(), 0.5, 1e-9);
  // While open, the container's lower edge lies within the view; after the confirmation its upper
  // edge is at or below the view's bottom, which puts it off screen.
  EXPECT_LE(screen->pickerViewContainer()->frame().maxY(), screen->view()->bounds().size.height);

  // Untouched, the preselected row is written again.
  me().tap(world().one(KVProfileTargetVC::kConfirmId));
  EXPECT_EQ(KVUserGoalHandler::consumptionGoalOnDate(now()), 1770);
  EXPECT_EQ(KVUserInfo::defaultUserInfo()->consumptionGoal(), 1770u);
  EXPECT_EQ(shownText(*screen->labelConsumeGoalValue()), "1770");
  EXPECT_TRUE(screen->modelView()->isHidden());
  EXPECT_GE(screen->pickerViewContainer()->frame().minY(), screen->view()->bounds().size.height);
  EXPECT_EQ(goalUploads(), 1u);
  EXPECT_EQ(requestsTo("/v1/user/users.json"), 1u) << "the profile change goes up too";
}

TEST_F(KVProfileTargetVCTest, AStepGoalWithoutABandConnectedIsKeptForTheNextConnection) {
  ASSERT_FALSE(BandLogic::shareInstance()->isConnectedBand());
  open();
  screen->tapAction(KVProfileTargetTypeSteps);
  world().advance(0.5);
  // Row 8 stands for 2000 + 8 * 1000 = 10000 steps.
  screen->pickerView()->userSelectRowInComponent(8, 0);
  me().tap(world().one(KVProfileTargetVC::kConfirmId));
  auto band = KVBandInfo::defaultBandInfo();
  EXPECT_EQ(band->getCurrentGoal(), 10000);
  // This flag marks a goal the band has not taken yet. It stays up when no write succeeds and
  // drops once a band has accepted the goal, as the band tests below show.
  EXPECT_TRUE(band->isNendWriteBandGoal());
  EXPECT_EQ(KVUserGoalHandler::stepGoalOnDate(now()), 10000);
  EXPECT_EQ(KVUserInfo::defaultUserInfo()->stepGoal(), 10000u);
  EXPECT_EQ(shownText(*screen->labelStepGoalValue()), "10000");
}

TEST_F(KVProfileTargetVCTest, TheHeadlineSheetChangesAndUploadsOnlyOnAChoice) {
  open();
  screen->tapAction(KVProfileTargetTypeHeadline);
  world().advance(0.5);
  auto sheet = world().query().kindOf("KVActionSheet").one<KVActionSheet>();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->otherButtonTitles(), (std::vector<std::string>{"Steps", "Calorie goal"}));
  // Cancelling must leave both the upload count and the headline type as they were, which makes
  // the later count of one belong to the choice alone.
  sheet->cancel();
  world().advance(0.5);
  EXPECT_EQ(goalUploads(), 0u);
  EXPECT_EQ(KVUserInfo::defaultUserInfo()->defaultGoalType(), KVGoalTypeSteps);

  screen->tapAction(KVProfileTargetTypeHeadline);
  world().advance(0.5);
  // Looked up afresh, because the sheet found before was cancelled.
  sheet = world().query().kindOf("KVActionSheet").one<KVActionSheet>();
  ASSERT_TRUE(sheet);
  // Row 1 is the second title, "Calorie goal".
  ASSERT_TRUE(world().driver().selectRow(sheet->tableView(), platform::ui::IndexPath{0, 1}));
  world().advance(1);
  EXPECT_EQ(KVUserInfo::defaultUserInfo()->defaultGoalType(), KVGoalTypeCalories);
  EXPECT_EQ(shownText(*screen->labelUserSelectedValue()), "Calorie goal");
  EXPECT_EQ(goalUploads(), 1u);
}

TEST_F(KVProfileTargetVCTest, CancelHidesThePickerAndChangesNothing) {
  open();
  screen->tapAction(KVProfileTargetTypeSteps);
  world().advance(0.5);
  me().tap(world().one(KVProfileTargetVC::kCancelId));
  EXPECT_TRUE(screen->modelView()->isHidden());
  EXPECT_EQ(goalUploads(), 0u);
  // The step picker was open, so a cancel that still stored the goal without a band would show up
  // in this flag.
  EXPECT_FALSE(KVBandInfo::defaultBandInfo()->isNendWriteBandGoal());
}

// On the development world, whose band is connected after its week.
class KVProfileTargetVCBandTest : public ::testing::Test {
 protected:
  // The world is a member and so is built before this runs. A failed assertion here keeps the test
  // body from starting, since without a connection there would be no writes to count.
  void SetUp() override {
    tarlin::test::useShippedStrings();
    ASSERT_TRUE(BandLogic::shareInstance()->isConnectedBand());
  }
  blesim::SimulatedBand& band() const { return *world.data().band(); }
  // Counts the received lines that begin with the control point's write prefix; rfind with
  // position 0 matches at the start of the line only. The count covers everything since the world
  // was built, so a test takes a reading first and compares differences.
  size_t goalWrites() const {
    const std::string prefix = "write " + BandGatt::kControlPoint.toString() + " 05";
    const auto lines = band().received();
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
  }
  // The Me page, then its goal screen with 12,000 steps confirmed.
  void confirmTwelveThousand() {
    page = std::make_shared<KVProfileViewController>();
    navigation = world.showInNavigation(page);
    world.advance(1);
    screen = std::make_shared<KVProfileTargetVC>();
    // Links the goal screen to the Me page whose goal days it refreshes after a successful write.
    // The link is weak, so the page member has to keep that page alive.
    screen->controller = page;
    navigation->pushViewController(screen, false);
    world.advance(1);
    screen->tapAction(KVProfileTargetTypeSteps);
    world.advance(0.5);
    // Row 10 stands for 2000 + 10 * 1000 = 12000 steps.
    screen->pickerView()->userSelectRowInComponent(10, 0);
    // Called directly and without advancing the clock, so the caller decides how long the write
    // may take.
    screen->confirmChangedTaget();
  }

  tarlin::test::ScreenWorld world{tarlin::test::ScreenWorld::Options{.signedInWeek = true}};
  std::shared_ptr<platform::ui::NavigationController> navigation;
  std::shared_ptr<KVProfileViewController> page;
  std::shared_ptr<KVProfileTargetVC> screen;
};

TEST_F(KVProfileTargetVCBandTest, AStepGoalIsWrittenToTheConnectedBandAtMostFourTimes) {
  const size_t before = goalWrites();
  // Silenced before the goal is confirmed, so that the very first write already goes unanswered.
  band().setMisbehaviour(blesim::SimulatedBand::Misbehaviour{.silent = true});
  confirmTwelveThousand();
  // Long enough for a fifth write to show itself if the repeats did not stop at four.
  world.advance(120);
  EXPECT_EQ(goalWrites() - before, 4u);
  EXPECT_TRUE(KVBandInfo::defaultBandInfo()->isNendWriteBandGoal()) << "kept for the next connection";
  EXPECT_EQ(shownText(*page->labelAchievedDayContent()).find("--"), std::string::npos) << "the figure loaded at first";

  band().setMisbehaviour({});
  // A band that answers takes the goal at the first try; the goal days are counted again.
  page->labelAchievedDayContent()->setText("");
  // With both labels emptied, text found in them later must come from a new count and not from the
  // page's first load.
  page->labelNotBindAchievedDayContent()->setText("");
  screen->tapAction(KVProfileTargetTypeSteps);
  world.advance(0.5);
  // No row is selected this time: today's goal is already 12000, so the picker preselects row 10
  // and the same goal is written again.
  screen->confirmChangedTaget();
  world.advance(30);
  // Four unanswered writes from the silent phase plus one that was answered.
  EXPECT_EQ(goalWrites() - before, 5u);
  EXPECT_EQ(band().goal(), 12000);
  EXPECT_FALSE(KVBandInfo::defaultBandInfo()->isNendWriteBandGoal());
  const std::string days = shownText(*page->labelAchievedDayContent());
  EXPECT_NE(days.find(" day"), std::string::npos) << days;
  EXPECT_EQ(shownText(*page->labelNotBindAchievedDayContent()), days);
}

}  // namespace

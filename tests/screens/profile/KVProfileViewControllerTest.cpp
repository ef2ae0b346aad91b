/*
 * Exercises the Me page: its sections, figures, scrolling header, rows and avatar. Tests on the
 * cloud fixture mostly open the page from its storyboard, act through the scroll and row helpers,
 * which let the world settle, and then read the page's outlets. The header keeps state between
 * scrolls, so the order of the offsets in those tests matters. The final test leaves the fixture
 * and compares the figures with values computed from a synchronised week of stored days.
 */
#include "screens/profile/KVProfileViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/query/KVBandDataManager.h"
#include "banddata/KVBandDataModel.h"
#include "MeWorld.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "screens/profile/KVFeedbackContainerViewController.h"
#include "screens/profile/KVProfileCell.h"
#include "screens/profile/KVProfileDetailViewController.h"
#include "screens/profile/KVProfileTargetVC.h"
#include "support/ui/RecordingController.h"
#include "ui/lists/KVLimitTableView.h"
#include "ui/style/KVMDStyleHelper.h"
#include "ui/views/KVDrawnViews.h"
#include "ui/views/KVImageBlurHelper.h"
#include "web/KVWebViewController.h"

namespace {

using platform::ui::IndexPath;
using tarlin::test::shownText;
using Types = std::vector<std::vector<int64_t>>;

class KVProfileViewControllerTest : public tarlin::test::MeCloudTest {
 protected:
  // Each call builds a new page and replaces the fixture's one, which is how a test gets a page
  // that samples its features again. The checks are EXPECTs because a function that returns a
  // value cannot use the fatal assertions.
  std::shared_ptr<KVProfileViewController> open() {
    auto made =
        platform::ui::NibRegistry::shared().instantiateInitialViewController(KVProfileViewController::kStoryboardName);
    EXPECT_TRUE(made.ok());
    page = std::dynamic_pointer_cast<KVProfileViewController>(made.value());
    EXPECT_TRUE(page);
    return me().show(page);
  }
  // Reduces the factory's current rows to their type numbers, one inner list per section, so that
  // a whole layout can be compared in one line.
  Types types() const {
    Types made;
    for (const auto& section : page->profileCellModelFactory().profileCellModels()) {
      made.emplace_back();
      for (const auto& row : section) made.back().push_back(row->itemType);
    }
    return made;
  }
  // Scrolls the list to `y` as a drag would leave it.
  void scrollTo(double y) {
    page->tableView()->setContentOffset(platform::ui::Point{0, y}, false);
    world().settle();
  }
  double avatarWidth() const { return page->imageViewAvatarContainerWidthConstraint()->constant(); }
  double backgroundConstant() const { return page->imageViewBackgroundContainerWidthConstraint()->constant(); }
  // Gives the index of the bar's picture within the blur series, where 0 is the unblurred one. A
  // picture that is not in the series gives the series size, which is past the last valid index
  // and so fails the comparison.
  size_t shownBlur() const {
    const auto& series = page->blurImages();
    const auto shown = page->imageViewNavigationBackground()->image();
    for (size_t i = 0; i < series.size(); ++i) {
      if (series[i] == shown) return i;
    }
    return series.size();
  }
  // The extra second lets the pushed screen finish arriving before the test looks at the
  // navigation stack.
  void selectRow(size_t section, size_t row) {
    ASSERT_TRUE(world().driver().selectRow(page->tableView(), IndexPath{section, row}));
    world().advance(1);
  }

  std::shared_ptr<KVProfileViewController> page;
};

TEST_F(KVProfileViewControllerTest, TheSectionsFollowTheEnergyFeatureAsItWasAtTheFirstRead) {
  open();
  EXPECT_EQ(types(), (Types{{1}, {3, 5}, {7, 8}, {9}}));
  // Changed after the page has read its rows, so the open page must keep the old layout.
  me().useLanguage("zh-Hans", "zh_Hans_CN");
  EXPECT_EQ(types(), (Types{{1}, {3, 5}, {7, 8}, {9}})) << "sampled once per page";

  // A new page samples again and gains type 2 in the first section and type 6 in the third. The
  // added row in front shifts the third section: type 7 moves from index 0 to 1.
  open();
  EXPECT_EQ(types(), (Types{{1, 2}, {3, 5}, {6, 7, 8}, {9}}));
  const auto& rows = page->profileCellModelFactory().profileCellModels();
  EXPECT_EQ(rows[0][1]->itemName, "我的任务");
  EXPECT_EQ(rows[0][1]->iconName, "me_task_icon");
  EXPECT_EQ(rows[2][0]->itemName, "帮助");
  // One event for each of the two pages opened.
  EXPECT_EQ(me().countOf("MePage"), 2u);
}

TEST_F(KVProfileViewControllerTest, TheLogOutRowHasItsOwnLayoutAndHeadersAreSixteenPointsButTheFirst) {
  open();
  auto& table = *page->tableView();
  EXPECT_EQ(table.rectForHeaderInSection(0).size.height, 0);
  for (size_t section = 1; section < 4; ++section) EXPECT_EQ(table.rectForHeaderInSection(section).size.height, 16);
  // Both ends of the list are needed at once. At 200 the first row, which starts below the
  // 315-point header, sits about 115 points from the top, and the log-out row has come into reach.
  scrollTo(200);
  auto logout = std::dynamic_pointer_cast<KVProfileCell>(table.cellForRowAtIndexPath(IndexPath{3, 0}));
  auto goal = std::dynamic_pointer_cast<KVProfileCell>(table.cellForRowAtIndexPath(IndexPath{0, 0}));
  // Either pointer is null when the row has no cell or its cell has another class, so this guards
  // the reads below.
  ASSERT_TRUE(logout && goal);
  EXPECT_EQ(logout->reuseIdentifier(), "KVProfileLogoutCell");
  EXPECT_EQ(goal->reuseIdentifier(), "KVProfileCell");
  EXPECT_EQ(logout->labelItemName()->text(), "Sign out");
  EXPECT_TRUE(logout->imageViewArrow()->isHidden());
  EXPECT_EQ(goal->imageViewIcon()->image()->name(), "homepage_list_icon_target");
}

TEST_F(KVProfileViewControllerTest, TheFiguresShowDashesUntilTheQueriesAnswerAndTheContainerFollowsBandAndSleep) {
  // Built by hand instead of through open(), which would also show the page; loading the view
  // alone keeps the placeholders readable before the figures arrive.
  page = std::make_shared<KVProfileViewController>();
  page->loadViewIfNeeded();
  EXPECT_EQ(shownText(*page->labelStepCountsContent()), "-- steps");
  EXPECT_EQ(shownText(*page->labelAchievedDayContent()), "-- day");
  EXPECT_EQ(shownText(*page->labelSleepTimeContent()), "-- mins");
  EXPECT_EQ(shownText(*page->labelNotBindStepCountsContent()), "-- steps");

  me().show(page);
  // No day records: zero figures, and without a band the two-figure container.
  EXPECT_EQ(shownText(*page->labelStepCountsContent()), "0 steps");
  EXPECT_EQ(shownText(*page->labelNotBindStepCountsContent()), "0 steps");
  EXPECT_EQ(shownText(*page->labelNotBindAchievedDayContent()), "0 day");
  EXPECT_EQ(shownText(*page->labelSleepTimeContent()), "0 mins");
  EXPECT_FALSE(page->notBindContainer()->isHidden());
  EXPECT_TRUE(page->bindedContainer()->isHidden());

  auto band = KVBandInfo::defaultBandInfo();
  band->updateDeviceIDCurrentMACIDCurrentUUID("C80F10AABBCC0001", "C80F10AABBCC", "uuid-1");
  ASSERT_TRUE(band->hasBindedBand());
  // Covering the page with a blank controller and removing it makes the page appear again, which
  // is when it picks its container. Binding the band alone is not what the test relies on.
  me().navigation()->pushViewController(platform::ui::ViewController::create(), false);
  world().advance(1);
  me().navigation()->popViewControllerAnimated(false);
  world().advance(1);
  EXPECT_TRUE(page->notBindContainer()->isHidden()) << "each appearance chooses again";
  EXPECT_FALSE(page->bindedContainer()->isHidden());
}

TEST_F(KVProfileViewControllerTest, PullingStretchesTheBackgroundAndScrollingShrinksTheAvatarThenBlursTheBar) {
  open();
  EXPECT_EQ(page->blurBeginOffsetY(), 61);
  EXPECT_EQ(page->tableViewHeader()->frame().size.height, 315);
  EXPECT_EQ(page->tableHeaderView()->frame().size.height, 315);
  // Kept as the reference for the pull, because the constant is later compared by its growth and
  // not by its absolute value.
  const double rest = backgroundConstant();
  const double end = page->avatarEndOffsetY();
  EXPECT_EQ(end, 39) << "the avatar reaches 39 points below the background";

  // A negative offset is a pull. Ten points of it add 35 to the constraint and the same 35 to the
  // laid-out width.
  scrollTo(-10);
  EXPECT_DOUBLE_EQ(backgroundConstant(), rest + 35);
  EXPECT_DOUBLE_EQ(page->imageViewBackgroundContainer()->frame().size.width,
                   platform::ui::Screen::main().bounds().size.width + 35);
  // The width has to be computed from the resting value; if it were added to the current one, this
  // second pass would give rest + 70.
  scrollTo(-10);
  EXPECT_DOUBLE_EQ(backgroundConstant(), rest + 35) << "a layout pass during a pull adds nothing";
  EXPECT_EQ(avatarWidth(), 78);

  // Halfway to 61, so the avatar has lost half of its total shrinkage: it goes from 78 to 39 + 1 =
  // 40, and here it stands at 78 - 38 / 2 = 59.
  scrollTo(30.5);
  EXPECT_DOUBLE_EQ(backgroundConstant(), rest + 35) << "only a pull moves the background";
  EXPECT_DOUBLE_EQ(avatarWidth(), 78 - (78 - end - 1) / 2);
  EXPECT_TRUE(page->blackNavigationView()->isHidden());

  // The dark bar appears exactly at 61, the same offset at which the avatar reaches its smallest
  // width.
  scrollTo(61);
  EXPECT_DOUBLE_EQ(avatarWidth(), end + 1);
  EXPECT_FALSE(page->blackNavigationView()->isHidden());
  scrollTo(90);
  EXPECT_DOUBLE_EQ(avatarWidth(), end + 1) << "beyond 61 the last width stays";
  // Without prepared versions the bar keeps the unblurred picture.
  EXPECT_EQ(page->blurImages().size(), 1u);
  EXPECT_EQ(shownBlur(), 0u);
  // Going back to the top has to undo both effects, including the width that was held beyond 61.
  scrollTo(0);
  EXPECT_TRUE(page->blackNavigationView()->isHidden());
  EXPECT_EQ(avatarWidth(), 78);
}

TEST_F(KVProfileViewControllerTest, TheBarTakesOneMoreBlurredVersionEveryTwoPointsUpToTheLast) {
  // Two versions a point of screen scale: four on this phone (the launch asks for ten).
  KVImageBlurHelper::sharedInstance().blurImagesWithOriginalImageNameCount(KVImageBlurHelper::kMeBackgroundImageName,
                                                                           2);
  // Opened after the versions are prepared. The series then holds the unblurred picture at index 0
  // followed by the four blurred ones, five in all.
  open();
  ASSERT_EQ(page->blurImages().size(), 5u);
  struct Case {
    double y;
    size_t index;
    bool dark;
  };
  // From 61 on the index is (y - 61) / 2, truncated and held at the last version: 62.9 gives 0, 63
  // gives 1, 69 gives 4, and 400 would give 169 but stays at 4. The final case returns to 10 after
  // the deepest scroll to show that the picture and the bar both go back.
  const Case cases[] = {{60, 0, false}, {61, 0, true}, {62.9, 0, true}, {63, 1, true},
                        {65, 2, true},  {69, 4, true}, {400, 4, true},  {10, 0, false}};
  for (const Case& c : cases) {
    scrollTo(c.y);
    EXPECT_EQ(shownBlur(), c.index) << c.y;
    EXPECT_EQ(!page->blackNavigationView()->isHidden(), c.dark) << c.y;
  }
}

TEST_F(KVProfileViewControllerTest, EachRowOpensItsScreenAndRecordsItsEvent) {
  auto log = std::make_shared<tarlin::test::CallbackLog>();
  // These two screens are opened by class name, so recording controllers are registered under
  // those names before any row is tapped. The lambda holds the shared log, which keeps it alive as
  // long as the registration.
  for (const char* name : {KVProfileViewController::kMissionClassName, KVProfileViewController::kAboutClassName}) {
    ASSERT_TRUE(platform::ui::ClassRegistry::shared()
                    .registerClass(name, [name, log] { return tarlin::test::RecordingController::make(name, log); })
                    .ok());
  }
  // The index paths below depend on this setting. It adds the mission row at {0, 1} and the help
  // row at {2, 0}; without it, {2, 0} would be the feedback row.
  me().useLanguage("zh-Hans", "zh_Hans_CN");
  open();
  // A null event means that the row must record nothing.
  struct Case {
    IndexPath row;
    const char* opens;
    const char* event;
  };
  const Case cases[] = {
      {{0, 0}, "KVProfileTargetVC", "MeMyGoal"},
      {{0, 1}, KVProfileViewController::kMissionClassName, "MeMission"},
      {{1, 0}, "KVThirdAppViewController", "MeConnectThirdParty"},
      {{1, 1}, "KVUnitChooseViewController", nullptr},
      {{2, 0}, "KVWebViewController", nullptr},
      {{2, 1}, "KVFeedbackContainerViewController", "MeFeedback"},
      {{2, 2}, KVProfileViewController::kAboutClassName, "MeAbout"},
  };
  for (const Case& c : cases) {
    // Events pile up over the loop, so each case is measured against the count just before its own
    // tap.
    const size_t before = me().events().size();
    // Rows from section 2 on lie further down, so the list is scrolled to them first; the upper
    // sections are used from the top.
    page->tableView()->setContentOffset(platform::ui::Point{0, c.row.section >= 2 ? 200.0 : 0.0}, false);
    selectRow(c.row.section, c.row.row);
    auto stack = tarlin::test::UiDriver::stackOf(*me().navigation());
    // The root, the Me page and the opened screen. Fatal, because the case cannot be judged if the
    // push did not happen.
    ASSERT_EQ(stack.size(), 3u) << c.opens;
    EXPECT_EQ(stack.back(), c.opens);
    const auto events = me().events();
    if (c.event) {
      ASSERT_EQ(events.size(), before + 1) << c.opens;
      EXPECT_EQ(events.back().name, c.event);
    } else {
      EXPECT_EQ(events.size(), before) << c.opens << " records nothing";
    }
    auto shown = me().navigation()->topViewController();
    // The goal screen holds its link to this page weakly, hence the lock before comparing.
    if (auto goal = std::dynamic_pointer_cast<KVProfileTargetVC>(shown)) EXPECT_EQ(goal->controller.lock(), page);
    if (auto help = std::dynamic_pointer_cast<KVWebViewController>(shown)) {
      EXPECT_EQ(help->urlString(), std::optional<std::string>(cloud.baseUrl() + "/web/helpcenter"));
      EXPECT_EQ(help->titleText(), "帮助");
    }
    // Returns to the Me page so that the next case starts from a stack of two.
    me().navigation()->popToViewController(page, false);
    world().advance(1);
  }
}

TEST_F(KVProfileViewControllerTest, TheAvatarHighlightsWhileHeldAndATapOpensTheOwnProfile) {
  open();
  auto avatar = world().one<platform::ui::Button>(KVProfileViewController::kAvatarId);
  ASSERT_TRUE(avatar);
  // The highlight follows the finger: on at touch down, off when it leaves the button, on again
  // when it comes back, and off after the completed tap.
  avatar->sendActionsForControlEvents(platform::ui::kTouchDown);
  EXPECT_TRUE(page->imageViewAvatar()->selected());
  avatar->sendActionsForControlEvents(platform::ui::kTouchDragOutside);
  EXPECT_FALSE(page->imageViewAvatar()->selected());
  avatar->sendActionsForControlEvents(platform::ui::kTouchDragInside);
  EXPECT_TRUE(page->imageViewAvatar()->selected());
  me().tap(avatar);
  EXPECT_FALSE(page->imageViewAvatar()->selected());
  auto form = std::dynamic_pointer_cast<KVProfileDetailViewController>(me().navigation()->topViewController());
  ASSERT_TRUE(form);
  // The value the form is opened with for the user's own profile.
  EXPECT_EQ(form->viewType, 0u);
  EXPECT_EQ(me().countOf("MeProfile"), 1u);
  me().navigation()->popViewControllerAnimated(false);
  world().advance(1);
  me().tap(world().one<platform::ui::Button>(KVProfileViewController::kBackId));
  // Back leaves the root as the only controller.
  EXPECT_EQ(tarlin::test::UiDriver::stackOf(*me().navigation()).size(), 1u);
}

// Changes nothing but the device, so open() and the other helpers run unmodified on the
// 320-point-wide phone.
class KVProfileViewControllerNarrowTest : public KVProfileViewControllerTest {
 protected:
  platform::ui::DeviceProfile profile() const override { return platform::ui::DeviceProfile::phone4Inch(); }
};

TEST_F(KVProfileViewControllerTest, FigureTitlesAreThirteenPointsOnWideScreens) {
  open();
  EXPECT_EQ(page->labelStepCountsTitle()->font().pointSize, 13);
  EXPECT_EQ(page->labelNickname()->font(), platform::ui::Font::boldSystemFontOfSize(14));
}

TEST_F(KVProfileViewControllerNarrowTest, FigureTitlesAreTwelvePointsOnAThreeHundredTwentyPointScreen) {
  open();
  // Covers the titles of both containers, since either can be the visible one depending on band
  // and sleep.
  for (const auto& title : {page->labelStepCountsTitle(), page->labelSleepTimeTitle(), page->labelAchievedDayTitle(),
                            page->labelNotBindStepCountsTitle(), page->labelNotBindAchievedDayTitle()}) {
    EXPECT_EQ(title->font().pointSize, 12);
  }
}

}  // namespace

namespace {

// On the development world's synchronised week.
TEST(KVProfileViewControllerWeekTest, TheFiguresAreTheStoredDaysAndRecordedSleepKeepsThreeFiguresWithoutABand) {
  tarlin::test::ScreenWorld world{tarlin::test::ScreenWorld::Options{.signedInWeek = true}};
  tarlin::test::useShippedStrings();
  // The expected figures are derived from the stored days with the data manager's own functions,
  // so the test does not depend on the particular numbers in the week.
  auto days = KVBandDataModel::allModels();
  ASSERT_TRUE(days.ok());
  const int64_t steps = KVBandDataManager::averageSteps(days.value());
  const int64_t sleep = KVBandDataManager::averageSleep(days.value());
  const int64_t goalDays = KVBandDataManager::goalDays(days.value());
  // The second half relies on recorded sleep: with none, a page without a band would show the
  // two-figure container, as the dash test above does.
  ASSERT_GT(sleep, 0);

  auto page = std::make_shared<KVProfileViewController>();
  auto navigation = world.showInNavigation(page);
  world.advance(1);
  EXPECT_EQ(shownText(*page->labelStepCountsContent()), std::to_string(steps) + " steps");
  EXPECT_EQ(shownText(*page->labelSleepTimeContent()),
            KVMDStyleHelper::timeCountAttributedStringWithMinutesStyle(sleep, 0).string());
  EXPECT_EQ(shownText(*page->labelAchievedDayContent()),
            KVMDStyleHelper::targetAttributeStringWithTargetDaysStyle(std::to_string(goalDays), 0).string());
  EXPECT_FALSE(page->bindedContainer()->isHidden());

  // Takes the band away while the stored days remain. The push and pop that follow make the page
  // appear again and choose its container with the new state.
  KVBandInfo::defaultBandInfo()->updateDeviceIDCurrentMACIDCurrentUUID("", "", "");
  navigation->pushViewController(platform::ui::ViewController::create(), false);
  world.advance(1);
  navigation->popViewControllerAnimated(false);
  world.advance(1);
  EXPECT_FALSE(page->bindedContainer()->isHidden()) << "the sleep of an earlier band still counts";
  EXPECT_TRUE(page->notBindContainer()->isHidden());
}

}  // namespace

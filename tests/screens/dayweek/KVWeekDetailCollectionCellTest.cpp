// The week page: its four states and the HUD, the two tab rows with their
// texts, charts, separators and share targets, and the sizes by phone.
#include "screens/dayweek/KVWeekDetailCollectionCell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "activity/KVDayModel.h"
#include "activity/KVWeekHistogramView.h"
#include "activity/KVWeekModel.h"
#include "platform/Reachability.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "screens/dayweek/DayWeekScreens.h"
#include "support/ui/ScreenWorld.h"
#include "ui/hud/ZRProgressHUD.h"

namespace {

using platform::ui::DeviceProfile;
using tarlin::test::ScreenWorld;

// Builds a data week, kind 0, from four totals. The arrays follow the totals in two places: the
// second day's 10400 steps need steps above 0, and the first night's 452 minutes need sleep above
// 0. The first day's 8200 steps are there regardless, so week(0, 0, 0, 452) still holds a day with
// steps although its total is 0.
std::shared_ptr<KVWeekModel> week(double steps, double distance, double kcal, double sleep) {
  return KVWeekModel::initWithDicWithTypeWithDataDate(
      base::json{{"weekStepsArray", {8200, steps > 0 ? 10400 : 0, 0, 0, 0, 0, 0}},
                 {"weekGoalsArray", {8000, 8000, 0, 0, 0, 0, 0}},
                 {"weekSleepArray", {sleep > 0 ? 452 : 0, 0, 0, 0, 0, 0, 0}},
                 {"weekStepsNum", steps},
                 {"weekDistanceNum", distance},
                 {"weekCaloriesNum", kcal},
                 {"averageSleepTime", sleep},
                 {"lastSleepTime", -30},
                 {"earlyWakeTime", 390}},
      0, base::Date{});
}

// Counts the page's reports.
class Owner : public KVWeekCollectionCellDelegate {
 public:
  std::vector<std::string> calls;
  // The page asks this before it reports a retry; false plays a delegate that leaves refreshData
  // unanswered.
  bool answersRetry = true;
  bool answersRefreshData() const override { return answersRetry; }
  void refreshData() override { calls.push_back("refresh"); }
  void stepsShareButtonTouch() override { calls.push_back("steps share"); }
  void sleepShareButtonTouch() override { calls.push_back("sleep share"); }
};

// Holds one page that a test draws again and again, so what one drawing leaves behind can show in
// the next. world_ is declared first: it is built before the page and destroyed after it.
class KVWeekDetailCollectionCellTest : public ::testing::Test {
 protected:
  explicit KVWeekDetailCollectionCellTest(DeviceProfile profile = DeviceProfile::phone4Point7Inch())
      : world_(ScreenWorld::Options{.profile = profile}) {
    // The page is loaded from the nib registry by its identifier a few steps below, so the screens
    // have to be registered by then.
    EXPECT_TRUE(screens::dayweek::registerDayWeekScreens().ok());
    // What a loading week draws depends on the network status, so monitoring starts and settles
    // before the first drawing.
    platform::Reachability::sharedManager().startMonitoring();
    world_.settle();
    page_ = std::dynamic_pointer_cast<KVWeekDetailCollectionCell>(
        platform::ui::NibRegistry::shared().loadNibNamed(KVWeekDetailCollectionCell::kIdentifier).valueOr(nullptr));
    EXPECT_NE(page_, nullptr);
    // The page takes the whole window, which sets the widths expected later: on a window 375 wide,
    // a chart with margins of 10 on both sides is 355 wide.
    page_->setFrame(world_.keyWindow()->bounds());
    world_.keyWindow()->addSubview(page_);
    page_->delegate = owner_;
  }

  // Stands in for the screen that owns the page: it sets the model, then asks for the drawing. The
  // model may be null. The clock moves past the HUD's fade, so hud() afterwards reads what this
  // drawing left and not a HUD on its way out.
  void draw(std::shared_ptr<const KVWeekModel> model) {
    page_->weekModel = std::move(model);
    page_->drawCollectionViewCell();
    // A dismissed HUD fades out before it leaves the window.
    world_.advance(ZRProgressHUD::kFadeDuration + 0.05);
  }
  // "loading", "empty", "failed", "rows" or a mix of the overlays shown.
  std::string state() const {
    // Joins the names of all overlays that show. Two at once read as "empty+failed", which equals
    // no single state, so an overlay left over from an earlier drawing fails the comparison.
    // "rows" means that none of the three covers the table.
    std::string shown;
    for (const auto& [view, name] : {std::pair{page_->loadingView, "loading"}, std::pair{page_->emptyView, "empty"},
                                     std::pair{page_->loadFaileView, "failed"}}) {
      if (!view->isHidden()) shown += shown.empty() ? name : std::string("+") + name;
    }
    return shown.empty() ? "rows" : shown;
  }
  // The shared HUD object outlives its showing, so being in a window with a status label is what
  // counts as shown. The gradient circle tells a spinner from a plain message. Texts appear here
  // as their localization keys, as in "spinner public_loading".
  static std::string hud() {
    auto shown = ZRProgressHUD::sharedView();
    if (!shown->window() || !shown->existingStatusLabel()) return "no HUD";
    return (shown->indicatorGradientCircleView() ? "spinner " : "message ") + shown->existingStatusLabel()->text();
  }
  // Gives null if the cell is not a tab cell, so tests assert on the row before reading from it.
  std::shared_ptr<KVWeekDetailTabCell> row(size_t index) const {
    return std::dynamic_pointer_cast<KVWeekDetailTabCell>(page_->detailTableView->cellForRowAtIndexPath({0, index}));
  }

  ScreenWorld world_;
  std::shared_ptr<Owner> owner_ = std::make_shared<Owner>();
  std::shared_ptr<KVWeekDetailCollectionCell> page_;
};

TEST_F(KVWeekDetailCollectionCellTest, EachKindDrawsItsState) {
  struct Case {
    const char* name;
    std::shared_ptr<const KVWeekModel> model;
    const char* state;
    const char* hud;
  };
  // The order matters because all cases are drawn on one page. "failed" follows "empty" and has to
  // hide that overlay, and "no model" follows "loading" and has to remove its spinner.
  const Case cases[] = {
      {"a week with data", week(18600, 13000, 640, 452), "rows", "no HUD"},
      {"sleep alone is no week", week(0, 0, 0, 452), "empty", "no HUD"},
      {"no data", KVWeekModel::initWithDicWithTypeWithDataDate(std::nullopt, 1, base::Date{}), "empty", "no HUD"},
      {"failed", KVWeekModel::initWithDicWithTypeWithDataDate(std::nullopt, 2, base::Date{}), "failed", "no HUD"},
      {"loading", KVWeekModel::initWithDicWithTypeWithDataDate(std::nullopt, 3, std::nullopt), "loading",
       "spinner public_loading"},
      {"no model", nullptr, "failed", "no HUD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    draw(c.model);
    EXPECT_EQ(state(), c.state);
    EXPECT_EQ(hud(), c.hud) << "every drawing dismisses the HUD first";
  }
  // All four totals are above 0, so this week would draw rows by its numbers; the failed page can
  // come from the kind alone.
  auto odd = week(1, 1, 1, 1);
  odd->type = 7;
  draw(odd);
  EXPECT_EQ(state(), "failed") << "a kind outside 0 to 3";
  // The failed page's retry shows the loading state, then asks the screen.
  ASSERT_TRUE(world_.driver().tap(page_->refreshButton));
  // Still loading, because the test's owner just records the call and supplies no new model.
  EXPECT_EQ(state(), "loading");
  EXPECT_EQ(owner_->calls, std::vector<std::string>{"refresh"});
  owner_->answersRetry = false;
  // The first tap left the page loading, so it is drawn again to bring the failed page and its
  // button back.
  draw(odd);
  ASSERT_TRUE(world_.driver().tap(page_->refreshButton));
  EXPECT_EQ(state(), "failed") << "a delegate that does not answer the retry gets nothing";
  EXPECT_EQ(owner_->calls.size(), 1u);
}

TEST_F(KVWeekDetailCollectionCellTest, LoadingOfflineKeepsTheOverlaysAndShowsTheNetworkError) {
  // Drawn while online, to leave an overlay that can be recognized after the offline drawing.
  draw(KVWeekModel::initWithDicWithTypeWithDataDate(std::nullopt, 2, base::Date{}));
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusNotReachable);
  world_.settle();
  draw(KVWeekModel::initWithDicWithTypeWithDataDate(std::nullopt, 3, std::nullopt));
  EXPECT_EQ(state(), "failed") << "the previous week's overlay stays";
  EXPECT_EQ(hud(), "message public_netError");
  // Mobile data counts as a network too: the same loading model now replaces the failed overlay.
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusReachableViaWWAN);
  world_.settle();
  draw(KVWeekModel::initWithDicWithTypeWithDataDate(std::nullopt, 3, std::nullopt));
  EXPECT_EQ(state(), "loading");
}

TEST_F(KVWeekDetailCollectionCellTest, TheTwoRowsShowTheirTabsAndShareOnlyTheirOwn) {
  // Sleep is 0 here, which leaves the second row with nothing to share; the later drawing has
  // sleep, so both buttons can be tapped.
  draw(week(18600, 13000, 640, 0));
  ASSERT_TRUE(row(0) && row(1));
  EXPECT_EQ(row(0)->titleLabel->text(), "dayShare_weekSteps");
  EXPECT_EQ(row(1)->titleLabel->text(), "dayShare_weekSleeps");
  EXPECT_EQ(row(0)->leftTitleLabel->text(), "weekDetail_stepsNum");
  EXPECT_EQ(row(1)->rightTitleLabel->text(), "weekDetail_earlySleepTime");
  EXPECT_EQ(row(0)->shareButton->currentTitle(), "dayDetail_share");
  EXPECT_FALSE(row(0)->bottomView->isHidden());
  EXPECT_TRUE(row(1)->bottomView->isHidden()) << "the sleep row never shows its separator";
  EXPECT_TRUE(row(1)->shareButton->isHidden()) << "a week without sleep has nothing to share";
  EXPECT_EQ(row(0)->weekHisView->type, KVWeekHistogramView::kTypeSteps);
  EXPECT_EQ(row(1)->weekHisView->type, KVWeekHistogramView::kTypeSleep);
  EXPECT_EQ(page_->detailTableView->rectForRowAtIndexPath({0, 1}).size.height, 255);
  // Charts are made 132 high on this phone, then pinned at 152.
  EXPECT_EQ(row(0)->weekHisView->frame(), (platform::ui::Rect{{10, 62}, {355, 152}}));
  // Two rows of 255 come to 510, less than the height of this phone's window.
  EXPECT_FALSE(page_->detailTableView->isScrollEnabled());

  // Redrawn with the rows' places swapped: each row takes its tab again.
  draw(week(18600, 13000, 640, 452));
  // The cells are kept from before the reload, to prove below that they changed places. Without
  // that swap the checks on reuse would pass for cells that were never reused.
  auto first = row(0);
  auto second = row(1);
  page_->detailTableView->reloadData();
  world_.settle();
  EXPECT_EQ(row(0), second) << "the table handed the cells out the other way round";
  EXPECT_EQ(row(0)->type, 0);
  // This cell was the sleep row a moment ago with its separator hidden, so the steps row has to
  // show it again and not just leave it alone.
  EXPECT_FALSE(row(0)->bottomView->isHidden());
  EXPECT_TRUE(row(1)->bottomView->isHidden());
  // Counts charts among the cell's direct subviews. A cell that added its new chart without
  // removing the old one would give 2.
  size_t charts = 0;
  for (const auto& view : row(0)->contentView()->subviews()) charts += view->isKindOfClass("KVWeekHistogramView");
  EXPECT_EQ(charts, 1u) << "the earlier chart is gone";
  // Tapped after the swap: the report has to follow the row a cell stands in now, not the one it
  // was first made for.
  ASSERT_TRUE(world_.driver().tap(row(0)->shareButton));
  ASSERT_TRUE(world_.driver().tap(row(1)->shareButton));
  EXPECT_EQ(owner_->calls, (std::vector<std::string>{"steps share", "sleep share"}));
}

// Runs the same setup on a larger phone. GoogleTest does not repeat the base fixture's tests for a
// derived one, so just the tests written against this class run on it.
class KVWeekDetailCollectionCellBigPhoneTest : public KVWeekDetailCollectionCellTest {
 protected:
  KVWeekDetailCollectionCellBigPhoneTest() : KVWeekDetailCollectionCellTest(DeviceProfile::phone5Point5Inch()) {}
};

TEST_F(KVWeekDetailCollectionCellBigPhoneTest, RowsAndChartsAreTallerOnA55InchPhone) {
  draw(week(18600, 13000, 640, 452));
  ASSERT_TRUE(row(0));
  EXPECT_EQ(page_->detailTableView->rectForRowAtIndexPath({0, 0}).size.height, 290);
  // Called without a page, so the height comes from the phone in use: 158 here against 132 on the
  // smaller one. The next check shows that this does not reach the laid out chart, which is 152 on
  // both.
  EXPECT_EQ(KVWeekDetailTabCell::chartHeight(), 158);
  EXPECT_EQ(row(0)->weekHisView->frame().size.height, 152) << "as its constraints pin it";
  EXPECT_FALSE(page_->detailTableView->isScrollEnabled());
}

}  // namespace

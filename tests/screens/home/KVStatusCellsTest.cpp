// The timeline cells, fold header and sleep card in the plain table host, through real
// hit testing on the virtual clock, with string keys answering themselves.
#include "screens/home/KVStatusCells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "activity/KVDayDetailChartSleepView.h"
#include "activity/KVDayDetailSleepModel.h"
#include "activity/KVReachGoalObserver.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "platform/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "screens/home/HomeScreens.h"
#include "screens/home/HomeTimelineTable.h"
#include "screens/home/KVStatusSleepCell.h"
#include "support/TestSupport.h"
#include "support/ui/ScreenWorld.h"
#include "ui/lists/CellHeightCache.h"

namespace {

using platform::ui::IndexPath;
using tarlin::test::ScreenWorld;

// Leaves every field but the two times at its default. Goal and mission rows pass a start alone
// and keep an end of 0.
template <class T>
std::shared_ptr<T> item(float start, float end = 0) {
  auto made = std::make_shared<T>();
  made->timeStart = start;
  made->timeEnd = end;
  return made;
}

// The step, distance and calorie figures are fixed, so two walks in one test differ only in their
// times.
std::shared_ptr<ActivitySteps> walk(float start, float end) {
  auto made = item<ActivitySteps>(start, end);
  made->walkStepCount = 2100;
  made->walkDistance = 1500;
  made->walkCalories = 80;
  return made;
}

// The link and the picture are independent switches. In the row test an empty link goes with a row
// that cannot be selected, and an empty picture name with a hidden image of width 0. No time is
// set here.
std::shared_ptr<ActivitySingleWord> word(const std::string& text, const std::string& link, const std::string& picture) {
  auto made = std::make_shared<ActivitySingleWord>();
  made->word = text;
  made->wordLinkURL = link;
  made->detailImageName = picture;
  return made;
}

// Builds a night from a quality score and either two adjoining stages, one light-flagged from 0 to
// 100 and one deep-flagged from 101 to 160, or an empty stage array. The score is kept in both
// forms, so a test can take the stages away without changing anything else about the night.
std::shared_ptr<const KVDayDetailSleepModel> night(int score, bool withStages) {
  base::json stages = base::json::array();
  if (withStages) {
    stages.push_back({{"startTime", 0}, {"stopTime", 100}, {"isDeepSleep", 0}});
    stages.push_back({{"startTime", 101}, {"stopTime", 160}, {"isDeepSleep", 1}});
  }
  return KVDayDetailSleepModel::initDataWithSleepDictionaryWithModel(
      {{"sleepArray", stages}, {"sleepQualityIndex", score}}, nullptr);
}

// The comparisons are strict, so rectangles that merely touch do not overlap: one ending at x =
// 100 and another starting at x = 100 give false. Layouts that put views edge to edge therefore
// pass.
bool overlap(const platform::ui::Rect& a, const platform::ui::Rect& b) {
  return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// GoogleTest builds a new fixture for each test, so each one gets its own ScreenWorld, while the
// nib registry is shared by the whole process.
class KVStatusCellsTest : public ::testing::Test {
 protected:
  // The flag goes straight into the world's options. It is false by default, and the derived
  // fixture at the end passes true to run on data with a goal streak.
  explicit KVStatusCellsTest(bool signedInWeek = false)
      : world_(ScreenWorld::Options{platform::ui::DeviceProfile::phone4Point7Inch(), true, signedInWeek}) {}
  void SetUp() override {
    // The registry outlives a single test, so the screens are registered only when the cell's nib
    // is not there yet. The tests load nibs through value() and rely on this having succeeded.
    if (!platform::ui::NibRegistry::shared().hasNib(KVStatusNewCell::kIdentifier)) {
      ASSERT_TRUE(screens::home::registerHomeScreens().ok());
    }
  }

  // Settles the world before returning, so the caller finds rows and headers already laid out.
  // Items go in as one flat list, and the host arranges them into sections.
  std::shared_ptr<screens::home::HomeTimelineTable> show(std::vector<ActivityTimelineItem> items) {
    auto host = std::make_shared<screens::home::HomeTimelineTable>(std::move(items));
    world_.setRoot(host);
    world_.settle();
    return host;
  }
  // Gives null both when the table has no cell at the path and when the cell is of another type,
  // so one ASSERT_TRUE on the result covers both.
  template <class T>
  static std::shared_ptr<T> cellAt(const screens::home::HomeTimelineTable& host, IndexPath path) {
    return std::dynamic_pointer_cast<T>(host.table()->cellForRowAtIndexPath(path));
  }
  static std::shared_ptr<KVStatusCellModel> model(const ActivityTimelineItem& item) {
    return KVStatusCellModel::modelWithItem(item);
  }
  // Loads a cell outside any table, for tests that configure or measure it directly. Such a cell
  // gets no frame from a host, so a layout test has to set one itself.
  static std::shared_ptr<KVStatusNewCell> newCell() {
    return std::dynamic_pointer_cast<KVStatusNewCell>(
        platform::ui::NibRegistry::shared().loadNibNamed(KVStatusNewCell::kIdentifier).value());
  }

  ScreenWorld world_;
};

TEST_F(KVStatusCellsTest, TappingAFoldHeaderUnfoldsItsSectionThroughTheDelegate) {
  // The two neighbouring walks share section 1, between the sleep row and the goal row. That makes
  // it the section that folds, and it holds two rows once open.
  auto host = show({item<ActivitySleeps>(-60, 400), walk(900, 930), walk(800, 830), item<ActivityStepsReachGoal>(700)});
  std::vector<size_t> told;
  host->onFold = [&told](size_t section) { told.push_back(section); };
  ASSERT_EQ(host->table()->numberOfRowsInSection(1), 0u) << "folded at first";
  auto header = std::dynamic_pointer_cast<KVFoldHeaderView>(host->table()->headerViewForSection(1));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->titleLabel.lock()->text(),
            KVStatusCellModelFactory::sharedInstance().foldTimeContentWithSection(1));
  EXPECT_FALSE(header->detailLabel.lock()->isHidden());
  // A half turn has the matrix entries a = cos 180° = -1 and b = sin 180° = 0. The computed sine
  // is not exactly zero, hence the tolerance.
  EXPECT_NEAR(header->arrowImageView.lock()->transform().b, 0, 1e-12);
  EXPECT_NEAR(header->arrowImageView.lock()->transform().a, -1, 1e-12) << "turned half round while folded";

  ASSERT_TRUE(world_.driver().tap(header->btn.lock()));
  EXPECT_EQ(told, std::vector<size_t>{1});
  // The row count is checked before the world settles, because the fold state changes within the
  // tap itself. The cells are fetched only after settling, when they have been laid out.
  EXPECT_EQ(host->table()->numberOfRowsInSection(1), 2u);
  world_.settle();
  auto first = cellAt<KVStatusFoldCell>(*host, {1, 0});
  auto second = cellAt<KVStatusFoldCell>(*host, {1, 1});
  ASSERT_TRUE(first && second);
  EXPECT_EQ(host->table()->rectForRowAtIndexPath({1, 0}).size.height, KVStatusFoldCell::kHeight);
  // The connecting lines stop at the ends of the section: the first of the two rows has no line
  // above it and the last none below it.
  EXPECT_TRUE(first->upLineView->isHidden());
  EXPECT_FALSE(first->downLineView->isHidden());
  EXPECT_FALSE(second->upLineView->isHidden());
  EXPECT_TRUE(second->downLineView->isHidden());
  EXPECT_EQ(first->contentLabel->text(), KVStatusFoldCell::foldItemContent(*host->sections()[1][0]));

  // A header whose section cannot fold shows no arrow and ignores taps; type 0 hides the summary.
  header->setFoldSectionHeaderViewWithTitleDetailTypeSectionCanFold("t", {}, 0, 1, false);
  EXPECT_TRUE(header->arrowImageView.lock()->isHidden());
  EXPECT_TRUE(header->detailLabel.lock()->isHidden());
  // Calls the handler directly rather than tapping, so it is the header's own check of whether it
  // may fold that must stop the delegate call. The count of 1 is the earlier real tap.
  header->btnClick();
  EXPECT_EQ(told.size(), 1u);
}

TEST_F(KVStatusCellsTest, LineStylesFollowTheRowsPlace) {
  struct Case {
    size_t row, count;
    bool linetopShown;
  };
  auto cell = newCell();
  // Only the row index decides the top line: row 0 hides it whether the section has one row or
  // three, and rows 1 and 2 of three show it. The other three lines stay hidden in each case.
  for (const Case& c : {Case{0, 1, false}, Case{0, 3, false}, Case{1, 3, true}, Case{2, 3, true}}) {
    cell->applyStyleAtRowDataSourceCount(c.row, c.count);
    EXPECT_EQ(!cell->linetop->isHidden(), c.linetopShown) << c.row << "/" << c.count;
    EXPECT_TRUE(cell->lineUp->isHidden() && cell->lineDown->isHidden() && cell->lineBottom->isHidden());
  }
  // The small-screen variant is loaded under its own identifier but used through the common fold
  // cell type, so its nib has to yield a KVStatusFoldCell or a class derived from it.
  auto fold = std::dynamic_pointer_cast<KVStatusFoldCell>(
      platform::ui::NibRegistry::shared().loadNibNamed(KVStatusFoldCellLittleScreen::kIdentifier).value());
  ASSERT_TRUE(fold);
  EXPECT_EQ(fold->circleView->layer()->cornerRadius(), 4.5);
  EXPECT_EQ(fold->circleView->layer()->borderWidth(), 1);
  fold->applyStyleAtRowDataSourceCount(1, 3);
  EXPECT_FALSE(fold->upLineView->isHidden());
  EXPECT_FALSE(fold->downLineView->isHidden()) << "a middle row shows both";
}

TEST_F(KVStatusCellsTest, RowsConfigureByTypeAndMeasureOnceThroughTheCache) {
  auto mission = item<ActivityEventFinish>(1101.5f);
  mission->event = TLEnergyEvent::initWithEventId("1000003");
  // Each item ends up alone in its own section, so its index in this list is also its section
  // number below. The single walk is an ordinary row here, unlike the neighbouring pair in the
  // fold test.
  auto host = show({item<ActivitySleeps>(-60, 400), word("plain", "", ""), word("linked", "bind://", "pic"), mission,
                    walk(600, 630)});
  auto& cache = ui::CellHeightCache::of(*host->table());
  // Five rows give four measurements: the two words, the mission and the walk. The sleep row takes
  // its fixed height and does not reach the cache's counter.
  const uint64_t measured = cache.measureCount();
  EXPECT_EQ(measured, 4u) << "the sleep row is 128 without measuring";
  EXPECT_EQ(host->table()->rectForRowAtIndexPath({0, 0}).size.height, 128);
  // Forces a second layout pass with unchanged data. Heights must come from the cache here, so the
  // counter stays at 4.
  host->table()->setNeedsLayout();
  host->table()->layoutIfNeeded();
  world_.settle();
  EXPECT_EQ(cache.measureCount(), measured) << "kept while the data stays";
  // A reload drops the kept heights, so the same four rows are measured again and the counter goes
  // from 4 to 8.
  host->table()->reloadData();
  world_.settle();
  EXPECT_EQ(cache.measureCount(), 2 * measured) << "a reload may bring other texts: measured again";

  auto plain = cellAt<KVStatusNewCell>(*host, {1, 0});
  auto linked = cellAt<KVStatusNewCell>(*host, {2, 0});
  ASSERT_TRUE(plain && linked);
  EXPECT_EQ(plain->selectionStyle(), platform::ui::TableViewCellSelectionStyle::none);
  EXPECT_TRUE(plain->detailImage->isHidden());
  EXPECT_EQ(plain->detailImageWidth, 0);
  EXPECT_EQ(linked->selectionStyle(), platform::ui::TableViewCellSelectionStyle::standard);
  EXPECT_FALSE(linked->detailImage->isHidden());
  EXPECT_EQ(linked->detailImage->frame().size.width, 100);
  EXPECT_DOUBLE_EQ(plain->icon->frame().midY(), plain->bounds().size.height / 2) << "a single word centres its icon";

  auto task = cellAt<KVStatusNewCell>(*host, {3, 0});
  // A mission is titled with its start time alone, while the walk below uses time().
  EXPECT_EQ(task->labelTitle->text(), host->sections()[3][0]->startTime());
  EXPECT_EQ(task->labelContent->text(), mission->event.discriptionForStatus());

  auto walked = cellAt<KVStatusNewCell>(*host, {4, 0});
  EXPECT_EQ(walked->labelTitle->text(), host->sections()[4][0]->time());
  EXPECT_FALSE(walked->labelContent->isHidden());
  EXPECT_EQ(walked->labelContent->text(),
            KVStatusNewCell::getLabelContentAttributeString(*host->sections()[4][0]).string());
  // The table has no row at {9, 9}. The call still answers 128, which shows that a sleep item's
  // height follows from its type and not from its place in the table.
  EXPECT_EQ(KVStatusNewCell::tableviewHeightWithModelForIndexPath(*host->table(), *host->sections()[0][0], {9, 9}),
            128);
}

TEST_F(KVStatusCellsTest, GoalRowsHighlightOnlyInSimplifiedChineseAndStartWithKeepGoing) {
  auto cell = newCell();
  // The order matters: the loop ends on zh-Hans, and the title and content checks after it read
  // the cell as that last pass configured it.
  for (const char* language : {"en", "zh-Hans"}) {
    platform::Preferences::standard().setObjectForKey(base::json::array({language}), "AppleLanguages");
    cell->configureWithModel(*model(item<ActivityStepsReachGoal>(552)));
    EXPECT_EQ(cell->selectionStyle() == platform::ui::TableViewCellSelectionStyle::none, std::string(language) == "en");
  }
  EXPECT_EQ(cell->labelTitle->text(), "reachStepGoalToday");
  EXPECT_EQ(cell->labelContent->text(), "keep_going_step") << "nobody's days: a streak of 1";
  EXPECT_EQ(cell->detailImageWidth, 100);
  // Reuses the cell that just showed the step goal, so the title and the content must both be
  // replaced by the burn texts.
  cell->configureWithModel(*model(item<ActivityBurnReachGoal>(600)));
  EXPECT_EQ(cell->labelTitle->text(), "reachBurnGoalToday");
  EXPECT_EQ(cell->labelContent->text(), "keep_going_consume");
}

// A goal row's title stays on one line, on the 4-inch phone too, in both
// languages: there it takes the row's width and the picture goes under it,
// beside the content, inside the row.
TEST_F(KVStatusCellsTest, AGoalRowsTitleKeepsToOneLineOnANarrowPhone) {
  // The language is process-wide state. It is read before the loop changes it and put back at the
  // end, so later tests do not inherit the last one tried.
  const std::string language = base::localizationLanguage();
  base::setLocalizationRoot(tarlin::test::sourceDirectory() + "/resources");
  constexpr double kUnbounded = std::numeric_limits<double>::infinity();
  auto cell = newCell();
  for (const char* tongue : {"zh-Hans", "en"}) {
    base::setLocalizationLanguage(tongue);
    // A braced list needs a single element type, so both goals are converted to the common item
    // type first.
    for (const ActivityTimelineItem& goal : {ActivityTimelineItem(item<ActivityStepsReachGoal>(552)),
                                             ActivityTimelineItem(item<ActivityBurnReachGoal>(600))}) {
      cell->configureWithModel(*model(goal));
      for (double width : {320.0, 375.0}) {
        SCOPED_TRACE(std::string(tongue) + ", " + std::to_string(int(width)) + ": " + cell->labelTitle->text());
        // The cell measures itself for the width and is then given exactly that height. The last
        // check in the loop therefore tests the measurement too: too small a height would leave a
        // view sticking out below.
        const double height = cell->sizeThatFits({width, kUnbounded}).height;
        cell->setFrame({{0, 0}, {width, height}});
        cell->setNeedsLayout();
        cell->layoutIfNeeded();
        const auto title = cell->labelTitle->frame();
        const auto picture = cell->detailImage->frame();
        const auto content = cell->labelContent->frame();
        // With no limit on the width the label does not wrap, so its natural height is that of one
        // line. A title wrapped in the cell would be taller than this.
        EXPECT_EQ(title.size.height, cell->labelTitle->sizeThatFits({kUnbounded, kUnbounded}).height) << "one line";
        EXPECT_FALSE(overlap(title, picture));
        EXPECT_FALSE(overlap(content, picture));
        EXPECT_LE(picture.maxX(), width);
        EXPECT_LE(std::max({title.maxY(), content.maxY(), picture.maxY()}), height);
      }
    }
  }
  base::setLocalizationLanguage(language);
}

TEST_F(KVStatusCellsTest, TheSleepCardShowsTheNightOrItsEmptyStateAndKeepsOneChart) {
  auto cell = std::dynamic_pointer_cast<KVStatusSleepCell>(
      platform::ui::NibRegistry::shared().loadNibNamed(KVStatusSleepCell::kIdentifier).value());
  ASSERT_TRUE(cell);
  auto row = model(item<ActivitySleeps>(-60, 400));
  // The night has stages and a good score but no minutes asleep. That alone must bring up the
  // empty state, with the general title instead of one drawn from the score.
  row->sleepTime = 0;
  row->sleepModel = night(85, true);
  cell->configureWithModel(*row);
  EXPECT_FALSE(cell->emptyView->isHidden());
  EXPECT_EQ(cell->sleepTitle->text(), "public_lastSleep");
  for (const auto& view : cell->ViewsShouldHiddenWhenEmpty) EXPECT_EQ(view->alpha(), 0.2);

  row->sleepTime = 160;
  row->sleepModel = night(85, false);
  cell->configureWithModel(*row);
  EXPECT_FALSE(cell->emptyView->isHidden()) << "minutes asleep without stages is empty too";

  row->sleepModel = night(85, true);
  // Configuring twice imitates a reused cell. The chart has to be kept or replaced, not added
  // again, or the container would hold two subviews.
  cell->configureWithModel(*row);
  cell->configureWithModel(*row);
  EXPECT_TRUE(cell->emptyView->isHidden());
  EXPECT_EQ(cell->sleepTitle->text(), "sleepWell");
  EXPECT_EQ(cell->startTImeLabel->text(), row->startTime());
  ASSERT_EQ(cell->sleepViewContainer->subviews().size(), 1u) << "one chart after two configurations";
  EXPECT_EQ(cell->sleepViewContainer->subviews()[0], cell->sleepView);
  EXPECT_FALSE(cell->sleepView->isUserInteractionEnabled()) << "the compact chart";
  EXPECT_EQ(cell->sleepView->stageBars()[0]->frame().size.height, 36);
  for (const auto& view : cell->ViewsShouldHiddenWhenEmpty) EXPECT_EQ(view->alpha(), 1);

  struct Case {
    int64_t score;
    std::string text;
  };
  // The cases sit on both sides of each boundary: 1 to 59, 60 to 79, 80 to 89 and 90 to 100 each
  // have a text. Scores outside 1 to 100, here 0, -3 and 101, get the error text. The score of 85
  // used above falls in the third band, hence sleepWell.
  for (const Case& c :
       {Case{0, "睡眠指数错误"}, Case{101, "睡眠指数错误"}, Case{-3, "睡眠指数错误"}, Case{1, "sleepNotWell"},
        Case{59, "sleepNotWell"}, Case{60, "sleepGenerally"}, Case{79, "sleepGenerally"}, Case{80, "sleepWell"},
        Case{89, "sleepWell"}, Case{90, "sleepVeryWell"}, Case{100, "sleepVeryWell"}}) {
    EXPECT_EQ(KVStatusSleepCell::sleepDescriptionWithSleepScore(c.score), c.text) << c.score;
  }
}

// On the development world's synchronised week the streaks pass 1.
class KVStatusCellsOnTheWeekTest : public KVStatusCellsTest {
 protected:
  KVStatusCellsOnTheWeekTest() : KVStatusCellsTest(true) {}
};

TEST_F(KVStatusCellsOnTheWeekTest, FromTheSecondDayOnTheGoalRowCountsTheDays) {
  const uint64_t days = KVReachGoalObserver::shareInstance()->continuousDaysStepReachGoal();
  // A streak of 1 would show the keep-going text instead, so the test stops unless the world's
  // data gives at least two days. The expected text is built from the observer's own count, not
  // from a fixed number.
  ASSERT_GE(days, 2u);
  auto cell = newCell();
  cell->configureWithModel(*model(item<ActivityStepsReachGoal>(552)));
  EXPECT_EQ(cell->labelContent->text(), base::stringWithFormat("reach_goal_step_days", static_cast<int>(days)));
}

}  // namespace

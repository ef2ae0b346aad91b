// The day page's step, calorie and sleep cards: their texts, goal titles and
// badges, marks and tip cards, what a reused card drops, figures that are no
// numbers, and the basal-energy explanation.
#include "screens/dayweek/KVDayDetailStepCell.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "DayPageFixture.h"
#include "base/Format.h"
#include "activity/KVDayDetailChartSleepView.h"
#include "activity/KVDayDetailCurveGraphView.h"
#include "activity/KVDayDetailPanels.h"
#include "activity/KVDayDetailTipsView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Window.h"
#include "screens/dayweek/DayWeekScreens.h"
#include "screens/dayweek/KVDayDetailSleepCell.h"
#include "screens/dayweek/detail/DetailViews.h"
#include "support/ui/ScreenWorld.h"
#include "ui/style/UIColorExtension.h"

namespace {

using tarlin::test::ScreenWorld;
using namespace tarlin::test::daypage;

const Tips kTip{"Walk more", "A short walk after lunch helps.", true};

// Loads the cards from their interface files into a window, as the screens do. The member world_
// is built before the constructor's body runs, so the files are registered in a world that already
// exists.
class KVDayDetailCardsTest : public ::testing::Test {
 protected:
  KVDayDetailCardsTest() {
    // EXPECT and not ASSERT: a fatal assertion returns from its function, which a constructor does
    // not allow.
    EXPECT_TRUE(activity::registerActivityInterfaceFiles().ok());
    EXPECT_TRUE(screens::dayweek::registerDayWeekScreens().ok());
  }

  // Loads one top-level view of the interface file; variant 0 is the card with data, 1 the empty
  // one. A view of another class gives null and a recorded failure, but the test runs on, so
  // callers assert the result before using it. The card is put in the window and settled so that
  // its layout has run.
  template <class T>
  std::shared_ptr<T> card(const char* nib, size_t variant = 0) {
    auto made = std::dynamic_pointer_cast<T>(screens::dayweek::topLevelView(nib, variant));
    EXPECT_NE(made, nullptr);
    if (made) {
      made->setFrame({{0, 0}, {375, 500}});
      world_.keyWindow()->addSubview(made);
      world_.settle();
    }
    return made;
  }
  // Looks at the direct subviews of the content view only, which is enough to notice an earlier
  // chart left in a reused card.
  static size_t curves(platform::ui::TableViewCell& card) {
    size_t found = 0;
    for (const auto& view : card.contentView()->subviews()) {
      if (view->isKindOfClass("KVDayDetailCurveGraphView")) ++found;
    }
    return found;
  }

  ScreenWorld world_;
};

// Both cases go through the same two cards, so the second also checks that the titles and badges
// of a reached goal are taken back.
TEST_F(KVDayDetailCardsTest, StepAndCalorieCardsShowTheirFiguresAndGoal) {
  auto steps = card<KVDayDetailStepCell>(KVDayDetailStepCell::kIdentifier);
  auto kcal = card<KVDayDetailCousumeCell>(KVDayDetailCousumeCell::kIdentifier);
  ASSERT_TRUE(steps && kcal);
  // Before any model: the fixed texts and the placeholder made with 65.
  EXPECT_EQ(steps->headerStepSubleLabel->text(), "(day_detail_step_title)");
  EXPECT_EQ(steps->headerExceedPercentLabel->text(), base::stringWithFormat("day_detail_steps_exceed_percent", 65));
  EXPECT_EQ(kcal->headerConsumeExceedPercentLabel->text(),
            base::stringWithFormat("day_detail_consume_exceed_percent", 65));
  EXPECT_EQ(kcal->headerKcalLabel->text(), "(day_detail_consume_kcal)");
  EXPECT_EQ(kcal->baseConsumeTitleLabel->text(), "day_detail_consume_base");
  EXPECT_EQ(kcal->activeConsumeKcalLabel->text(), "day_detail_consume_kcal");
  // Half a point, a hairline.
  EXPECT_EQ(kcal->sepratorView->frame().size.width, 0.5);

  // Totals far above and below any default goal.
  struct Case {
    const char* name;
    double steps, kcal, basal;
    const char* stepsText;
    const char* kcalText;
    const char* basalText;
    const char* activeText;
    const char* stepTitle;
    const char* kcalTitle;
  };
  // Figures are rounded, not cut: 100234.6 shows 100235 and 50.6 shows 51. The active part is the
  // total less the basal part: 6000.4 - 1500.4 = 4500, and 50.6 - 20 = 30.6, shown as 31.
  const Case cases[] = {
      {"both goals reached", 100234.6, 6000.4, 1500.4, "100235", "6000", "1500", "4500", "reachStepGoal",
       "day_detail_reach_burn_goal"},
      {"neither", 10.2, 50.6, 20, "10", "51", "20", "31", "day_detail_steps_title", "day_detail_consume"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copies the date out before the temporary model is gone. It is yesterday, the day the fixture
    // gives its models.
    const base::Date date = *day(hours(1), night())->dataDate;
    auto row = std::make_shared<KVSuggestionLogicModel>();
    row->stepTitle = row->consumeTitle = kTip.title;
    row->stepContent = row->consumeContent = kTip.content;
    row->show = true;
    // The height is given before the model, because setting the model makes the tip card, and its
    // frame is checked below without another layout.
    steps->tipsViewHeight = 120;
    steps->setStepModel(
        KVDayDetailStepModel::initStepArrayWithTotalStepsWithDateWithModel(hours(24), c.steps, date, row));
    kcal->tipsViewHeight = 120;
    kcal->setConsumeModel(KVDayDetailConsumeModel::initConsumeArrayWithTotalConsumeWithBaseConsumeWithDateWithModel(
        hours(24), c.kcal, c.basal, date, row));
    EXPECT_EQ(steps->headerStepNumberLabel->text(), c.stepsText) << "no decimals";
    EXPECT_EQ(kcal->headerConsumeNumberLabel->text(), c.kcalText);
    EXPECT_EQ(kcal->baseConsumeContentLabel->text(), c.basalText);
    EXPECT_EQ(kcal->activeConsumeContentLabel->text(), c.activeText);
    EXPECT_EQ(steps->headerStepTitleLabel->text(), c.stepTitle);
    EXPECT_EQ(kcal->headerConsumeLabel->text(), c.kcalTitle);
    // Comparing with a std::string compares the characters; two plain literals would compare by
    // address. The badge shows exactly when the title is the one for a reached goal.
    EXPECT_EQ(steps->achieveGoalImageView->isHidden(), c.stepTitle != std::string("reachStepGoal"));
    EXPECT_EQ(kcal->achieveGoalImageView->isHidden(), c.kcalTitle != std::string("day_detail_reach_burn_goal"));
    // Found at position 0, so the step text opens with its left part. The calorie text need only
    // contain its right part somewhere.
    EXPECT_EQ(steps->headerExceedPercentLabel->text().find("day_detail_steps_exceed_percent_left"), 0u);
    EXPECT_NE(kcal->headerConsumeExceedPercentLabel->text().find("day_detail_consume_exceed_percent_right"),
              std::string::npos);
    // The tip cards, in each card's colour, as high as the table said.
    ASSERT_TRUE(steps->tipsView && kcal->tipsView);
    EXPECT_EQ(steps->tipsView->frame().size, (platform::ui::Size{200, 120}));
    EXPECT_EQ(steps->tipsView->tipTitleLabel->attributedText()->runs()[0].attributes.foregroundColor,
              UIColorExtension::colorWithHEXStr("2D62F5"));
    EXPECT_EQ(kcal->tipsView->tipTitleLabel->attributedText()->runs()[0].attributes.foregroundColor,
              UIColorExtension::colorWithHEXStr("F86D39"));
    EXPECT_EQ(steps->tipsView->tipContentLabel->text(), *kTip.content);
  }
}

TEST_F(KVDayDetailCardsTest, AReusedCardShowsOnlyTheNewDaysChartAndTip) {
  auto steps = card<KVDayDetailStepCell>(KVDayDetailStepCell::kIdentifier);
  auto sleep = card<KVDayDetailSleepCell>(KVDayDetailSleepCell::kIdentifier);
  ASSERT_TRUE(steps && sleep);
  // Scores of 10, 1 and 4 are all below the limits of 15, 3 and 10, so this night shows its marks.
  // The second night's 40, 20 and 40 are above them and must clear the marks again.
  auto first = day(hours(24), night(), kTip, 10234.6,
                   {{"sleepDurationScore", 10}, {"deepSleepRatioScore", 1}, {"awakeDurationScore", 4}});
  steps->setStepModel(first->dayDetailStepModel);
  sleep->configeWithModel(first->dayDetailSleepModel);
  ASSERT_TRUE(steps->tipsView && sleep->tipsView);
  EXPECT_FALSE(sleep->deepSleepBadView->isHidden());

  auto second = day(hours(12), night(), std::nullopt, 5000,
                    {{"sleepDurationScore", 40}, {"deepSleepRatioScore", 20}, {"awakeDurationScore", 40}});
  steps->setStepModel(second->dayDetailStepModel);
  sleep->configeWithModel(second->dayDetailSleepModel);
  EXPECT_EQ(curves(*steps), 1u) << "one chart, the new day's";
  // One point for each hourly entry: 12 for the new day, where the earlier one had 24.
  EXPECT_EQ(steps->curveGraphView->pointsArray.size(), 12u);
  EXPECT_EQ(steps->tipsView, nullptr);
  EXPECT_TRUE(steps->tipsViewContainer->subviews().empty()) << "the earlier day's tip card is gone";
  EXPECT_EQ(sleep->sleepChartView->subviews().size(), 1u);
  EXPECT_TRUE(sleep->sleepTipsView->subviews().empty());
  for (const auto& mark : {sleep->sleepAllTimeBadView, sleep->deepSleepBadView, sleep->awakeSleepBadView}) {
    EXPECT_TRUE(mark->isHidden()) << mark->accessibilityIdentifier();
  }
  // Without a model nothing changes.
  steps->setStepModel(nullptr);
  sleep->configeWithModel(nullptr);
  EXPECT_EQ(steps->headerStepNumberLabel->text(), "5000");
  EXPECT_EQ(sleep->sleepChartView->subviews().size(), 1u);
}

// Runs four nights through one card, so each case also has to replace what the case before it left
// in the labels and marks.
TEST_F(KVDayDetailCardsTest, TheSleepCardsFiguresAndMarks) {
  auto sleep = card<KVDayDetailSleepCell>(KVDayDetailSleepCell::kIdentifier);
  ASSERT_TRUE(sleep);
  EXPECT_EQ(sleep->sleepUnitLabel->text(), "(public_minute)");
  EXPECT_EQ(sleep->sleepQualityLabel->text(), "day_detail_sleep_index");
  EXPECT_EQ(sleep->awakeSleepLabel->text(), "dynamic_sleep_active");
  EXPECT_EQ(sleep->lineBeforeAwakeWidthConstraint->constant(), 0.5);

  struct Case {
    const char* name;
    base::json figures;
    const char* start;
    const char* stop;
    const char* asleep;
    bool durationMark, deepMark, awakeMark;
  };
  // Times are minutes from midnight and may be negative: -90 + 1440 = 1350, or 22:30. A length of
  // 437 minutes is 7 hours and 17 minutes; a part that is 0 is left out, so 420 shows hours alone
  // and 45 minutes alone. A score is marked only below its limit: 14.9 is, 15 is not. In the last
  // case a text, a missing stop time and a negative length all fall back to 0.
  const Case cases[] = {
      {"a night before midnight",
       {{"sleepStartTime", -90},
        {"sleepStopTime", 450},
        {"sleepAllTime", 437},
        {"sleepDurationScore", 14.9},
        {"deepSleepRatioScore", 2.5},
        {"awakeDurationScore", 9},
        {"sleepStartScore", 1}},
       "22:30",
       "07:30",
       " 7 public_hour 17 public_minutes",
       true,
       true,
       true},
      {"scores at their limits",
       {{"sleepStartTime", 30},
        {"sleepStopTime", 450},
        {"sleepAllTime", 420},
        {"sleepDurationScore", 15},
        {"deepSleepRatioScore", 3},
        {"awakeDurationScore", 10}},
       "00:30",
       "07:30",
       " 7 public_hour",
       false,
       false,
       false},
      {"a short nap",
       {{"sleepStartTime", 600},
        {"sleepStopTime", 645},
        {"sleepAllTime", 45},
        {"sleepDurationScore", 20},
        {"deepSleepRatioScore", 30},
        {"awakeDurationScore", 30}},
       "10:00",
       "10:45",
       " 45 public_minutes",
       false,
       false,
       false},
      {"figures that are no numbers or negative",
       {{"sleepStartTime", "late"},
        {"sleepAllTime", -30},
        {"sleepDurationScore", 40},
        {"deepSleepRatioScore", 30},
        {"awakeDurationScore", 30}},
       "00:00",
       "00:00",
       " 0 public_minutes",
       false,
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases are const, so the shared quality index goes into a copy. Its 81.5 is rounded up to
    // 82.
    base::json figures = c.figures;
    figures["sleepQualityIndex"] = 81.5;
    // The stages are the same in every case, the short nap included, so the differing times and
    // lengths in the labels come from the figures and not from the chart's data.
    auto model = day(hours(24), night(), std::nullopt, 100, figures);
    sleep->configeWithModel(model->dayDetailSleepModel);
    EXPECT_EQ(sleep->sleepStartTimeContentLabel->text(), c.start);
    EXPECT_EQ(sleep->sleepStopTimeContentLabel->text(), c.stop);
    EXPECT_EQ(sleep->sleepAllTimeContentLabel->text(), c.asleep);
    EXPECT_EQ(sleep->sleepScoreLabel->text(), "82");
    EXPECT_EQ(!sleep->sleepAllTimeBadView->isHidden(), c.durationMark);
    EXPECT_EQ(!sleep->deepSleepBadView->isHidden(), c.deepMark);
    EXPECT_EQ(!sleep->awakeSleepBadView->isHidden(), c.awakeMark);
    // Holds in the first case too, where the other three marks are all showing.
    EXPECT_TRUE(sleep->lightSleepBadView->isHidden()) << "light sleep has no mark";
    auto chart = std::dynamic_pointer_cast<KVDayDetailChartSleepView>(sleep->sleepChartView->subviews().front());
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->frame(), (platform::ui::Rect{{0, 0}, {375, 130}}));
    EXPECT_FALSE(chart->stageBars().empty());
  }
  // A score read as a 32-bit number; a text that is none marks nothing.
  EXPECT_EQ(KVDayDetailSleepCell::scoreOf("14.9"), 14.9f);
  EXPECT_FALSE(KVDayDetailSleepCell::scoreOf("abc"));
  // Number parsers commonly accept this text as NaN, so it has to be turned away explicitly.
  EXPECT_FALSE(KVDayDetailSleepCell::scoreOf("nan"));
  // A valid number, but beyond the largest 32-bit float, about 3.4e38, so it gives no score.
  EXPECT_FALSE(KVDayDetailSleepCell::scoreOf("1e60"));
}

TEST_F(KVDayDetailCardsTest, ASleepTipShowsOnlyForANightWithASuggestion) {
  auto sleep = card<KVDayDetailSleepCell>(KVDayDetailSleepCell::kIdentifier);
  ASSERT_TRUE(sleep);
  sleep->tipsViewHeight = 150;
  sleep->configeWithModel(day(hours(24), night(), kTip)->dayDetailSleepModel);
  ASSERT_TRUE(sleep->tipsView);
  EXPECT_EQ(sleep->tipsView->frame(), (platform::ui::Rect{{0, 0}, {375, 150}}));
  EXPECT_EQ(sleep->tipsView->tipTitleLabel->attributedText()->runs()[0].attributes.foregroundColor,
            UIColorExtension::colorWithHEXStr("9348DC"))
      << "the tip card's own purple";
  // The container's place is set by the layout, which has to run before its origin is read.
  sleep->layoutIfNeeded();
  EXPECT_EQ(sleep->sleepTipsView->frame().origin.y, 420);
  // A title without content is not enough, even with show set. The card still holds the tip from
  // the night before, so this also checks its removal.
  sleep->configeWithModel(day(hours(24), night(), Tips{"title", std::nullopt, true})->dayDetailSleepModel);
  EXPECT_EQ(sleep->tipsView, nullptr);
}

// A negative total, infinity and NaN must each show as 0. Converting infinity or NaN to an integer
// is undefined in C++, so such figures cannot simply be rounded and cast.
TEST_F(KVDayDetailCardsTest, BadTotalsShowZero) {
  auto steps = card<KVDayDetailStepCell>(KVDayDetailStepCell::kIdentifier);
  auto kcal = card<KVDayDetailCousumeCell>(KVDayDetailCousumeCell::kIdentifier);
  ASSERT_TRUE(steps && kcal);
  for (double bad : {-5.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(bad);
    // The fields are filled directly instead of through the model's initialiser, so the bad figure
    // reaches the card unchanged. The entries are good, which leaves the total as the one thing
    // wrong.
    auto step = std::make_shared<KVDayDetailStepModel>();
    step->stepsArray = hours(3);
    step->totalSteps = bad;
    steps->setStepModel(step);
    EXPECT_EQ(steps->headerStepNumberLabel->text(), "0");
    auto consume = std::make_shared<KVDayDetailConsumeModel>();
    consume->consumeArray = hours(3);
    // The active part is set as well, since nothing derives it from the other two here.
    consume->totalConsume = consume->baseConsume = consume->activeConsume = bad;
    kcal->setConsumeModel(consume);
    EXPECT_EQ(kcal->headerConsumeNumberLabel->text(), "0");
    EXPECT_EQ(kcal->baseConsumeContentLabel->text(), "0");
    EXPECT_EQ(kcal->activeConsumeContentLabel->text(), "0");
  }
}

TEST_F(KVDayDetailCardsTest, EmptyVariantsShowTheirTextAndTheBasalButtonItsExplanation) {
  auto steps = card<KVDayDetailStepCell>(KVDayDetailStepCell::kIdentifier, 1);
  auto kcalEmpty = card<KVDayDetailCousumeCell>(KVDayDetailCousumeCell::kIdentifier, 1);
  auto sleep = card<KVDayDetailSleepCell>(KVDayDetailSleepCell::kIdentifier, 1);
  ASSERT_TRUE(steps && kcalEmpty && sleep);
  EXPECT_EQ(steps->emptyLabel->text(), "day_detail_steps_empty");
  EXPECT_EQ(kcalEmpty->emptyLabel->text(), "day_detail_consume_empty");
  EXPECT_EQ(sleep->noSleepDataLabel->text(), "day_detail_sleep_empty");
  // A table finds cards to reuse by their identifier, and an empty one keeps these out of that
  // pool.
  EXPECT_TRUE(steps->reuseIdentifier().empty() && sleep->reuseIdentifier().empty())
      << "an empty card never comes back as a data card";

  auto kcal = card<KVDayDetailCousumeCell>(KVDayDetailCousumeCell::kIdentifier);
  ASSERT_TRUE(kcal && kcal->popView);
  // Kept from before the tap, so the last check can tell the same view from one made anew by the
  // button.
  auto explanation = kcal->popView;
  world_.settle();
  ASSERT_TRUE(world_.driver().tap(kcal->baseConsumeButton));
  // The explanation goes into the window and not into the card, so it covers the whole screen and
  // the card's bounds do not limit it.
  EXPECT_EQ(explanation->superview(), world_.keyWindow());
  EXPECT_EQ(explanation->frame(), world_.keyWindow()->bounds());
  EXPECT_EQ(kcal->popView, explanation) << "made once, when the card loaded";
}

}  // namespace

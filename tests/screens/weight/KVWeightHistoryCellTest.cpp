// The history curves on the history screen of the development world: the
// column read while panning through real hit testing, the labels and empty
// states, the delegate's times and the swipe event.
#include "screens/weight/KVWeightHistoryCell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "WeightWorld.h"
#include "base/Format.h"
#include "screens/common/KVBodyFatScaleDashedView.h"
#include "screens/common/KVBodyFatScaleWeightChartView.h"
#include "screens/weight/KVWeightHistoryViewController.h"

namespace weighttest {
namespace {

using platform::ui::Point;

// Keeps the reported dates in order. The cell reports once per curve, so reading one column adds
// six equal entries, and the tests count in sixes.
class Recorder : public KVWeightHistoryCellDelegate {
 public:
  void createTimeForCurrentWeightRecord(base::Date date) override { times.push_back(date); }
  std::vector<base::Date> times;
};

class KVWeightHistoryCellTest : public WeightWorld {
 protected:
  // No band, scale or run: the cards and curves read only what a test stores.
  KVWeightHistoryCellTest() : WeightWorld(SignedInOnly{}) {}
  // Stores the screen in the fixture first, because cell() looks the table up through it. The
  // world must settle before the table has a visible cell to return. The result can be null, so
  // callers assert it.
  std::shared_ptr<KVWeightHistoryCell> open(const std::string& memberId) {
    screen = KVWeightHistoryViewController::initWithMemberId(memberId);
    world.showInNavigation(screen);
    world.settle();
    return cell();
  }
  // Null stands for three cases: the table is gone, it shows no cell, or its first visible cell
  // has another type. The screen must have been opened before the call.
  std::shared_ptr<KVWeightHistoryCell> cell() const {
    auto table = screen->tableView.lock();
    if (!table || table->visibleCells().empty()) return nullptr;
    return std::dynamic_pointer_cast<KVWeightHistoryCell>(table->visibleCells().front());
  }
  // Drags the strip right by `weighings` columns (older weighings come in).
  void scrollBack(KVWeightHistoryCell& history, double weighings) {
    // One column is pointDistance wide, so 3 columns on a 375 wide cell are a drag of about 119.7
    // points. A negative count drags left, towards newer weighings. The wait runs just past
    // kMoveDuration so that callers read the strip at rest. A failed ASSERT leaves this helper but
    // not the calling test.
    const double d = KVWeightHistoryCell::pointDistance(history.bounds().size.width);
    ASSERT_TRUE(world.driver().drag(history.curveScrollView, {weighings * d, 0}));
    world.advance(KVWeightHistoryCell::kMoveDuration + 0.1);
  }
  // Each weighing differs from its neighbours in every value, so a label shows which weighing was
  // read. Element 6 has 76 kg, 20.6 fat and visceral 11. The tests store the list oldest first, so
  // the last element is the newest.
  static std::vector<Weighing> series(size_t count) {
    std::vector<Weighing> list;
    for (size_t i = 0; i < count; ++i) {
      const double k = static_cast<double>(i);
      list.push_back({.kg = 70 + k,
                      .fat = 20 + k / 10,
                      .bmi = 22 + k / 10,
                      .muscle = 38 + k / 10,
                      .bone = 2.5 + k / 100,
                      .water = 55 + k / 10,
                      .visceral = 5 + static_cast<int64_t>(i)});
    }
    return list;
  }

  std::shared_ptr<KVWeightHistoryViewController> screen;
};

TEST_F(KVWeightHistoryCellTest, OneWeighingIsReadAtOnceAndStaysReadAtTheLeftEnd) {
  storeMember("h1", "Lin");
  const auto times = storeWeighings("h1", {{.kg = 70.4, .bmi = 22.3}}, newestTime());
  auto history = open("h1");
  ASSERT_TRUE(history && history->curveScrollView);
  // Nine columns share the width left after the 16 point margin: 359 / 9 = 39.889.
  const double d = (375 - 16) / 9.0;
  EXPECT_NEAR(d, 39.889, 1e-3);
  // With one weighing the strip is one column wider than the screen, so the largest offset is d,
  // and the strip opens there.
  EXPECT_NEAR(history->curveScrollView->contentSize().width, 375 + d, 1e-9);
  EXPECT_NEAR(history->curveScrollView->contentOffset().x, d, 1e-9);
  ASSERT_EQ(history->pointArrays[0].size(), 1u);
  // The point lies at 398.889 in the strip. At offset 39.889 that is 359 on the screen, 16 points
  // from the right edge, where a column is read.
  EXPECT_NEAR(history->pointArrays[0][0].x, 375 + d - 16, 1e-9);
  EXPECT_EQ(history->contentLabels[0]->text(), "70.4 profile_detail_kg");
  EXPECT_EQ(history->stateLabels[0]->text().rfind("BMI22.3 ", 0), 0u);
  EXPECT_EQ(screen->createTime, times[0]);
  EXPECT_EQ(history->curveScrollView->frame().size.height, KVWeightHistoryCell::kCellHeight);

  // Asks for two columns although there is room for one, so the strip must stop at 0. The point
  // then lies at 398.889, beyond the visible 375, and no column is at the reading position. The
  // labels must keep the last weighing read instead of going blank.
  scrollBack(*history, 2);
  EXPECT_EQ(history->curveScrollView->contentOffset().x, 0);
  EXPECT_EQ(history->contentLabels[0]->text(), "70.4 profile_detail_kg");
}

TEST_F(KVWeightHistoryCellTest, ScrollingBackThreeColumnsReadsTheFourthNewestInEveryCurve) {
  storeMember("h10", "Lin");
  const auto list = series(10);
  const auto times = storeWeighings("h10", list, newestTime());
  auto history = open("h10");
  ASSERT_TRUE(history);
  auto recorder = std::make_shared<Recorder>();
  // Set after the opening read, so the recorder holds just what the drag causes.
  history->delegate = recorder;

  scrollBack(*history, 3);
  // Index 6 of ten: 76.0 kg, 20.6 % fat and visceral 11, shown as "11.0 ".
  const Weighing& w = list[10 - 4];  // oldest first: the fourth newest
  // Each column the finger passed was read; the last six reports are the fourth newest's.
  ASSERT_GE(recorder->times.size(), 6u);
  EXPECT_EQ(std::vector<base::Date>(recorder->times.end() - 6, recorder->times.end()),
            std::vector<base::Date>(6, times[10 - 4]));
  EXPECT_EQ(history->contentLabels[0]->text(), base::stringWithFormat("%.1f profile_detail_kg", w.kg));
  EXPECT_EQ(history->contentLabels[1]->text(), base::stringWithFormat("%.1f %%", w.fat));
  EXPECT_EQ(history->contentLabels[5]->text(), base::stringWithFormat("%.1f ", static_cast<double>(w.visceral)));
  for (int g = 0; g < KVWeightHistoryCell::kGraphCount; ++g) {
    SCOPED_TRACE(g);
    // The point arrays run newest first, the opposite of the stored list, so index 3 here is the
    // same weighing as list[6].
    const Point p = history->pointArrays[g][3];
    // The marker stays at x = 359 while the strip moves beneath it; only its height follows the
    // curve.
    EXPECT_EQ(history->pointViews[g]->center(), (Point{375 - 16, p.y}));
    // The line starts 7.5 below the point's centre and ends at y = 100. For p.y = 40 it would
    // start at 47.5 and be 52.5 high.
    EXPECT_EQ(history->lines[g]->frame().origin.y, p.y + 7.5);
    EXPECT_EQ(history->lines[g]->frame().size.height, 100 - (p.y + 7.5));
  }
}

TEST_F(KVWeightHistoryCellTest, TheColumnReadsAPointWithinSevenAndAHalfPointsBothEndsIncluded) {
  storeMember("hw", "Lin");
  storeWeighings("hw", series(3), newestTime());
  auto history = open("hw");
  ASSERT_TRUE(history);
  auto recorder = std::make_shared<Recorder>();
  history->delegate = recorder;
  const double d = KVWeightHistoryCell::pointDistance(375);
  const double rightEnd = history->curveScrollView->contentOffset().x;
  struct Case {
    double offset;
    size_t reports;
  };
  // At the right end the newest point is exactly at the reading position. Moving 7.5 away still
  // reads it and 7.6 does not. The third case is 7.5 short of the second newest point. The last
  // lies midway, about 19.9 from either point, so nothing is read.
  const Case cases[] = {{rightEnd - 7.5, 6}, {rightEnd - 7.6, 0}, {rightEnd - d + 7.5, 6}, {rightEnd - d / 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    recorder->times.clear();
    // The reports are counted straight after the call, with no clock advance, so the read has to
    // happen inside setContentOffset.
    history->curveScrollView->setContentOffset({c.offset, 0});
    EXPECT_EQ(recorder->times.size(), c.reports);
  }
}

TEST_F(KVWeightHistoryCellTest, ZeroBmiAndWeightOnlyWeighingsShowTheirEmptyStatesWhileRead) {
  storeMember("hz", "Lin");
  storeWeighings(
      "hz", {{.kg = 71}, {.kg = 70, .fat = 0, .bmi = 0, .muscle = 0, .bone = 0, .water = 0, .visceral = 0}, {.kg = 69}},
      newestTime());
  auto history = open("hz");
  ASSERT_TRUE(history);
  // The newest weighing gives just 69 kg. Values left out must not raise the empty states; the
  // explicit zeros of the middle weighing do.
  for (int g = 0; g < KVWeightHistoryCell::kGraphCount; ++g) EXPECT_TRUE(history->zeroViews[g]->isHidden()) << g;

  scrollBack(*history, 1);
  EXPECT_EQ(history->contentLabels[0]->text(), "70.0 profile_detail_kg");
  EXPECT_EQ(history->stateLabels[0]->text(), "weight_bmi_none");
  // The first curve draws the weight, which is 70 here, so its empty view stays hidden. The zero
  // BMI shows only in the state label.
  EXPECT_TRUE(history->zeroViews[0]->isHidden());
  for (int g = 1; g < KVWeightHistoryCell::kGraphCount; ++g) {
    EXPECT_FALSE(history->zeroViews[g]->isHidden()) << g;
    EXPECT_FALSE(history->zeroLabels[g]->text().empty()) << g;
  }
  EXPECT_EQ(history->zeroLabels[1]->text(), "weight_bfr_none");

  // Back on the newest weighing the views must hide again: they follow the column being read and
  // must not stick once shown.
  scrollBack(*history, -1);
  for (int g = 1; g < KVWeightHistoryCell::kGraphCount; ++g) EXPECT_TRUE(history->zeroViews[g]->isHidden()) << g;
}

TEST_F(KVWeightHistoryCellTest, PercentagesStayAndWeightsFollowTheUsersUnit) {
  storeMember("hp", "Lin");
  storeWeighings("hp", {{.kg = 70, .fat = 20.5, .bone = 2.5}}, newestTime());
  // Chosen before the screen opens, so the labels are first written in pounds.
  useUnit(KVWeightUnit::pound);
  auto history = open("hp");
  ASSERT_TRUE(history);
  EXPECT_EQ(history->contentLabels[1]->text(), "20.5 %");
  // 2.5 kg is 5.51 pounds and 70 kg is 154.32, each shown with one decimal. The bone curve is a
  // weight and follows the unit, while fat is a percentage and keeps its value.
  EXPECT_EQ(history->contentLabels[3]->text(), "5.5 profile_detail_pound");
  EXPECT_EQ(history->contentLabels[0]->text(), "154.3 profile_detail_pound");
  // 143.3 pounds is 65 kg, five below the single weighing. This label has no space before the
  // unit, unlike the content labels.
  EXPECT_EQ(history->dashView->weightLabel->text(), "143.3profile_detail_pound");
  // The curves keep the stored kilograms.
  EXPECT_EQ(history->charts[0]->pointMax(), 70);
  // The number and its unit are separate runs, so that the unit can have its own lighter font.
  const auto& runs = history->contentLabels[0]->attributedText()->runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].attributes.font, platform::graphics::Font::fontWithNameSize("PingFang-SC-Light", 12));
}

TEST_F(KVWeightHistoryCellTest, AMemberWithoutWeighingsSeesSixEmptyStatesAndNoStrip) {
  storeMember("he", "Tao");
  auto history = open("he");
  ASSERT_TRUE(history);
  EXPECT_FALSE(history->curveScrollView);
  // Listed in graph order. The first curve has no key for a missing weight and uses the BMI one.
  const char* keys[] = {"weight_bmi_none", "weight_bfr_none", "weight_mr_none",
                        "weight_br_none",  "weight_wr_none",  "weight_vr_none"};
  for (int g = 0; g < KVWeightHistoryCell::kGraphCount; ++g) {
    EXPECT_FALSE(history->zeroViews[g]->isHidden()) << g;
    EXPECT_EQ(history->zeroLabels[g]->text(), keys[g]);
    EXPECT_FALSE(history->zeroGraphs[g]->isHidden()) << g;
  }

  // A strip of an earlier configuration goes.
  storeMember("hf", "Lin");
  storeWeighings("hf", series(2), newestTime());
  // Configures the same cell again instead of opening a new screen, so whatever the earlier
  // configuration left behind would show.
  history->configRecordsGraph(KVWeightModel::initWithMemberId("hf"));
  ASSERT_TRUE(history->curveScrollView);
  // Holds the strip itself, because the cell drops its pointer and the test must still see that
  // the strip left its superview.
  auto strip = history->curveScrollView;
  history->configRecordsGraph(KVWeightModel::initWithMemberId("he"));
  EXPECT_FALSE(strip->superview());
  EXPECT_FALSE(history->curveScrollView);
}

TEST_F(KVWeightHistoryCellTest, GraphTypesMapToBodyIndexTypes) {
  // Matched by position with graphs: graph 1 gives 3, graph 5 gives 4. The values 6 and -1 lie
  // outside the six curves and fall back to 0, which graph 3 also gives.
  const int64_t expected[] = {5, 3, 2, 0, 1, 4, 0, 0};
  const int64_t graphs[] = {0, 1, 2, 3, 4, 5, 6, -1};
  for (size_t i = 0; i < std::size(graphs); ++i) {
    EXPECT_EQ(KVWeightHistoryCell::kpiTypeWithGraphType(graphs[i]), expected[i]) << graphs[i];
  }
}

TEST_F(KVWeightHistoryCellTest, EveryScrollCallRecordsTheSwipeEvent) {
  storeMember("hs", "Lin");
  storeWeighings("hs", series(4), newestTime());
  auto history = open("hs");
  ASSERT_TRUE(history);
  // Copies the log once so that begin and end belong to the same list. Opening the screen already
  // adds events, so the test compares against an earlier count instead of a fixed total.
  auto count = [] {
    const auto all = events();
    return std::count(all.begin(), all.end(), std::string("WeightSwipeChart"));
  };
  EXPECT_GE(count(), 1);  // the configuration's own call
  const auto before = count();
  history->curveScrollView->setContentOffset({10, 0});
  history->curveScrollView->setContentOffset({20, 0});
  history->curveScrollView->setContentOffset({-5, 0});  // outside: recorded, nothing read
  EXPECT_EQ(count(), before + 3);
}

TEST_F(KVWeightHistoryCellTest, TenThousandWeighingsAndBadValuesDrawDefinedCurves) {
  storeMember("hb", "Lin");
  auto history = open("hb");
  ASSERT_TRUE(history);
  KVWeightModel model = KVWeightModel::initWithMemberId("hb");
  const size_t n = 10000;
  // Fills the model directly, newest first, without going through storage. All lists must grow
  // together, since one index addresses the same weighing in each of them.
  for (size_t i = 0; i < n; ++i) {
    // The value is added to the weight. Index 0 becomes NaN, so the newest weighing is itself a
    // bad one. At 991 the weight is 60 + 31 / 4 - 3 = 64.75, a dip in the curve, not a negative
    // weight.
    const double bad = i % 997 == 0 ? std::numeric_limits<double>::quiet_NaN() : (i % 991 == 0 ? -3 : 0);
    model.allWeightRecords.push_back(60 + static_cast<double>(i % 40) / 4 + bad);
    model.allBMIRecords.push_back(i % 500 == 0 ? 0 : 21);
    model.allBFRRecords.push_back(i % 7 == 0 ? 0 : 20);
    model.allMuscleRateRecords.push_back(38);
    model.allBoneRateRecords.push_back(i % 3 == 0 ? std::numeric_limits<double>::infinity() : 2.8);
    model.allWaterRateRecords.push_back(55);
    model.allVisceralRateRecords.push_back(8);
    model.allCreateTime.push_back(base::Date{1.7e9 - static_cast<double>(i) * 3600});
  }
  auto recorder = std::make_shared<Recorder>();
  history->delegate = recorder;
  history->configRecordsGraph(model);
  world.settle();
  // One report per curve: configuring reads the newest column and does not walk through all ten
  // thousand.
  EXPECT_EQ(recorder->times.size(), 6u);
  for (int g = 0; g < KVWeightHistoryCell::kGraphCount; ++g) {
    ASSERT_EQ(history->pointArrays[g].size(), n);
    // NaN and infinite values must still give a finite height. ASSERT stops at the first bad point
    // instead of printing thousands of failures.
    for (const Point& p : history->pointArrays[g]) ASSERT_TRUE(std::isfinite(p.y));
  }
  // Moves 500 columns of 359 / 9 points from the right end, which brings index 500 to the reading
  // position. Any rounding in the product is tiny beside the 7.5 point window. The BMI at index
  // 500 is 0, since 500 % 500 == 0, hence the empty BMI text below.
  history->curveScrollView->setContentOffset(
      {history->curveScrollView->contentOffset().x - 500 * 39.88888888888889, 0});
  world.advance(0.5);
  EXPECT_EQ(recorder->times.back(), model.allCreateTime[500]);
  EXPECT_EQ(history->stateLabels[0]->text(), "weight_bmi_none");
}

}  // namespace
}  // namespace weighttest

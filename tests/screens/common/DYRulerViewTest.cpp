/*
 * Tests the ruler view on a simulated screen, and its position arithmetic without one. A Scale
 * object answers the ruler's questions as data source and records its reports as delegate. The
 * fixture puts the ruler into a window, then tests drag it, scroll it or force a layout, and
 * compare the strip's offset with the recorded reports. Time moves only when the world is
 * advanced, so a snap or a slowdown must be given time before it is checked. A layout also reports
 * a position, which is why tests clear the list before a gesture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "screens/common/DYRulerCollectionViewCell.h"
#include "screens/common/DYRulerView.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using platform::ui::IndexPath;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Size;

// A ruler's counts, labels and looks, recording every report as
// "major,minor,ended".
class Scale : public DYRulerViewDataSource, public DYRulerViewDelegate {
 public:
  int64_t majors = 30;
  int64_t minors = 10;
  int64_t labelStep = 1;
  std::optional<double> spacing = 10.0;
  // Left empty, this makes the ruler draw its minor marks; only an explicit false hides them.
  std::optional<bool> showMinor;
  std::vector<std::string> reports;

  int64_t numberOfMajorScaleInRulerView(DYRulerView&) override { return majors; }
  int64_t numberOfMinorScaleInRulerView(DYRulerView&) override { return minors; }
  std::string rulerViewTextOfMajorScaleAtIndex(DYRulerView&, int64_t index) override {
    // Index 0 with a step of 1 reads "1 kg", so labels run one step ahead of their index. With a
    // step of 1000 it reads "1000 kg".
    return std::to_string(index * labelStep + labelStep) + " kg";
  }
  std::optional<double> spacingBetweenMinorScaleInRulerView(DYRulerView&) override { return spacing; }
  std::optional<bool> rulerViewShouldShowMinorScale(DYRulerView&) override { return showMinor; }
  void rulerViewDidChangeScaleWithMajorScaleMinorScaleIsScrollEnded(DYRulerView&, int64_t major, int64_t minor,
                                                                    bool ended) override {
    reports.push_back(std::to_string(major) + "," + std::to_string(minor) + "," + (ended ? "end" : "move"));
  }
};

class DYRulerViewTest : public ::testing::Test {
 protected:
  // A 300 × 80 ruler on screen over `scale`.
  void show() {
    // Builds a new ruler and screen at each call, so one test can show several. `scale` must be
    // set up beforehand, because settling runs the first layout, which asks for the counts and may
    // already report.
    ruler = DYRulerView::initWithFrame(Rect::make(0, 200, 300, 80));
    ruler->dataSource = scale;
    ruler->delegate = scale;
    auto screen = std::make_shared<platform::ui::ViewController>();
    world.keyWindow()->setRootViewController(screen);
    screen->view()->addSubview(ruler);
    world.settle();
  }
  std::shared_ptr<platform::ui::CollectionView> strip() const { return ruler->collectionView(); }
  double offset() const { return strip()->contentOffset().x; }
  std::shared_ptr<DYRulerCollectionViewCell> cell(size_t item) const {
    return std::static_pointer_cast<DYRulerCollectionViewCell>(strip()->cellForItemAtIndexPath(IndexPath{0, item}));
  }

  tarlin::test::UiWorld world;
  tarlin::test::UiDriver driver{world.keyWindow()};
  std::shared_ptr<Scale> scale = std::make_shared<Scale>();
  std::shared_ptr<DYRulerView> ruler;
};

TEST_F(DYRulerViewTest, StripHasALeadInSegmentsAndATailSizedByWidthSpacingAndMinors) {
  show();
  // 30 majors make one lead-in, 29 segments and one tail: 31 items. The lead-in is half the width
  // less one spacing, 140; a segment is 10 minors × 10 = 100; the tail is 150 + 10 = 160. The
  // strip is then 140 + 2900 + 160 = 3200 long and scrolls at most 3200 - 300 = 2900, which puts
  // the last major, 29, exactly under the pointer.
  ASSERT_EQ(strip()->numberOfItemsInSection(0), 31u);
  const auto& layout = *strip()->collectionViewLayout();
  EXPECT_DOUBLE_EQ(layout.layoutAttributesForItemAtIndexPath(IndexPath{0, 0})->frame.size.width, 150 - 10);
  EXPECT_DOUBLE_EQ(layout.layoutAttributesForItemAtIndexPath(IndexPath{0, 1})->frame.size.width, 100);
  EXPECT_DOUBLE_EQ(layout.layoutAttributesForItemAtIndexPath(IndexPath{0, 29})->frame.origin.x, 140 + 28 * 100);
  EXPECT_DOUBLE_EQ(layout.layoutAttributesForItemAtIndexPath(IndexPath{0, 30})->frame.size.width, 150 + 10);
  EXPECT_DOUBLE_EQ(layout.layoutAttributesForItemAtIndexPath(IndexPath{0, 1})->frame.size.height, 80);
  // Major 0 stands under the pointer at offset 0: lead-in plus the segment's first spacing.
  EXPECT_DOUBLE_EQ(ruler->pointerImageView()->frame().origin.x + 2, 150);
  EXPECT_DOUBLE_EQ(ruler->pointerImageView()->frame().size.height, 50);
  EXPECT_DOUBLE_EQ(ruler->pointerImageView()->frame().origin.y, 30);
  EXPECT_EQ(ruler->minValue(), 1);
  EXPECT_EQ(ruler->maxValue(), 30);
}

TEST_F(DYRulerViewTest, SpacingIsClampedAndTruncatedAndCountsBelowOneEmptyTheStrip) {
  struct Case {
    std::optional<double> spacing;
    int64_t majors;
    int64_t minors;
    int64_t wantSpacing;
    size_t wantItems;
  };
  // A spacing of 7 is raised to 10, 12.9 is cut to 12, and a missing or not-a-number spacing
  // becomes 15. A count of zero or less, for majors or minors, leaves no items at all. A single
  // major gives two items, the lead-in and the tail, with no segment between them.
  const Case cases[] = {
      {7.0, 30, 10, 10, 31}, {12.9, 30, 10, 12, 31}, {std::nullopt, 30, 10, 15, 31},
      {NAN, 30, 10, 15, 31}, {30.0, 0, 10, 30, 0},   {30.0, 5, 0, 30, 0},
      {30.0, -4, 10, 30, 0}, {30.0, 5, -2, 30, 0},   {30.0, 1, 2, 30, 2},
  };
  for (const Case& c : cases) {
    // A new object for each row, so the reports belong to that row's ruler alone.
    scale = std::make_shared<Scale>();
    scale->spacing = c.spacing;
    scale->majors = c.majors;
    scale->minors = c.minors;
    show();
    SCOPED_TRACE(std::to_string(c.majors) + " majors, " + std::to_string(c.minors) + " minors");
    EXPECT_EQ(ruler->scaleSpacing(), c.wantSpacing);
    EXPECT_EQ(strip()->numberOfItemsInSection(0), c.wantItems);
    if (c.wantItems == 0) {
      // Neither the layout nor a drag reports anything without steps.
      driver.drag(strip(), Point{-40, 0});
      // The message is evaluated only when the check fails, that is when there is a first report
      // to print.
      EXPECT_TRUE(scale->reports.empty()) << scale->reports.front();
    }
  }
}

TEST_F(DYRulerViewTest, SegmentsMarkTheirPositionsAndLabelThePreviousMajor) {
  show();
  ASSERT_TRUE(cell(0) && cell(1) && cell(2));
  EXPECT_TRUE(cell(0)->label()->isHidden());
  EXPECT_TRUE(cell(0)->marks().empty());
  // Item 1: positions 1 to m, the first the major mark centred s from the left.
  ASSERT_EQ(cell(1)->marks().size(), 10u);
  // Position p is centred p spacings from the item's left edge. The major mark is 2 wide, so its
  // centre at 10 puts its left edge at 9; the minor beside it is 1 wide and starts at 19.5.
  EXPECT_EQ(cell(1)->marks()[0]->frame(), Rect::make(10 - 1, 1, 2, 20));
  EXPECT_EQ(cell(1)->marks()[1]->frame(), Rect::make(20 - 0.5, 1, 1, 10));
  EXPECT_EQ(cell(1)->label()->text(), "1 kg");
  // Other items: positions 0 to m.
  EXPECT_EQ(cell(2)->marks().size(), 11u);
  // An item is labelled with the major before its own number: item 2 asks for index 1, which reads
  // "2 kg".
  EXPECT_EQ(cell(2)->label()->text(), "2 kg");
  EXPECT_DOUBLE_EQ(cell(2)->label()->center().x, 10 + 0.5);
  EXPECT_DOUBLE_EQ(cell(2)->label()->center().y, 20 + 20);

  // The tail marks positions 0 and 1 only.
  ruler->initialMajorScaleIndex = 29;
  ruler->setNeedsLayout();
  world.settle();
  ASSERT_TRUE(cell(30));
  EXPECT_EQ(cell(30)->marks().size(), 2u);
  EXPECT_EQ(cell(30)->label()->text(), "30 kg");

  // Hidden minors leave empty views in their places.
  scale->showMinor = false;
  ruler->reloadData();
  world.settle();
  ASSERT_TRUE(cell(30));
  // The tail's first mark is position 0, a minor one, and its second is the major mark. Only the
  // first loses its size, and the number of marks stays the same.
  EXPECT_EQ(cell(30)->marks()[0]->frame().size, Size{});
  EXPECT_EQ(cell(30)->marks()[1]->frame().size, Size({2, 20}));
}

TEST(DYRulerViewPosition, SnapsToTheNearestStepInSinglePrecision) {
  struct Case {
    double offset;
    bool showMinor;
    int64_t limit;
    bool inRange;
    int64_t major;
    int64_t minor;
    float snapped;
  };
  // Spacing 10, 4 minors: a major interval is 40 points, a step 10.
  const Case cases[] = {
      {0, true, 29, true, 0, 0, 0.0f},         {14.9, true, 29, true, 0, 1, 0.25f},
      {15, true, 29, true, 0, 2, 0.5f},        {55, true, 29, true, 1, 2, 1.5f},
      {1160, true, 29, true, 29, 0, 29.0f},    {1161, true, 29, false, 0, 0, 29.0f},
      {-0.5, true, 29, false, 0, 0, 0.0f},     {-30, true, 29, false, 0, 0, -0.75f},
      {59, false, 29, true, 1, 0, 1.0f},       {61, false, 29, true, 2, 0, 2.0f},
      {2000, true, 28000, true, 50, 0, 50.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    auto position = DYRulerView::positionAtOffset(c.offset, 10, 4, c.showMinor, c.limit);
    ASSERT_TRUE(position);
    EXPECT_EQ(position->inRange, c.inRange);
    EXPECT_FLOAT_EQ(position->snapped, c.snapped);
    // Outside the range the major and minor mean nothing, so they are not compared.
    if (!c.inRange) continue;
    EXPECT_EQ(position->major, c.major);
    EXPECT_EQ(position->minor, c.minor);
  }
  // Zero minors or an offset that is not a number gives no position at all, which is different
  // from one out of range.
  EXPECT_FALSE(DYRulerView::positionAtOffset(10, 10, 0, true, 5));
  EXPECT_FALSE(DYRulerView::positionAtOffset(NAN, 10, 4, true, 5));
}

TEST(DYRulerViewPosition, EveryMinorOfALongRulerComesBackExactly) {
  // The weight ruler in pounds: 1,394 majors of 2 steps; and twelve months.
  for (int64_t minors : {2, 12}) {
    // Strides of 7 keep the loop short and still reach every minor index, as 7 shares no factor
    // with 2 or 12. Twelve minors take the offset beyond 217,000 points, where single precision
    // must still tell neighbouring steps apart.
    for (int64_t step = 0; step < 1394 * minors; step += 7) {
      auto position = DYRulerView::positionAtOffset(double(step) * 13, 13, minors, true, 1400);
      ASSERT_TRUE(position && position->inRange);
      ASSERT_EQ(position->major * minors + position->minor, step);
    }
  }
}

TEST_F(DYRulerViewTest, DragReportsMovesThenSnapsAndReportsTheEnd) {
  show();
  scale->reports.clear();
  // 236 points: major 2, between minors 3 and 4, nearer 4.
  ASSERT_TRUE(driver.drag(strip(), Point{-236, 0}));
  world.advance(0.5);
  ASSERT_GE(scale->reports.size(), 2u);
  for (size_t i = 0; i + 1 < scale->reports.size(); ++i)
    EXPECT_EQ(scale->reports[i].substr(scale->reports[i].size() - 4), "move");
  EXPECT_EQ(scale->reports.back(), "2,4,end");
  EXPECT_NEAR(offset(), 240, 1e-3);  // single precision
  // A drag by the user writes the current indices; the programmatic scroll tested further down
  // does not.
  EXPECT_EQ(ruler->currentMajorScaleIndex, 2);
  EXPECT_EQ(ruler->currentMinorScaleIndex, 4);
}

TEST_F(DYRulerViewTest, DecelerationReportsOnlyItsEnd) {
  show();
  scale->reports.clear();
  // The finger lets go after 100 points with speed left, and the strip runs on to rest at 460,
  // which is major 4 and minor 6. A single "end" shows that the release itself did not report one.
  ASSERT_TRUE(driver.drag(strip(), Point{-100, 0}, Point{455, 0}));
  world.advance(0.5);
  std::vector<std::string> afterDrag;
  for (const std::string& r : scale->reports) {
    if (r.ends_with("end")) afterDrag.push_back(r);
  }
  EXPECT_EQ(afterDrag, std::vector<std::string>{"4,6,end"});
  EXPECT_NEAR(offset(), 460, 1e-3);
}

TEST_F(DYRulerViewTest, PositionsLeftOfTheFirstMajorReportNothingAndTheStripComesBack) {
  show();
  scale->reports.clear();
  ASSERT_TRUE(driver.drag(strip(), Point{60, 0}));
  world.advance(0.6);
  // Searching backwards from position 0 matches only at the very start, so this finds a negative
  // major.
  for (const std::string& r : scale->reports) EXPECT_EQ(r.rfind("-", 0), std::string::npos) << r;
  EXPECT_DOUBLE_EQ(offset(), 0);
}

TEST_F(DYRulerViewTest, ProgrammaticMovesReportWithoutChangingTheCurrentIndices) {
  scale->labelStep = 1000;  // only the strip's own end limits the position
  show();
  // Set by hand to a value the scroll never visits, so finding 3 afterwards proves the scroll left
  // it alone.
  ruler->currentMajorScaleIndex = 3;
  scale->reports.clear();
  ruler->scrollToMajorScaleAtIndexMinorScaleAtIndexAnimated(7, 5, true);
  world.advance(0.5);
  // Although animated, the scroll reports once, and as a move, not an end. The target offset is 7
  // × 100 + 5 × 10 = 750.
  EXPECT_EQ(scale->reports, std::vector<std::string>{"7,5,move"});
  EXPECT_DOUBLE_EQ(offset(), 750);
  EXPECT_EQ(ruler->currentMajorScaleIndex, 3);
}

TEST_F(DYRulerViewTest, ALayoutPassReturnsToTheInitialIndicesUnlessTheyWereUpdated) {
  show();
  ASSERT_TRUE(driver.drag(strip(), Point{-300, 0}));
  world.advance(0.5);
  ASSERT_EQ(scale->reports.back(), "3,0,end");
  // The drag changed the current indices but not the initial ones, so a layout throws the strip
  // back to 0. To keep a position through a layout, the initial indices have to be set first, as
  // is done next with 3.
  ruler->setNeedsLayout();
  world.settle();
  EXPECT_EQ(scale->reports.back(), "0,0,move");
  EXPECT_DOUBLE_EQ(offset(), 0);

  ruler->initialMajorScaleIndex = 3;
  ruler->setNeedsLayout();
  world.settle();
  EXPECT_EQ(scale->reports.back(), "3,0,move");
  EXPECT_DOUBLE_EQ(offset(), 300);
}

}  // namespace

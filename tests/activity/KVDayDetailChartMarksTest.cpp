// The day charts' pop-up bubble, dots and panels on a UI world with fixed text metrics.
#include "activity/KVDayDetailChartPopView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "activity/KVDayDetailMarks.h"
#include "activity/KVDayDetailPanels.h"
#include "platform/graphics/AttributedString.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Window.h"
#include "support/FixedMetricsMeasurer.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "ui/style/KVAppFonts.h"

namespace {

using platform::graphics::AttributedString;
using platform::ui::View;

// Checks the marks on the day charts: where the bubble sits and how long it stays, how the ring
// dot redraws, what the panels take from their interface files, and which touches close the
// calorie explanation. Text is measured with fixed metrics, so expected widths follow from the
// number of characters. The UI world supplies the key window and a clock that the tests move on by
// hand, so hiding can be checked to a fraction of a second. The interface files are registered
// before each test, since the panels are built from them.
class KVDayDetailChartMarksTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(activity::registerActivityInterfaceFiles().ok()); }

  // `chars` characters at 10 pt: 5 pt each under the fixed metrics.
  static AttributedString text(size_t chars) {
    platform::graphics::TextAttributes attributes;
    attributes.font = KVAppFonts::systemFontOfSize(10);
    return AttributedString(std::string(chars, 'x'), attributes);
  }
  std::shared_ptr<View> host(double width) {
    auto made = View::create({{0, 0}, {width, 200}});
    world_.keyWindow()->addSubview(made);
    return made;
  }

  // Declared before the world, so the fixed metrics are in force before it is built and until
  // after it is destroyed.
  tarlin::test::ScopedFixedMetrics metrics_;
  tarlin::test::UiWorld world_;
};

TEST_F(KVDayDetailChartMarksTest, TheBubbleWidensForLongContentAndKeepsItsTipOverThePointNearBothEdges) {
  // 32 characters measure 160 and give 175, which is 15 more. 18 characters measure 90 and stay at
  // the usual 115; only content wider than 100 widens the bubble.
  EXPECT_EQ(KVDayDetailChartPopView::initWithTimeWithContent(text(4), text(32))->popViewWidth(), 175);
  EXPECT_EQ(KVDayDetailChartPopView::initWithTimeWithContent(text(4), text(18))->popViewWidth(), 115);
  EXPECT_EQ(KVDayDetailChartPopView::initWithTimeWithContent(text(4), text(20))->popViewWidth(), 115)
      << "100 is not wider";

  struct Case {
    double hostWidth;
    double x;
    double frameX;
    double tipX;  // in the bubble
  };
  // A bubble 125 wide centred on x would start at x - 62.5. For x = 20 that is -42.5, moved to the
  // margin of 1; for x = 370 it is 307.5, moved back to 249. In a host of 100 both margins cannot
  // be kept, and the left one wins.
  for (const Case& c : {Case{375, 20, 1, 19}, Case{375, 370, 374 - 125, 370 - 249}, Case{375, 187.5, 125, 62.5},
                        Case{100, 50, 1, 49}}) {
    auto target = host(c.hostWidth);
    auto pop = KVDayDetailChartPopView::initWithTimeWithContent(text(4), text(6));
    pop->showInViewAtPointAutoHide(target, {c.x, 10}, false);
    EXPECT_DOUBLE_EQ(pop->frame().origin.x, c.frameX) << c.hostWidth << " at " << c.x;
    EXPECT_DOUBLE_EQ(pop->frame().origin.x + pop->arrowPoint().x, c.x) << "the tip stays over x";
    EXPECT_DOUBLE_EQ(pop->arrowPoint().x, c.tipX);
    EXPECT_EQ(pop->frame().size, (platform::ui::Size{125, 69}));
    EXPECT_EQ(pop->frame().origin.y, 10);
    EXPECT_EQ(pop->arrowPoint().y, 69);
    // The labels keep 12 on both sides: 125 - 24 = 101.
    EXPECT_EQ(pop->timeLabel()->frame(), (platform::ui::Rect{{12, 15}, {101, 17}}));
    EXPECT_EQ(pop->contentLabel()->frame(), (platform::ui::Rect{{12, 35}, {101, 17}}));
  }
}

TEST_F(KVDayDetailChartMarksTest, OneBubblePerHostAndAutoHideAfterASecond) {
  auto target = host(375);
  auto first = KVDayDetailChartPopView::initWithTimeWithContent(text(4), text(6));
  first->showInViewAtPointAutoHide(target, {100, 0}, true);
  world_.advance(0.5);
  auto second = KVDayDetailChartPopView::initWithTimeWithContent(text(4), text(6));
  second->showInViewAtPointAutoHide(target, {200, 0}, true);
  EXPECT_FALSE(first->superview()) << "replaced at once";
  EXPECT_EQ(second->superview(), target);
  // Now at 1.1 s: past the first bubble's end at 1.0 but before the second's at 1.5. The next step
  // reaches 1.6.
  world_.advance(0.6);
  EXPECT_EQ(second->superview(), target) << "the first one's timer does not touch the second";
  world_.advance(0.5);
  EXPECT_FALSE(second->superview());

  // Shown again while waiting: the earlier timer lets it be.
  auto held = KVDayDetailChartPopView::initWithTimeWithContent(text(4), text(6));
  held->showInViewAtPointAutoHide(target, {100, 0}, true);
  world_.advance(0.8);
  held->showInViewAtPointAutoHide(target, {150, 0}, false);
  // Reaches 2.8 s, well past the 1.0 at which the first showing would have ended. The second
  // showing asked for no hiding, so the bubble stays.
  world_.advance(2);
  EXPECT_EQ(held->superview(), target);
}

TEST_F(KVDayDetailChartMarksTest, TheRingKeepsOneLayerHoweverOftenItIsDrawn) {
  auto ring = std::make_shared<KVDayDetailCircleDotView>(platform::ui::Rect{{0, 0}, {14, 14}});
  ring->fillColor = platform::ui::Color::fromWhite(0.2);
  ring->lineFillColor = platform::ui::Color::white();
  host(375)->addSubview(ring);
  for (int k = 0; k < 3; ++k) {
    ring->setNeedsDisplay();
    ring->displayIfNeeded();
  }
  // Proves that the three passes really drew; otherwise the single layer below would mean nothing.
  // Adding a layer on each drawing would leave three.
  EXPECT_EQ(ring->displayCount(), 3);
  ASSERT_EQ(ring->layer()->sublayers().size(), 1u);
  EXPECT_EQ(ring->ring()->lineWidth(), 1);
  // The ring layer is filled with lineFillColor; the view's own fillColor does not go there.
  EXPECT_EQ(ring->ring()->fillColor(), platform::ui::Color::white());
}

TEST_F(KVDayDetailChartMarksTest, PanelsTakeTheirInterfaceFiles) {
  auto bar = KVDayDetailSelectedVC::initWithFrame({{0, 0}, {375, 44}});
  ASSERT_TRUE(bar->contentLabel && bar->leftSeparatorLine && bar->rightSeparatorLine);
  // The separators get their sizes from layout, so the bar is put into a window and laid out
  // before the frames are read.
  host(375)->addSubview(bar);
  bar->layoutIfNeeded();
  EXPECT_EQ(bar->leftSeparatorLine->frame().size, (platform::ui::Size{1, 12}));
  EXPECT_EQ(bar->rightSeparatorLine->frame().size, (platform::ui::Size{1, 12}));
  EXPECT_EQ(bar->leftSeparatorLine->backgroundColor(), (platform::ui::Color{1, 1, 1, 0.42}));
  EXPECT_EQ(bar->contentView->frame(), bar->bounds());

  auto axis = KVDayDetailCoordinateAxisView::initWithFrame({{0, 0}, {300, 20}});
  ASSERT_TRUE(axis->axisFirstLabel && axis->axisLastLabel);
  EXPECT_EQ(axis->axisThirdLabel->textColor(), platform::ui::Color::fromWhite(0, 0.24));
}

TEST_F(KVDayDetailChartMarksTest, TheBasalCalorieExplanationGoesOnATouchOutsideItsContent) {
  auto pop = KVDayDetailBaseConsumePopView::initWithFrame(world_.keyWindow()->bounds());
  ASSERT_TRUE(pop->contentView && pop->contentTitleLabel);
  pop->show();
  // Lets the showing finish, so that the content is at its final place before its position is
  // taken.
  world_.settle();
  ASSERT_EQ(pop->superview(), world_.keyWindow());
  tarlin::test::UiDriver driver(world_.keyWindow());
  // Converting to a null view gives window coordinates, in which the driver taps.
  const auto content = pop->contentView->convertRectToView(pop->contentView->bounds(), nullptr);
  driver.tapAt({content.origin.x + content.size.width / 2, content.origin.y + 30});
  EXPECT_EQ(pop->superview(), world_.keyWindow()) << "a touch on the content (its title included) keeps it";
  // This point near the window's corner lies outside the content, so the touch closes the view.
  driver.tapAt({5, 5});
  EXPECT_FALSE(pop->superview());
}

}  // namespace

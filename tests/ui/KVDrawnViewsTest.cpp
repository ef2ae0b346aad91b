/*
 * Checks small custom views by what they draw and how they lay out their subviews, without
 * comparing pixels. Views are put into the key window of a simulated world, which is settled so
 * that layout and drawing happen; the tests then read the recorded drawing operations or the
 * subviews' frames. Properties that shape a drawing are set before the view is settled. The
 * expectations cover keyword styling, a selection overlay, a dashed line and two gradient views.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Layer.h"
#include "support/ui/UiWorld.h"
#include "ui/style/KVAppColor.h"
#include "ui/views/KVDrawnViews.h"

namespace {

using namespace platform::ui;
using platform::graphics::DrawOperation;
using platform::graphics::Font;
using platform::graphics::TextRange;

class KVDrawnViewsTest : public ::testing::Test {
 protected:
  // The operations of the view's last drawing.
  std::vector<const DrawOperation*> drawn(const std::shared_ptr<View>& view, DrawOperation::Kind kind) {
    // A view draws only once it is in a window and the world has settled. The result holds raw
    // pointers that own nothing, so use them before the view draws again.
    world.keyWindow()->addSubview(view);
    world.settle();
    // A fatal assertion cannot be used in a function that returns a value, so a missing drawing is
    // reported here and answered with an empty list below.
    EXPECT_NE(view->layer()->drawing(), nullptr);
    return view->layer()->drawing() ? view->layer()->drawing()->operationsOfKind(kind)
                                    : std::vector<const DrawOperation*>{};
  }
  tarlin::test::UiWorld world;
};

TEST_F(KVDrawnViewsTest, KeywordsMarkTheFirstSingleDoubleAndTripleOccurrence) {
  auto view = KVDetailTextView::create(Rect::make(0, 0, 300, 40));
  const Font body = Font::systemFontOfSize(14);
  const Font bold = Font::boldSystemFontOfSize(16);
  view->setTextWithFontAndColor("go ab abab x ababab ab", body, Color::black());
  // "zz" does not occur in the text; it stands between two keywords that do, so a miss must not
  // stop the ones after it.
  view->setKeyWordTextArrayWithFontAndColor({"ab", "zz", "x"}, bold, Color::white());
  // The marked stretches are 3-4, 6-9, 11 and 13-18. Their first and last characters and the
  // neighbours outside are probed, which catches a range that is off by one.
  struct Case {
    size_t index;
    bool marked;
  };
  // "ab" at 3, "abab" at 6, "ababab" at 13 (its own first "ab" is later than 3);
  // "x" at 11; the last "ab" (20) is not a first occurrence.
  const Case cases[] = {{0, false}, {3, true},  {4, true},  {5, false},  {6, true},  {9, true},
                        {11, true}, {13, true}, {18, true}, {20, false}, {21, false}};
  for (const Case& c : cases) {
    auto attributes = view->resultAttributedString().attributesAt(c.index);
    // Fatal on purpose: value() is read in the next lines and needs a result that is ok.
    ASSERT_TRUE(attributes.ok());
    EXPECT_EQ(attributes.value().font == bold, c.marked) << "index " << c.index;
    EXPECT_EQ(attributes.value().foregroundColor == Color::white(), c.marked) << "index " << c.index;
  }
  auto texts = drawn(view, DrawOperation::Kind::text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, view->resultAttributedString()) << "the styled text, not the label's";
}

TEST_F(KVDrawnViewsTest, TheImageViewOverlayShowsOnlyWhenSelectedAndCoversIt) {
  auto view = KVImageView::create(Rect::make(0, 0, 60, 40));
  world.keyWindow()->addSubview(view);
  world.settle();
  ASSERT_NE(view->selectedView(), nullptr);
  // The overlay gets the full bounds of its image view, so the picture is dimmed right to its
  // edges.
  EXPECT_EQ(view->selectedView()->frame(), Rect::make(0, 0, 60, 40));
  EXPECT_EQ(view->selectedView()->backgroundColor(), Color::black().withAlpha(0.2));
  EXPECT_TRUE(view->selectedView()->isHidden());
  view->setSelected(true);
  EXPECT_FALSE(view->selectedView()->isHidden());
  view->setSelected(false);
  EXPECT_TRUE(view->selectedView()->isHidden());
}

TEST_F(KVDrawnViewsTest, TheDashLineIsAOnePixelDashBetweenItsPoints) {
  auto view = KVDashLineView::create(Rect::make(0, 0, 100, 10));
  view->startPoint = {5, 5};
  view->endPoint = {95, 5};
  view->lineColor = Color::white();
  auto strokes = drawn(view, DrawOperation::Kind::strokePath);
  ASSERT_EQ(strokes.size(), 1u);
  // Widths are in points, so one pixel at scale 2 is 1 / 2 = 0.5.
  EXPECT_EQ(strokes[0]->state.lineWidth, 0.5) << "one pixel on the 2x screen";
  EXPECT_EQ(strokes[0]->state.dash.lengths, (std::vector<double>{2, 2}));
  EXPECT_EQ(strokes[0]->state.strokeColor, Color::white());
  // The current point is where the path ended, which shows that the line reaches endPoint.
  EXPECT_EQ(strokes[0]->path.currentPoint(), (Point{95, 5}));
}

TEST_F(KVDrawnViewsTest, GradientsRunTopToBottomInTheirColours) {
  auto bottom = KVBottomGradientView::create(Rect::make(0, 600, 375, 67));
  EXPECT_EQ(bottom->backgroundColor(), Color::white());
  // Clipping has to stay off: the shadow image sits at y = -4 with height 4, entirely above the
  // view's own bounds, and would be cut away.
  EXPECT_FALSE(bottom->clipsToBounds());
  EXPECT_TRUE(drawn(bottom, DrawOperation::Kind::linearGradient).empty()) << "no gradient unless asked";
  EXPECT_EQ(bottom->customShadowImageView()->frame(), Rect::make(0, -4, 375, 4));
  bottom->setShouldShowGradient(true);
  auto gradients = drawn(bottom, DrawOperation::Kind::linearGradient);
  ASSERT_EQ(gradients.size(), 1u);
  // Here the stop colour comes first and so lies at the top; the background view below lists its
  // start colour first.
  EXPECT_EQ(gradients[0]->gradient.colors,
            (std::vector<Color>{KVAppColor::kvTabbarGradientStopColor(), KVAppColor::kvTabbarGradientStartColor()}));
  // The gradient runs down the middle, x = 375 / 2 = 187.5, from the top edge to the full height
  // of 67.
  EXPECT_EQ(gradients[0]->start, (Point{187.5, 0}));
  EXPECT_EQ(gradients[0]->end, (Point{187.5, 67}));

  auto background = KVGradientBackgroundView::create(Rect::make(0, 0, 200, 100));
  EXPECT_EQ(background->gradientStartColor, KVAppColor::kvBackgroundGradientStartColor());
  // Only one of the two colours is replaced, so the other must still be the default when the view
  // draws.
  background->gradientStopColor = Color::black();
  gradients = drawn(background, DrawOperation::Kind::linearGradient);
  ASSERT_EQ(gradients.size(), 1u);
  EXPECT_EQ(gradients[0]->gradient.colors,
            (std::vector<Color>{KVAppColor::kvBackgroundGradientStartColor(), Color::black()}));
  EXPECT_EQ(gradients[0]->start, (Point{100, 0}));
  EXPECT_EQ(gradients[0]->end, (Point{100, 100}));
  EXPECT_FALSE(gradients[0]->drawsBeforeStart || gradients[0]->drawsAfterEnd);
}

}  // namespace

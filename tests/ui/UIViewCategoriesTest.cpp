/*
 * Covers small helpers that add frame access, touch areas, fonts, snapshots, tap actions,
 * shortened text and path smoothing to existing objects. They are static functions taking the
 * object they work on, so a typical test builds one, calls a helper and reads the result back.
 * Tests of touches and of the screen image go through the key window, where hit testing and taps
 * start. Enlarged touch areas depend on an installation step, which the fixture runs before each
 * test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVMDStyleHelper.h"
#include "ui/style/KVStyleStrings.h"
#include "ui/views/UIBezierPathCurved.h"
#include "ui/views/UIButtonKVUS.h"
#include "ui/style/UIKVAppFont.h"
#include "ui/views/UIViewEnlargeEdge.h"
#include "ui/views/UIViewFrame.h"
#include "ui/views/UIViewSnapshots.h"
#include "ui/views/UIViewZRAction.h"

namespace {

using namespace platform::ui;
using platform::graphics::Path;

class UIViewCategoriesTest : public ::testing::Test {
 protected:
  tarlin::test::UiWorld world;
  // Members are built in the order of declaration, and the driver needs the key window of the
  // world above it.
  tarlin::test::UiDriver driver{world.keyWindow()};
  std::shared_ptr<Window> window = world.keyWindow();
  void SetUp() override { UIViewEnlargeEdge::installTouchAreas(); }
};

TEST_F(UIViewCategoriesTest, FrameAccessorsReadAndReplaceOneComponent) {
  auto view = View::create(Rect::make(10, 20, 5, 7));
  // Reading a middle rounds half the size, 2.5 to 3, whereas setting one does not: a middle of 50
  // puts x at 50 - 2.5 = 47.5.
  EXPECT_EQ(UIViewZRFrame::zrMiddleX(*view), 13) << "10 + round(2.5)";
  EXPECT_EQ(UIViewZRFrame::zrMiddleY(*view), 24) << "20 + round(3.5)";
  EXPECT_EQ(UIViewZRFrame::zrBoundsCenter(*view), (Point{3, 4}));
  EXPECT_EQ(UIViewZRFrame::zrBottom(*view), 27);
  EXPECT_EQ(UIViewZRFrame::zrRight(*view), 15);

  struct Case {
    const char* name;
    std::function<void(View&)> set;
    Rect expected;
  };
  // Setting an edge moves the view and keeps its size: bottom 100 with a height of 7 gives y = 93,
  // and right 100 with a width of 5 gives x = 95.
  const Case cases[] = {
      {"x", [](View& v) { UIViewFrame::setX(v, 1); }, Rect::make(1, 20, 5, 7)},
      {"height", [](View& v) { UIViewFrame::setHeight(v, 9); }, Rect::make(10, 20, 5, 9)},
      {"bottom", [](View& v) { UIViewZRFrame::setZrBottom(v, 100); }, Rect::make(10, 93, 5, 7)},
      {"right", [](View& v) { UIViewZRFrame::setZrRight(v, 100); }, Rect::make(95, 20, 5, 7)},
      {"middle x does not round", [](View& v) { UIViewZRFrame::setZrMiddleX(v, 50); }, Rect::make(47.5, 20, 5, 7)},
      {"middle y", [](View& v) { UIViewZRFrame::setZrMiddleY(v, 50); }, Rect::make(10, 46.5, 5, 7)},
      {"left top",
       [](View& v) {
         UIViewZRFrame::setZrLeftTopPoint(v, {3, 4});
       },
       Rect::make(3, 4, 5, 7)},
      {"width", [](View& v) { UIViewZRFrame::setZrWidth(v, 8); }, Rect::make(10, 20, 8, 7)},
  };
  for (const Case& c : cases) {
    auto v = View::create(Rect::make(10, 20, 5, 7));
    c.set(*v);
    EXPECT_EQ(v->frame(), c.expected) << c.name;
  }
  EXPECT_EQ(UIViewZRFrame::roundedHalf(-5), -3) << "halves away from zero";
}

TEST_F(UIViewCategoriesTest, TouchAreasGrowSmallButtonsAndViewsWithMargins) {
  auto small = Button::create(Rect::make(100, 100, 20, 20));
  auto large = Button::create(Rect::make(100, 200, 60, 60));
  auto calendar = View::create(Rect::make(200, 100, 40, 40));
  window->addSubview(small);
  window->addSubview(large);
  window->addSubview(calendar);
  // The margins come in the order top, right, bottom, left, so the calendar's area starts at 200 -
  // 30 = 170 and still ends at 240.
  UIViewEnlargeEdge::setEnlargeEdgeWithTopRightBottomLeft(*calendar, 0, 0, 0, 30);
  struct Case {
    const char* name;
    Point point;
    std::shared_ptr<View> expected;
  };
  // A 20-point button gains 12 points on each side, which makes 44; the 60-point one is already
  // larger and gains nothing. The small button's area ends at 120 + 12 = 132, so 131.9 is still
  // inside.
  const Case cases[] = {
      {"11 points left of a 20-point button", {89, 110}, small},
      {"13 points left of it", {87, 110}, window},
      {"12 points below it, the last row in", {110, 131.9}, small},
      {"a 60-point button keeps its bounds", {99, 230}, window},
      {"inside the 60-point button", {100, 230}, large},
      {"within the left margin", {171, 120}, calendar},
      {"past the left margin", {169, 120}, window},
      {"no margin on the right", {241, 120}, window},
  };
  for (const Case& c : cases) EXPECT_EQ(window->hitTest(c.point), c.expected) << c.name;
  // Reports just the margins that were set; the growth that hit testing gives a small button is
  // not part of it.
  EXPECT_EQ(UIViewEnlargeEdge::enlargedRect(*small), Rect::make(0, 0, 20, 20)) << "no margins: the bounds";
  UIViewEnlargeEdge::setEnlargeEdge(*small, 2);
  EXPECT_EQ(UIViewEnlargeEdge::enlargedRect(*small), Rect::make(-2, -2, 24, 24));
}

TEST_F(UIViewCategoriesTest, HitTestInsetsOfTheAccountScreens) {
  auto button = Button::create(Rect::make(0, 0, 40, 40));
  EXPECT_EQ(UIButtonKVUS::kvusHitTestEdgeInsets(*button), EdgeInsets{});
  EXPECT_FALSE(UIButtonKVUS::pointInsideWithHitTestEdgeInsets(*button, {-5, 10})) << "zero insets: the bounds";
  // With -10 on each side the area starts at x = -10, so -5 lies inside and -11 outside.
  UIButtonKVUS::setKvusHitTestEdgeInsets(*button, {-10, -10, -10, -10});
  EXPECT_EQ(UIButtonKVUS::kvusHitTestEdgeInsets(*button), (EdgeInsets{-10, -10, -10, -10}));
  EXPECT_TRUE(UIButtonKVUS::pointInsideWithHitTestEdgeInsets(*button, {-5, 10})) << "negative insets grow it";
  EXPECT_FALSE(UIButtonKVUS::pointInsideWithHitTestEdgeInsets(*button, {-11, 10}));
  button->setEnabled(false);
  EXPECT_FALSE(UIButtonKVUS::pointInsideWithHitTestEdgeInsets(*button, {-5, 10})) << "disabled: the bounds";

  UIButtonKVUS::kvusSetBackgroundColorForState(*button, {0, 0, 0, 0.09}, ControlState::highlighted);
  auto image = button->backgroundImageForState(ControlState::highlighted);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->pixelWidth(), 1);
  EXPECT_EQ(image->scale(), 1);
  // 0.09 * 255 = 22.95, which rounds to 23.
  EXPECT_EQ(image->pixel(0, 0).a, 23) << "9 % black";
}

TEST_F(UIViewCategoriesTest, FontSizeAndWeightKeptOnLabelsAndButtons) {
  auto label = Label::create();
  const platform::graphics::Font original = label->font();
  // The weight is remembered while no size is set and takes effect with the size below. From then
  // on a change of weight rebuilds the font at the kept size.
  UILabelKVAppFont::setIsBold(*label, true);
  EXPECT_EQ(label->font(), original) << "bold without a size leaves the font";
  EXPECT_TRUE(UILabelKVAppFont::isBold(*label));
  UILabelKVAppFont::setKvAppFont(*label, 14);
  EXPECT_EQ(label->font(), KVAppFonts::boldSystemFontOfSize(14));
  UILabelKVAppFont::setIsBold(*label, false);
  EXPECT_EQ(label->font(), KVAppFonts::systemFontOfSize(14));
  EXPECT_EQ(UILabelKVAppFont::kvAppFont(*label), 14u);

  auto button = Button::create();
  EXPECT_EQ(UIButtonKVAppFont::kvAppFont(*button), 0u);
  UIButtonKVAppFont::setKvAppFont(*button, 16);
  UIButtonKVAppFont::setIsBold(*button, true);
  EXPECT_EQ(button->titleLabel()->font(), KVAppFonts::boldSystemFontOfSize(16));
}

TEST_F(UIViewCategoriesTest, ColourOfPointReadsPremultipliedPixels) {
  auto view = View::create(Rect::make(0, 0, 40, 40));
  auto half = View::create(Rect::make(20, 0, 20, 40));
  view->addSubview(half);
  half->setBackgroundColor(Color{1, 0, 0, 0.5});
  auto solid = View::create(Rect::make(0, 20, 20, 20));
  view->addSubview(solid);
  solid->setBackgroundColor(Color{0, 0, 1, 1});
  EXPECT_EQ(UIViewColorOfPoint::colorOfPoint(*view, {5, 5}), (Color{0, 0, 0, 0})) << "nothing drawn";
  EXPECT_EQ(UIViewColorOfPoint::colorOfPoint(*view, {5, 25}), (Color{0, 0, 1, 1}));
  // Half-transparent red comes back as red 0.5 and not 1, because the stored component is already
  // multiplied by its alpha.
  const Color c = UIViewColorOfPoint::colorOfPoint(*view, {30, 5});
  EXPECT_NEAR(c.red, 0.5, 0.01) << "premultiplied";
  EXPECT_NEAR(c.alpha, 0.5, 0.01);
}

TEST_F(UIViewCategoriesTest, SnapshotsOfAViewAndOfTheScreen) {
  auto panel = View::create(Rect::make(50, 60, 30, 20));
  panel->setBackgroundColor(Color{0, 1, 0, 1});
  window->addSubview(panel);
  auto image = UIViewSBExtras::imageForSelf(*panel);
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(image.value().pixelWidth(), 60) << "at the screen's scale";
  EXPECT_EQ(image.value().pixelHeight(), 40);
  EXPECT_EQ(image.value().pixel(0, 0), (platform::graphics::Rgba{0, 255, 0, 255}))
      << "a view away from its superview's origin still fills its snapshot";
  EXPECT_EQ(image.value().pixel(59, 39), (platform::graphics::Rgba{0, 255, 0, 255}));

  window->setBackgroundColor(Color::white());
  auto screen = UIViewSBExtras::image();
  ASSERT_TRUE(screen.ok());
  // The screen is 375 by 667 points at a scale of 2. Pixel (120, 140) is point (60, 70), inside
  // the panel; pixel (10, 10) is point (5, 5), on the bare window.
  EXPECT_EQ(screen.value().pixelWidth(), 750);
  EXPECT_EQ(screen.value().pixelHeight(), 1334);
  EXPECT_EQ(screen.value().pixel(120, 140), (platform::graphics::Rgba{0, 255, 0, 255}));
  EXPECT_EQ(screen.value().pixel(10, 10), (platform::graphics::Rgba{255, 255, 255, 255}));

  // Comes last because the sizes checked above rely on the upright profile.
  DeviceProfile::install(DeviceProfile::phone4Point7Inch().withOrientation(InterfaceOrientation::landscapeLeft));
  auto turned = UIViewSBExtras::imageForSelf(*panel);
  ASSERT_TRUE(turned.ok());
  EXPECT_EQ(turned.value().pixelWidth(), 40) << "landscape swaps the sides";
  EXPECT_EQ(turned.value().pixelHeight(), 60);
}

TEST_F(UIViewCategoriesTest, TapActionOnAnyView) {
  auto label = Label::create(Rect::make(0, 0, 100, 40));
  window->addSubview(label);
  auto owner = std::make_shared<int>(0);
  int taps = 0;
  UIViewZRAction::zrAddTargetTapAction(*label, owner, [&taps] { ++taps; });
  EXPECT_TRUE(label->isUserInteractionEnabled());
  EXPECT_TRUE(driver.tap(label));
  EXPECT_EQ(taps, 1);
  // The test holds the one strong reference to the target. The action stops running after this
  // reset, so the label must not keep the target alive itself.
  owner.reset();
  driver.tap(label);
  EXPECT_EQ(taps, 1) << "the released target's action does not run";
}

TEST_F(UIViewCategoriesTest, ShorteningCountsUtf16UnitsAndNeverHalvesACharacter) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // Up to five UTF-16 units stay whole. In "abcd" plus an emoji the fifth unit would be the first
  // half of a surrogate pair, so the cut moves back to four. In "ab", emoji, "c" the units add up
  // to 2 + 2 + 1 = 5 and the cut falls between characters.
  const Case cases[] = {
      {"five letters stay", "abcde", "abcde"},
      {"six letters are cut", "abcdef", "abcde..."},
      {"CJK counts one unit a character", "\u4eca\u65e5\u6b65\u6570\u4e0e\u7761", "\u4eca\u65e5\u6b65\u6570\u4e0e..."},
      {"an emoji counts two units", "abc\U0001F600", "abc\U0001F600"},
      {"an emoji on the cut is left out whole", "abcd\U0001F600xyz", "abcd..."},
      {"an emoji before the cut is kept", "ab\U0001F600cdef", "ab\U0001F600c..."},
  };
  for (const Case& c : cases) EXPECT_EQ(NSStringKVStyle::omitStyleString(c.text), c.expected) << c.name;

  // Capturing begins after the loop, so lines logged for the table's texts are not part of the
  // comparison.
  auto console = platform::Console::capture();
  NSStringKVStyle::omitStyleString("abcdefg");
  EXPECT_EQ(console.text(), "origin:abcdefg, sub:abcde...\n");
}

TEST_F(UIViewCategoriesTest, ShortenedStyledTextKeepsItsStyles) {
  platform::graphics::AttributedString text("ab", {.foregroundColor = Color{1, 0, 0, 1}});
  text.append(platform::graphics::AttributedString("cdefg", {.foregroundColor = Color{0, 0, 1, 1}}));
  auto console = platform::Console::capture();
  const auto cut = NSAttributedStringKVStyle::omitStyleAttributedString(text);
  EXPECT_EQ(cut.string(), "abcde...");
  ASSERT_EQ(cut.runs().size(), 3u);
  EXPECT_EQ(cut.runs()[0].attributes.foregroundColor, (Color{1, 0, 0, 1}));
  // A range is a start and a length: "cde" begins at 2 and is 3 long. The cut falls within the
  // second run, which is shortened and keeps its colour.
  EXPECT_EQ(cut.runs()[1].range, (platform::graphics::TextRange{2, 3}));
  EXPECT_EQ(cut.runs()[2].attributes, platform::graphics::TextAttributes{}) << "the dots are unstyled";
  EXPECT_EQ(console.text(), "attributed : origin:abcdefg, sub:abcde...\n");

  const auto line = NSStringKVStyle::bottomLineStyleAttributedString("Terms");
  ASSERT_EQ(line.runs().size(), 1u);
  const auto& a = line.runs()[0].attributes;
  EXPECT_EQ(a.font, KVAppFonts::systemFontOfSize(12));
  EXPECT_EQ(a.foregroundColor, Color::white());
  EXPECT_EQ(a.underlineStyle, platform::graphics::UnderlineStyle::single);
  EXPECT_EQ(a.underlineColor, Color::white().withAlpha(0.8));
}

std::vector<Point> pointsOf(const Path& path) {
  std::vector<Point> points;
  // The first point of a move or a line is its target; for a curve it would be a control point, so
  // the result suits paths made of moves and lines.
  for (const auto& e : path.elements()) points.push_back(e.points[0]);
  return points;
}

TEST_F(UIViewCategoriesTest, PathSmoothingRunsASplineThroughThePoints) {
  Path three;
  three.moveTo({0, 0});
  three.lineTo({10, 0});
  three.lineTo({10, 10});
  EXPECT_EQ(UIBezierPathCurved::smoothedPathWithGranularity(three, 8), three) << "fewer than four points";

  Path line;
  line.moveTo({0, 0});
  for (double x : {10.0, 20.0, 30.0}) line.lineTo({x, 0});
  // The end point appears twice because it is added once more after the last piece, giving 1 + 3 +
  // 1 points. With granularity 2 each of the three pieces gains a point: 1 + 3 * 2 + 1 = 8.
  EXPECT_EQ(pointsOf(UIBezierPathCurved::smoothedPathWithGranularity(line, 1)),
            (std::vector<Point>{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {30, 0}}))
      << "granularity 1: the polyline through the points";
  const auto points = pointsOf(UIBezierPathCurved::smoothedPathWithGranularity(line, 2));
  ASSERT_EQ(points.size(), 8u) << "one point between every pair";
  // Halfway through a piece the spline gives (-p0 + 9 * p1 + 9 * p2 - p3) / 16. With 0, 0, 10, 20
  // that is 70 / 16 = 4.375; with 0, 10, 20, 30 it is 240 / 16 = 15.
  EXPECT_DOUBLE_EQ(points[1].x, 4.375) << "the doubled first point bends the first piece";
  EXPECT_DOUBLE_EQ(points[3].x, 15) << "evenly spaced points in the middle";

  Path curve;
  // The move and the curve's three points make four, just enough for smoothing to happen; the
  // repeated end point brings the result to five.
  curve.moveTo({0, 0});
  curve.curveTo({1, 1}, {2, 2}, {3, 3});
  curve.closeSubpath();
  EXPECT_EQ(pointsOf(UIBezierPathCurved::smoothedPathWithGranularity(curve, 1)).size(), 5u)
      << "control points count, the closing does not";
}

TEST_F(UIViewCategoriesTest, RoundStyleUsesHalfTheHeight) {
  auto view = View::create(Rect::make(0, 0, 32, 32));
  KVMDStyleHelper::applyRoundSyleToView(*view);
  EXPECT_EQ(view->layer()->cornerRadius(), 16);
  EXPECT_TRUE(view->clipsToBounds());
  auto wide = View::create(Rect::make(0, 0, 100, 20));
  KVMDStyleHelper::applyRoundSyleToView(*wide);
  // Half of 20: the height decides even where the width is larger.
  EXPECT_EQ(wide->layer()->cornerRadius(), 10);
}

}  // namespace

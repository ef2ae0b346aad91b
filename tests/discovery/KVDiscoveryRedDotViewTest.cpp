/*
 * Puts the red dot or the navigation bar alone on a white screen, lets the layout settle and then
 * checks layer properties, and for the default dot also the rendered pixels. Shadow, fill and
 * gradient are set through the views' own setters, so the tests pin down which layer values each
 * setter must leave behind.
 */
#include "discovery/KVDiscoveryRedDotView.h"

#include <gtest/gtest.h>

#include <memory>

#include "discovery/DiscoveryPages.h"
#include "discovery/KVDiscoveryNavigationBarView.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/ui/ScreenWorld.h"

namespace {

using platform::ui::Color;
using platform::ui::Rect;
using tarlin::test::ScreenWorld;

class KVDiscoveryDotAndBarTest : public ::testing::Test {
 protected:
  // A failed registration is fatal here, so the test body does not run on views that could not be
  // built.
  void SetUp() override { ASSERT_TRUE(discovery::registerDiscoveryPages().ok()); }

  // `view` alone on a white screen, drawn.
  platform::graphics::Image drawn(const std::shared_ptr<platform::ui::View>& view) {
    auto root = platform::ui::ViewController::create();
    root->view()->setBackgroundColor(Color::white());
    root->view()->addSubview(view);
    world.setRoot(root);
    // Layout has to settle before the picture is taken, or frames and layers would be read too
    // early.
    world.settle();
    return world.driver().render();
  }

  ScreenWorld world;
};

TEST_F(KVDiscoveryDotAndBarTest, TheDefaultDotIsARedDiscWithARedGlow) {
  auto dot = KVDiscoveryRedDotView::create(Rect::make(100, 100, 10, 10));
  dot->setShowShadow(true);
  const auto image = drawn(dot);
  EXPECT_EQ(dot->contentView()->frame(), Rect::make(0, 0, 10, 10)) << "pinned to the dot";
  EXPECT_EQ(dot->layer()->shadowColor(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(dot->layer()->shadowRadius(), 2);
  EXPECT_EQ(dot->layer()->shadowOffset(), (platform::ui::Size{0, 0}));
  EXPECT_EQ(dot->layer()->shadowOpacity(), 1);
  const double scale = image.scale();
  // Turns points into pixels and drops the fraction: at a scale of 2, (105, 110.4) becomes pixel
  // (210, 220).
  auto at = [&](double x, double y) { return image.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale)); };
  const auto centre = at(105, 105);
  EXPECT_GT(centre.r, 240);
  EXPECT_LT(centre.g, 15);
  // The disc ends at y = 105 + 4.5 = 109.5, so this point lies 0.9 below its edge. White has full
  // green, so a lower green with a high red means a red tint. The far point at 120 is 10.5 below
  // the edge and must be almost white.
  const auto glow = at(105, 110.4);
  EXPECT_LT(glow.g, 250) << "the glow tints the white just outside the disc of radius 4.5";
  EXPECT_GT(glow.r, 230);
  const auto far = at(105, 120);
  EXPECT_GT(far.g, 252) << "and fades within a few points";
}

TEST_F(KVDiscoveryDotAndBarTest, AFilledDotCastsADarkShadowBelow) {
  auto dot = KVDiscoveryRedDotView::create(Rect::make(100, 100, 10, 10));
  // Setting a fill colour also changes the shadow: black instead of red, and moved down by 1.5
  // instead of centred.
  dot->setFillColor(Color::white().withAlpha(0.87));
  dot->setShowShadow(true);
  drawn(dot);
  EXPECT_EQ(dot->layer()->shadowColor(), Color::black().withAlpha(0.32));
  EXPECT_EQ(dot->layer()->shadowOffset(), (platform::ui::Size{0, 1.5}));
  auto plain = KVDiscoveryRedDotView::create(Rect::make(0, 0, 10, 10));
  drawn(plain);
  EXPECT_EQ(plain->layer()->shadowOpacity(), 0) << "no shadow unless asked";
}

TEST_F(KVDiscoveryDotAndBarTest, TheBarSwitchesBetweenGradientColourAndNothing) {
  auto bar = KVDiscoveryNavigationBarView::create(Rect::make(0, 0, 320, 64));
  drawn(bar);
  EXPECT_EQ(bar->layer()->sublayers().front(), bar->gradient()) << "the bottom-most sublayer";
  EXPECT_EQ(bar->gradient()->frame(), Rect::make(0, 0, 320, 64));
  EXPECT_FALSE(bar->clipsToBounds());
  EXPECT_EQ(bar->layer()->shadowOpacity(), 0.2);

  bar->setBarViewColor(Color{1, 0.4, 0, 1});
  EXPECT_TRUE(bar->gradient()->isHidden());
  EXPECT_EQ(bar->backgroundColor(), (Color{1, 0.4, 0, 1}));
  // An empty colour only brings the gradient back; it does not clear the background, which stays
  // beneath it.
  bar->setBarViewColor(std::nullopt);
  EXPECT_FALSE(bar->gradient()->isHidden()) << "the gradient shows again";
  EXPECT_EQ(bar->backgroundColor(), (Color{1, 0.4, 0, 1})) << "over the colour set before";

  // Hiding the gradient takes the bottom line and the shadow with it, and showing it must restore
  // all three.
  bar->setGradientHidden(true);
  EXPECT_TRUE(bar->gradient()->isHidden());
  EXPECT_TRUE(bar->bottomLineView()->isHidden());
  EXPECT_EQ(bar->layer()->shadowOpacity(), 0);
  EXPECT_EQ(bar->layer()->shadowRadius(), 0);
  bar->setGradientHidden(false);
  EXPECT_FALSE(bar->bottomLineView()->isHidden());
  EXPECT_EQ(bar->layer()->shadowOpacity(), 0.2);
  EXPECT_EQ(bar->layer()->shadowOffset(), (platform::ui::Size{0, 1}));
  bar->setFrame(Rect::make(0, 0, 375, 20));
  // The gradient and the bottom line follow the new frame only once layout has run.
  world.settle();
  EXPECT_EQ(bar->gradient()->frame(), Rect::make(0, 0, 375, 20)) << "it follows the view's size";
  EXPECT_EQ(bar->bottomLineView()->frame().maxY(), 20);
}

}  // namespace

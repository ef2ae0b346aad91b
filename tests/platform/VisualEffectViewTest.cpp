/*
 * Checks the blur view by the pixels it leaves. Black and white stripes lie under it, and a row of
 * pixels is read for its darkest and lightest grey: sharp stripes give 0 and 255, blurred ones
 * nearly the same value. The world must settle after views are added and before anything is drawn.
 * The last check draws into a recording instead, where the operations themselves are compared.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/VisualEffectView.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;
using platform::graphics::Image;
using platform::graphics::Rgba;
using tarlin::test::UiDriver;
using tarlin::test::UiWorld;

// Black and white bars 8 points wide across the window.
void stripe(View& window) {
  window.setBackgroundColor(Color::white());
  for (double x = 0; x < window.bounds().size.width; x += 16) {
    auto bar = View::create(Rect::make(x, 0, 8, window.bounds().size.height));
    bar->setBackgroundColor(Color::black());
    window.addSubview(bar);
  }
}

// The lightest and darkest grey along a row of points.
std::pair<int, int> spread(const Image& image, double y, double fromX, double toX) {
  // The limits start crossed so that the first pixel sets both; an empty range would give back 255
  // and 0. Red alone is read, since the three channels of a grey are equal.
  int lo = 255, hi = 0;
  for (double x = fromX; x < toX; x += 0.5) {
    const Rgba p = image.pixel(int(x * image.scale()), int(y * image.scale()));
    lo = std::min<int>(lo, p.r);
    hi = std::max<int>(hi, p.r);
  }
  return {lo, hi};
}

TEST(VisualEffectViewTest, BlursAndLightensWhatLiesUnderIt) {
  UiWorld world;
  stripe(*world.keyWindow());
  // The view covers rows 300 to 500 and its label 320 to 350, so row 200 lies outside it and row
  // 480 is under the blur but clear of the text.
  auto blur =
      VisualEffectView::create(BlurEffect::effectWithStyle(BlurEffectStyle::extraLight), Rect::make(0, 300, 375, 200));
  auto label = Label::create(Rect::make(20, 20, 300, 30));
  label->setText("Start");
  blur->contentView()->addSubview(label);
  world.keyWindow()->addSubview(blur);
  world.settle();
  EXPECT_EQ(blur->contentView()->frame(), blur->bounds()) << "the content view follows the bounds";
  EXPECT_EQ(label->superview(), blur->contentView());

  const Image image = UiDriver(world.keyWindow()).render();
  UiDriver::keepRendering(image, "blur-over-stripes");
  const auto [outsideLo, outsideHi] = spread(image, 200, 100, 200);
  EXPECT_EQ(outsideLo, 0);
  EXPECT_EQ(outsideHi, 255) << "the stripes stay sharp outside";
  const auto [lo, hi] = spread(image, 480, 100, 200);
  EXPECT_LT(hi - lo, 20) << "under the view the stripes melt into one grey";
  // Half black, half white, blurred, then white at the tint's alpha over it.
  const double tint = VisualEffectView::kExtraLightTintAlpha;
  // With a tint of 0.4, say, this gives 255 * (0.5 * 0.6 + 0.4) = 178.5. The check allows 12
  // either way, as the blur leaves some ripple.
  const double expected = 255 * (0.5 * (1 - tint) + tint);
  EXPECT_NEAR((lo + hi) / 2.0, expected, 12);
  EXPECT_EQ(UiDriver::drawnTexts(*blur), (std::vector<std::string>{"Start"})) << "the content draws over the blur";
}

TEST(VisualEffectViewTest, BlursTheWindowsBelowAndOnlyTintsARecording) {
  UiWorld world;
  stripe(*world.keyWindow());
  auto top = Window::create();
  // The alert level puts this window above the striped one, so what it blurs belongs to another
  // window.
  top->setWindowLevel(Window::kLevelAlert);
  auto blur = VisualEffectView::create(BlurEffect{}, Rect::make(0, 0, 375, 100));
  top->addSubview(blur);
  top->makeKeyAndVisible();
  world.settle();
  auto screen = Renderer::imageOfScreen(2, world.now());
  ASSERT_TRUE(screen.ok());
  const auto [lo, hi] = spread(screen.value(), 50, 100, 200);
  EXPECT_LT(hi - lo, 20) << "the window below is blurred too";

  platform::graphics::RecordingContext recording;
  Renderer::renderInContext(*blur->layer(), recording, world.now(), 2);
  ASSERT_EQ(recording.operations().size(), 1u) << "a recording keeps no pixels to blur: the tint alone";
  EXPECT_EQ(recording.operations()[0].state.fillColor,
            Color::white().withAlpha(VisualEffectView::kExtraLightTintAlpha));
}

}  // namespace

/*
 * Checks how the renderer turns a tree of views and layers into pixels or into recorded drawing
 * operations. Most tests build views under the fixture's white window, render at a chosen scale
 * and instant, and then compare blocks of pixels, recorded fills or text runs. Rectangles are
 * given in points and turned into pixels by the scale the image carries. Label tests let the world
 * settle first, because that is when a label draws; rendering replays that drawing and does not
 * ask for a new one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/CairoContext.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ReplicatorLayer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;
using platform::graphics::Image;
using platform::graphics::Rgba;

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kClear{0, 0, 0, 0};

// Every pixel of a rectangle (in points) has the colour.
::testing::AssertionResult solid(const Image& image, const Rect& points, const Rgba& colour) {
  const double s = image.scale();
  // Pixel bounds are cut to whole numbers and the far edge is left out: points 10 to 110 at scale
  // 2 cover pixels 20 to 219. A rectangle without area passes with no pixel read.
  for (int y = static_cast<int>(points.minY() * s); y < static_cast<int>(points.maxY() * s); ++y) {
    for (int x = static_cast<int>(points.minX() * s); x < static_cast<int>(points.maxX() * s); ++x) {
      if (image.pixel(x, y) != colour) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << image.pixel(x, y);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

void keep(const Image& image, const std::string& name) { tarlin::test::UiDriver::keepRendering(image, name); }

class RendererTest : public ::testing::Test {
 protected:
  tarlin::test::UiWorld world{DeviceProfile::phone4Inch()};
  std::shared_ptr<Window> window = world.keyWindow();
  // Gives the window a ground, so places that nothing covers read white in its renderings.
  void SetUp() override { window->setBackgroundColor(Color::white()); }
};

TEST_F(RendererTest, AWindowRendersAtThePixelSizeOfTheProfileWithSolidAreas) {
  auto red = View::create(Rect::make(10, 10, 100, 50));
  red->setBackgroundColor(Color{1, 0, 0, 1});
  auto hidden = View::create(Rect::make(200, 10, 50, 50));
  hidden->setBackgroundColor(Color{0, 0, 1, 1});
  hidden->setHidden(true);
  auto clipped = View::create(Rect::make(10, 100, 40, 40));
  clipped->setClipsToBounds(true);
  // In the window this child spans (30, 120) to (130, 220), but its superview ends at (50, 140),
  // so only a 20 by 20 point corner may show.
  auto child = View::create(Rect::make(20, 20, 100, 100));
  child->setBackgroundColor(Color{0, 0, 1, 1});
  window->addSubview(red);
  window->addSubview(hidden);
  window->addSubview(clipped);
  clipped->addSubview(child);

  auto png = Renderer::pngOfView(*window, 2, world.now());
  ASSERT_TRUE(png.ok());
  // The scale is given again on decoding because solid multiplies its points by the image's scale.
  auto image = Image::fromPngData(png.value(), 2);
  ASSERT_TRUE(image.ok());
  keep(image.value(), "window");
  // The profile's window is 320 by 568 points, doubled by the scale.
  EXPECT_EQ(image.value().pixelWidth(), 640);
  EXPECT_EQ(image.value().pixelHeight(), 1136);
  EXPECT_TRUE(solid(image.value(), Rect::make(10, 10, 100, 50), kRed));
  EXPECT_TRUE(solid(image.value(), Rect::make(200, 10, 50, 50), kWhite)) << "hidden views draw nothing";
  EXPECT_TRUE(solid(image.value(), Rect::make(30, 120, 20, 20), kBlue));
  EXPECT_TRUE(solid(image.value(), Rect::make(50, 120, 70, 20), kWhite)) << "clipped to the superview";
}

// A layer is filled only where its opaque plain sublayers leave it showing;
// the pixels stay those of a whole fill painted over, and a see-through or
// rounded sublayer, or an edge between pixels, hides nothing.
TEST_F(RendererTest, AFillIsDrawnOnlyWhereOpaqueSublayersLeaveItShowing) {
  const Color red{1, 0, 0, 1}, green{0, 1, 0, 1};
  struct Band {
    double y, height;
    double alpha = 1;
    double radius = 0;
  };
  struct Case {
    const char* name;
    // A value of 0.25 points is half a pixel at scale 2.
    double hostX;
    std::vector<Band> bands;
    std::vector<double> filled;  // heights of the host's fills, top down
  };
  // In the gap case the bands cover 0 to 40 and 41 to 80 of the host's 100 points, which leaves
  // strips of 1 and 20. Beyond the host, the bands are cut to 0 to 20 and 90 to 100, leaving 70. A
  // see-through or rounded second band hides nothing, so its 60 points are filled beneath it. An
  // edge at 40.25 falls on pixel 80.5, so neither band hides anything and the host is filled
  // whole.
  const Case cases[] = {
      {"two bands stacked", 0, {{0, 40}, {40, 60}}, {}},
      {"overlapping, out of order", 0, {{30, 70}, {0, 40}}, {}},
      {"a gap and a free end", 0, {{0, 40}, {41, 39}}, {1, 20}},
      {"see-through", 0, {{0, 40}, {40, 60, 0.5}}, {60}},
      {"rounded", 0, {{0, 40}, {40, 60, 1, 4}}, {60}},
      {"beyond the host", 0, {{-10, 30}, {90, 30}}, {70}},
      {"the host on a half pixel", 0.25, {{0, 100}}, {100}},
      {"band edges on half pixels", 0, {{0, 40.25}, {40.25, 59.75}}, {100}},
  };
  for (const Case& c : cases) {
    auto host = View::create(Rect::make(c.hostX, 0, 80, 100));
    host->setBackgroundColor(red);
    for (const Band& b : c.bands) {
      auto band = View::create(Rect::make(0, b.y, 80, b.height));
      band->setBackgroundColor(green.withAlpha(b.alpha));
      band->layer()->setCornerRadius(b.radius);
      host->addSubview(band);
    }
    window->addSubview(host);
    platform::graphics::RecordingContext recording;
    // The scale has to match the bitmap's, as it decides which edges fall between pixels.
    Renderer::renderInContext(*window->layer(), recording, world.now(), 2);
    std::vector<double> filled;
    for (const auto* op : recording.operationsOfKind(platform::graphics::DrawOperation::Kind::fillPath)) {
      // Only the host is red, so the colour picks out its fills. Bands are as wide as the host, so
      // what they leave showing is full-width strips and the height alone describes each one.
      if (op->state.fillColor == red) filled.push_back(op->path.bounds().size.height);
    }
    EXPECT_EQ(filled, c.filled) << c.name;
    // The pixels: those of the host filled whole, then painted over.
    auto drawn = Renderer::imageOfView(*window, 2, world.now());
    auto canvas = platform::graphics::CairoContext::imageContext(window->bounds().size, 2);
    ASSERT_TRUE(drawn.ok() && canvas.ok());
    auto& expected = *canvas.value();
    expected.setFillColor(Color::white());
    expected.fillPath(platform::graphics::Path::rect(window->bounds()));
    expected.setFillColor(red);
    expected.fillPath(platform::graphics::Path::rect(host->frame()));
    for (const Band& b : c.bands) {
      // Bands are not clipped to the host: one from 90 to 120 paints past the host's end at 100 in
      // both images.
      const Rect band = Rect::make(c.hostX, b.y, 80, b.height);
      expected.setFillColor(green.withAlpha(b.alpha));
      expected.fillPath(b.radius > 0 ? platform::graphics::Path::roundedRect(band, b.radius)
                                     : platform::graphics::Path::rect(band));
    }
    // Taken out of the window so that the next case is drawn without it.
    host->removeFromSuperview();
    EXPECT_EQ(drawn.value().pngData().value(), expected.image().value().pngData().value()) << c.name;
  }
  // The window under a screen that covers it is not filled.
  auto screen = View::create(window->bounds());
  screen->setBackgroundColor(green);
  window->addSubview(screen);
  platform::graphics::RecordingContext recording;
  Renderer::renderInContext(*window->layer(), recording, world.now(), 2);
  for (const auto* op : recording.operationsOfKind(platform::graphics::DrawOperation::Kind::fillPath)) {
    EXPECT_EQ(op->state.fillColor, green) << "only the screen is filled";
  }
}

TEST_F(RendererTest, RenderingShowsPresentationValuesAtTheInstant) {
  auto box = View::create(Rect::make(0, 0, 20, 20));
  box->setBackgroundColor(Color{1, 0, 0, 1});
  window->addSubview(box);
  const double start = world.now();
  View::animate(1, {.curve = ViewAnimationOptions::Curve::linear}, [&] { box->setCenter({110, 10}); });
  // The clock stays where it is; the instant passed in picks the moment shown. The centre moves
  // from 10 to 110 in one second, so at half a second it is at 60 and the box covers 50 to 70.
  auto halfway = Renderer::imageOfView(*window, 1, start + 0.5);
  ASSERT_TRUE(halfway.ok());
  EXPECT_TRUE(solid(halfway.value(), Rect::make(50, 0, 20, 20), kRed)) << "halfway along";
  EXPECT_TRUE(solid(halfway.value(), Rect::make(100, 0, 20, 20), kWhite));
  auto after = Renderer::imageOfView(*window, 1, start + 2);
  ASSERT_TRUE(after.ok());
  EXPECT_TRUE(solid(after.value(), Rect::make(100, 0, 20, 20), kRed)) << "the model after the end";
}

TEST_F(RendererTest, AnImageOfTheScreenKeepsItsPixelsWhileLaterFramesDraw) {
  // Frame images hold the bitmap they were drawn in: one gone hands its
  // bitmap to a later frame, cleared; one still held never does.
  window->setBackgroundColor(Color::clear());
  auto box = View::create(Rect::make(0, 0, 40, 40));
  window->addSubview(box);
  // Reuses one box for each frame and moves the image out, so the caller alone decides how long
  // that frame's image is held.
  const auto frame = [&](const Color& colour, double x) {
    box->setBackgroundColor(colour);
    box->setFrame(Rect::make(x, 0, 40, 40));
    auto image = Renderer::imageOfScreen(2, world.now());
    EXPECT_TRUE(image.ok());
    return std::move(image).value();
  };
  (void)frame(Color{0, 1, 0, 1}, 40);
  // The green frame before this was dropped at once, which frees its bitmap for this one; without
  // clearing, green would remain from 40 to 80. This image is held while the blue frame is drawn
  // and is checked only afterwards, so a bitmap shared by both would show up.
  const Image red = frame(Color{1, 0, 0, 1}, 0);
  const Image blue = frame(Color{0, 0, 1, 1}, 80);
  EXPECT_TRUE(solid(red, Rect::make(0, 0, 40, 40), kRed));
  EXPECT_TRUE(solid(red, Rect::make(40, 0, 80, 40), kClear)) << "nothing left of the frame before";
  EXPECT_TRUE(solid(blue, Rect::make(80, 0, 40, 40), kBlue));
  EXPECT_TRUE(solid(blue, Rect::make(0, 0, 80, 40), kClear));
  EXPECT_EQ(blue.scale(), 2);
}

TEST_F(RendererTest, ShapesMasksCornersAndReplicators) {
  auto host = View::create(Rect::make(0, 0, 200, 200));
  window->addSubview(host);

  auto bar = ShapeLayer::create();
  bar->setFrame(Rect::make(0, 0, 200, 20));
  // The line runs along the middle of the layer, and a width of 20 makes its stroke fill the full
  // height. Ending the stroke at 0.5 of the 200 point length cuts it at x = 100.
  platform::graphics::Path line;
  line.moveTo({0, 10});
  line.lineTo({200, 10});
  bar->setPath(line);
  bar->setStrokeColor(Color{0, 0, 1, 1});
  bar->setLineWidth(20);
  bar->setStrokeEnd(0.5);
  host->layer()->addSublayer(bar);

  auto masked = Layer::create();
  masked->setFrame(Rect::make(0, 40, 100, 40));
  masked->setBackgroundColor(Color{1, 0, 0, 1});
  auto mask = Layer::create();
  // The mask is placed in the coordinates of the layer it masks, hence y = 0 and not 40. Its
  // opacity decides what shows, not its colour: the left half stays red under a black mask.
  mask->setFrame(Rect::make(0, 0, 50, 40));
  mask->setBackgroundColor(Color::black());
  masked->setMask(mask);
  host->layer()->addSublayer(masked);

  auto rounded = Layer::create();
  rounded->setFrame(Rect::make(0, 100, 40, 40));
  rounded->setBackgroundColor(Color{1, 0, 0, 1});
  // A radius of half the side turns the square into a circle, so pixel (1, 101) near the corner is
  // cut while the centre at (20, 120) stays.
  rounded->setCornerRadius(20);
  rounded->setMasksToBounds(true);
  host->layer()->addSublayer(rounded);

  auto replicator = ReplicatorLayer::create();
  replicator->setFrame(Rect::make(100, 100, 100, 20));
  replicator->instanceCount = 3;
  // Each instance is moved 30 points further than the one before: 100, 130 and 160. A fourth would
  // land at 190, where the test expects clear pixels.
  replicator->instanceTransform = Transform3D::translation(30, 0, 0);
  replicator->instanceColor = {1, 1, 1, 1};
  replicator->instanceGreenOffset = 0;
  auto square = Layer::create();
  square->setFrame(Rect::make(0, 0, 10, 10));
  square->setBackgroundColor(Color{1, 0, 0, 1});
  replicator->addSublayer(square);
  host->layer()->addSublayer(replicator);

  // Renders the host and not the window, so uncovered places are clear instead of the window's
  // white.
  auto image = Renderer::imageOfView(*host, 1, world.now());
  ASSERT_TRUE(image.ok());
  keep(image.value(), "shapes");
  EXPECT_TRUE(solid(image.value(), Rect::make(1, 1, 98, 18), kBlue)) << "the first half of the stroke";
  EXPECT_TRUE(solid(image.value(), Rect::make(101, 1, 98, 18), kClear)) << "the stroke ends halfway";
  EXPECT_TRUE(solid(image.value(), Rect::make(0, 40, 50, 40), kRed)) << "inside the mask";
  EXPECT_TRUE(solid(image.value(), Rect::make(50, 40, 50, 40), kClear)) << "outside the mask";
  EXPECT_EQ(image.value().pixel(1, 101), kClear) << "the rounded corner is cut";
  EXPECT_EQ(image.value().pixel(20, 120), kRed);
  for (double x : {100.0, 130.0, 160.0}) {
    EXPECT_TRUE(solid(image.value(), Rect::make(x, 100, 10, 10), kRed)) << "instance at " << x;
  }
  EXPECT_TRUE(solid(image.value(), Rect::make(190, 100, 10, 10), kClear)) << "three instances only";
}

// A bitmap draws a masked layer straight from its offscreen pixels; a
// recording keeps it as an image. Both must give the same pixels, down to
// the rounding of see-through colours and of the mask's soft edge, and at
// the layer's place in a scaled bitmap.
TEST_F(RendererTest, AMaskedLayerDrawsTheSamePixelsAsItsRecordedImage) {
  auto host = View::create(Rect::make(0, 0, 120, 100));
  host->setBackgroundColor(Color{0.9, 0.95, 1, 1});
  window->addSubview(host);
  auto gradient = GradientLayer::create();
  // At scale 2 the top edge lies at pixel 42.5, so the layer's place in the bitmap is not on whole
  // pixels.
  gradient->setFrame(Rect::make(13.5, 21.25, 90, 60));
  // These alphas combine with the layer's opacity and the mask's fill: the first colour ends at
  // 0.8 * 0.7 * 0.6 = 0.336, which leaves plenty to round.
  gradient->colors = {Color{0.2, 0.4, 0.9, 0.8}, Color{0.9, 0.3, 0.1, 0.15}};
  gradient->setOpacity(0.7);
  auto mask = ShapeLayer::create();
  mask->setFrame(Rect::make(0, 0, 90, 60));
  platform::graphics::Path hill;
  hill.moveTo({0, 60});
  // The curve climbs from the bottom left to near the top right; the lines after it close the area
  // below, which is the part the mask keeps.
  hill.curveTo({20, -10}, {50, 70}, {90, 5});
  hill.lineTo({90, 60});
  hill.closeSubpath();
  mask->setPath(hill);
  mask->setFillColor(Color{1, 1, 1, 0.6});
  gradient->setMask(mask);
  host->layer()->addSublayer(gradient);

  constexpr double kScale = 2;
  auto drawn = Renderer::imageOfView(*host, kScale, world.now());
  ASSERT_TRUE(drawn.ok());
  platform::graphics::RecordingContext recording;
  Renderer::renderInContext(*host->layer(), recording, world.now(), kScale);
  // Makes sure that the recording really took the image route, or the comparison would not cover
  // both ways of drawing.
  ASSERT_EQ(recording.operationsOfKind(platform::graphics::DrawOperation::Kind::image).size(), 1u);
  auto canvas = platform::graphics::CairoContext::imageContext(host->bounds().size, kScale);
  ASSERT_TRUE(canvas.ok());
  recording.replay(*canvas.value());
  auto replayed = canvas.value()->image();
  ASSERT_TRUE(replayed.ok());
  keep(drawn.value(), "masked");

  const Image& a = drawn.value();
  const Image& b = replayed.value();
  // The loop reads both images at the same coordinates, so their sizes must agree first.
  ASSERT_EQ(a.pixelWidth(), b.pixelWidth());
  ASSERT_EQ(a.pixelHeight(), b.pixelHeight());
  int differing = 0;
  for (int y = 0; y < a.pixelHeight(); ++y) {
    for (int x = 0; x < a.pixelWidth(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
  }
  EXPECT_EQ(differing, 0);
  // At scale 2, pixel (200, 150) lies 86.5 points across and 53.75 down in the layer, under the
  // hill. Pixel (200, 60) is 8.75 down, just above the curve there, and (10, 10) is outside the
  // layer. These checks rule out two images that agree only because both lack the layer or its
  // mask.
  EXPECT_NE(a.pixel(200, 150), a.pixel(200, 60)) << "the mask leaves the top of the layer out";
  EXPECT_NE(a.pixel(200, 150), a.pixel(10, 10)) << "the layer shows under the hill";
}

TEST_F(RendererTest, ViewsReplayTheirLastDrawing) {
  auto label = Label::create(Rect::make(0, 0, 200, 40));
  label->setText("Steps");
  window->addSubview(label);
  world.settle();
  EXPECT_EQ(tarlin::test::UiDriver::drawnTexts(*window), (std::vector<std::string>{"Steps"}));
  // Read after the world has settled, so the first drawing is already counted.
  const int draws = label->displayCount();
  auto image = Renderer::imageOfView(*window, 1, world.now());
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(label->displayCount(), draws) << "rendering does not redraw";
  keep(image.value(), "label");
  bool inked = false;
  for (int x = 0; x < 100 && !inked; ++x) {
    // The exact glyph pixels are not fixed by the test; one dark pixel on the white ground is
    // enough.
    for (int y = 0; y < 40 && !inked; ++y) inked = image.value().pixel(x, y).r < 128;
  }
  EXPECT_TRUE(inked) << "the text is drawn";
  label->setText("Sleep");
  world.settle();
  EXPECT_EQ(label->displayCount(), draws + 1);
  // The change of text cost one redraw; settling again with nothing changed must not cost another.
  world.settle();
  EXPECT_EQ(label->displayCount(), draws + 1) << "no redraw without a change";
}

// An attributed text keeps its own attributes, takes the label's font and
// colour where it has none, and wraps in the label's width; plain text
// replaces it.
TEST_F(RendererTest, LabelsDrawAttributedTextInTheirWidth) {
  auto label = Label::create(Rect::make(0, 0, 120, 200));
  label->setNumberOfLines(0);
  label->setFont(Font::systemFontOfSize(20));
  label->setTextColor(Color{0, 0, 1, 1});
  platform::graphics::AttributedString text("Steps and sleep of the whole week", {});
  // The range covers the five letters of the first word, and it sets a colour but no font. The
  // rest of the text has no attributes, so the drawing is expected to split into two runs there.
  ASSERT_TRUE(text.addAttributes({.foregroundColor = Color{1, 0, 0, 1}}, {0, 5}).ok());
  label->setAttributedText(text);
  EXPECT_EQ(label->text(), "Steps and sleep of the whole week");
  window->addSubview(label);
  world.settle();
  // The operations are pointers into the layer's drawing, so they are read before the next text
  // replaces it.
  const auto drawn = label->layer()->drawing()->operationsOfKind(platform::graphics::DrawOperation::Kind::text);
  ASSERT_EQ(drawn.size(), 1u);
  const auto& runs = drawn[0]->text.runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].attributes.foregroundColor, (Color{1, 0, 0, 1})) << "its own colour";
  EXPECT_EQ(runs[1].attributes.foregroundColor, (Color{0, 0, 1, 1})) << "the label's colour";
  EXPECT_EQ(runs[1].attributes.font, Font::systemFontOfSize(20)) << "the label's font";
  EXPECT_EQ(drawn[0]->rect.size.width, 120);
  EXPECT_GT(drawn[0]->rect.size.height, 40) << "wrapped over lines";

  label->setText("Steps");
  // The attributed text is gone as soon as plain text is set, before the world settles and the
  // label redraws.
  EXPECT_FALSE(label->attributedText());
  world.settle();
  EXPECT_EQ(tarlin::test::UiDriver::drawnTexts(*label), (std::vector<std::string>{"Steps"}));
}

}  // namespace

#include "platform/graphics/GraphicsContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "platform/graphics/CairoContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextMeasurer.h"

namespace {

using namespace platform::graphics;
using Kind = DrawOperation::Kind;

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
constexpr Rgba kRedPixel{255, 0, 0, 255};
constexpr Rgba kBluePixel{0, 0, 255, 255};
constexpr Rgba kClearPixel{0, 0, 0, 0};

std::unique_ptr<CairoContext> canvas(double width, double height, double scale = 1) {
  auto made = CairoContext::imageContext({width, height}, scale);
  EXPECT_TRUE(made.ok());
  return std::move(made).value();
}

// One of everything a context draws.
void drawScene(GraphicsContext& c) {
  auto picture = std::make_shared<Image>(Image::blank(2, 1).value());
  const_cast<Image&>(*picture).setPixel(0, 0, kRedPixel);
  const_cast<Image&>(*picture).setPixel(1, 0, Rgba{0, 0, 255, 255});

  c.setFillColor(Color{0.9, 0.9, 0.9, 1});
  c.fillRect(Rect::make(0, 0, 120, 90));
  c.saveGState();
  c.translateCTM(60, 45);
  c.rotateCTM(0.3);
  c.setStrokeColor(kBlue);
  c.setLineWidth(3);
  c.setLineDash(2, {6, 3});
  c.strokePath(Path::roundedRect(Rect::make(-40, -30, 80, 60), 12));
  c.restoreGState();
  c.saveGState();
  c.clipToPath(Path::ellipseInRect(Rect::make(10, 10, 50, 50)));
  c.drawLinearGradient({{kRed, Color{1, 1, 0, 1}}, {}}, {10, 10}, {60, 60}, true, true);
  c.restoreGState();
  c.saveGState();
  c.setLineWidth(8);
  c.setLineCap(LineCap::round);
  Path arc;
  arc.addArc({90, 30}, 18, 0, 1.5 * std::numbers::pi, true);
  c.clipToStrokedPath(arc);
  c.drawRadialGradient({{kBlue, Color{0, 1, 0, 0.5}}, {}}, {90, 30}, 0, {90, 30}, 26, false, true);
  c.restoreGState();
  c.setAlpha(0.6);
  c.setShadow(Shadow{{2, 3}, 4, Color{0, 0, 0, 0.5}});
  c.drawImage(picture, Rect::make(70, 60, 40, 20));
  c.setShadow(std::nullopt);
  c.setAlpha(1);
  c.drawText(AttributedString("Drawn text 汉字", {.font = Font::systemFontOfSize(11)}), Rect::make(5, 65, 60, 30));
  c.clearRect(Rect::make(0, 0, 4, 4));
}

TEST(GraphicsContextTest, StateStackKeepsTransformsColoursAndClips) {
  RecordingContext c;
  c.saveGState();
  c.translateCTM(10, 0);
  c.scaleCTM(2, 2);
  // The newest transform acts first: scale, then move.
  EXPECT_EQ(c.state().ctm.apply(Point{1, 1}), (Point{12, 2}));
  c.setFillColor(kRed);
  c.clipToRect(Rect::make(0, 0, 5, 5));
  ASSERT_EQ(c.state().clips.size(), 1u);
  EXPECT_EQ(c.state().clips[0].ctm, c.state().ctm) << "a clip keeps the transform it was set under";
  c.restoreGState();
  EXPECT_EQ(c.state(), GraphicsState{});
  c.restoreGState();  // unbalanced: nothing happens
  EXPECT_EQ(c.state(), GraphicsState{});
  c.setAlpha(3);
  EXPECT_EQ(c.state().alpha, 1);
}

TEST(GraphicsContextTest, RecordingKeepsEachOperationWithItsState) {
  RecordingContext c;
  drawScene(c);
  EXPECT_EQ(c.operations().size(), 7u);
  const auto texts = c.operationsOfKind(Kind::text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text.string(), "Drawn text 汉字");
  EXPECT_EQ(texts[0]->rect, Rect::make(5, 65, 60, 30));
  const auto strokes = c.operationsOfKind(Kind::strokePath);
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_EQ(strokes[0]->state.dash, (LineDash{2, {6, 3}}));
  EXPECT_EQ(strokes[0]->state.strokeColor, kBlue);
  const auto images = c.operationsOfKind(Kind::image);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->state.alpha, 0.6);
  ASSERT_TRUE(images[0]->state.shadow);
  EXPECT_EQ(images[0]->state.shadow->offset, (Size{2, 3}));
  EXPECT_EQ(c.operationsOfKind(Kind::radialGradient)[0]->state.clips.size(), 1u);
}

TEST(GraphicsContextTest, ReplayedRecordingGivesThePixelsOfDrawingDirectly) {
  for (double scale : {1.0, 2.0}) {
    auto direct = canvas(120, 90, scale);
    drawScene(*direct);
    RecordingContext recording;
    drawScene(recording);
    auto replayed = canvas(120, 90, scale);
    recording.replay(*replayed);
    const std::string png = direct->image().value().pngData().value();
    EXPECT_EQ(replayed->image().value().pngData().value(), png) << scale;
    EXPECT_GT(png.size(), 1000u) << "the scene drew something";
  }
}

TEST(GraphicsContextTest, FillsClipsAndClearsLandOnThePixelsOfTheirPoints) {
  auto c = canvas(20, 10, 2);
  c->setFillColor(kRed);
  c->fillRect(Rect::make(5, 0, 5, 10));
  const Image image = c->image().value();
  EXPECT_EQ(image.pixelWidth(), 40);
  EXPECT_EQ(image.pixel(10, 5), kRedPixel);
  EXPECT_EQ(image.pixel(19, 19), kRedPixel);
  EXPECT_EQ(image.pixel(9, 5), kClearPixel);
  EXPECT_EQ(image.pixel(20, 5), kClearPixel);

  c->saveGState();
  c->clipToRect(Rect::make(0, 0, 7, 10));
  c->setFillColor(kBlue);
  c->fillRect(Rect::make(0, 0, 20, 10));
  c->restoreGState();
  c->clearRect(Rect::make(0, 0, 1, 1));
  const Image after = c->image().value();
  EXPECT_EQ(after.pixel(12, 5), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(after.pixel(16, 5), kRedPixel) << "outside the clip";
  EXPECT_EQ(after.pixel(30, 5), kClearPixel);
  EXPECT_EQ(after.pixel(1, 1), kClearPixel) << "cleared";
}

TEST(GraphicsContextTest, AnImageInAnEmptyRectDrawsNothingAndSparesWhatFollows) {
  auto picture = std::make_shared<Image>(Image::blank(2, 1).value());
  const Rect empties[] = {Rect::make(0, 0, 10, 0), Rect::make(0, 0, 0, 10), Rect::make(0, 0, -5, 10),
                          Rect::make(0, 0, std::numeric_limits<double>::infinity(), 10)};
  for (const Rect& empty : empties) {
    auto c = canvas(20, 10);
    c->drawImage(picture, empty);
    c->setFillColor(kRed);
    c->fillRect(Rect::make(0, 0, 20, 10));
    EXPECT_EQ(c->image().value().pixel(10, 5), kRedPixel) << empty.size.width << " x " << empty.size.height;
  }
}

TEST(GraphicsContextTest, StrokedOutlineClipDrawsOnlyTheRing) {
  auto c = canvas(40, 40);
  c->setLineWidth(6);
  c->clipToStrokedPath(Path::ellipseInRect(Rect::make(5, 5, 30, 30)));
  c->drawLinearGradient({{kRed, kRed}, {}}, {0, 0}, {40, 0}, true, true);
  const Image image = c->image().value();
  EXPECT_EQ(image.pixel(20, 6), kRedPixel) << "on the ring";
  EXPECT_EQ(image.pixel(6, 20), kRedPixel) << "on the ring";
  EXPECT_EQ(image.pixel(20, 20), kClearPixel) << "inside";
  EXPECT_EQ(image.pixel(1, 1), kClearPixel) << "outside";
}

TEST(GraphicsContextTest, LinearGradientDrawsBeyondItsEndsOnlyWhenAsked) {
  for (bool before : {false, true}) {
    auto c = canvas(30, 4);
    c->drawLinearGradient({{kRed, kBlue}, {}}, {10, 0}, {20, 0}, before, false);
    const Image image = c->image().value();
    EXPECT_EQ(image.pixel(2, 1), before ? kRedPixel : kClearPixel);
    EXPECT_EQ(image.pixel(27, 1), kClearPixel);
    EXPECT_GT(image.pixel(15, 1).b, 100);
    EXPECT_GT(image.pixel(15, 1).r, 100);
  }
}

TEST(GraphicsContextTest, ShadowFallsAtItsOffsetUnderTheShape) {
  auto c = canvas(30, 30);
  c->setShadow(Shadow{{10, 10}, 0, Color{0, 0, 0, 1}});
  c->setFillColor(kRed);
  c->fillRect(Rect::make(0, 0, 10, 10));
  const Image image = c->image().value();
  EXPECT_EQ(image.pixel(5, 5), kRedPixel);
  EXPECT_EQ(image.pixel(15, 15), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(image.pixel(25, 25), kClearPixel);
}

// A blurred shadow is three box passes (horizontal, then vertical) of the
// shape's coverage, each the mean of the 2r + 1 values around, rounded down,
// r being half the blur in pixels. Checked against that rule written plainly,
// for a shape on whole pixels (coverage 0 or 1) at two scales.
TEST(GraphicsContextTest, ABlurredShadowIsThreeBoxPassesOfTheShape) {
  for (const double scale : {1.0, 2.0}) {
    const double blur = 6;
    const int r = static_cast<int>(std::lround(blur * scale / 2));
    const int side = static_cast<int>(60 * scale);
    auto c = canvas(60, 60, scale);
    c->setShadow(Shadow{{12, 9}, blur, Color{0, 0, 0, 1}});
    c->setFillColor(kRed);
    c->fillRect(Rect::make(14, 12, 11, 8));
    const Image image = c->image().value();

    std::vector<int> alpha(static_cast<size_t>(side) * side, 0);
    const auto at = [&](int x, int y) -> int& { return alpha[static_cast<size_t>(y) * side + x]; };
    for (int y = static_cast<int>(21 * scale); y < static_cast<int>(29 * scale); ++y) {
      for (int x = static_cast<int>(26 * scale); x < static_cast<int>(37 * scale); ++x) at(x, y) = 255;
    }
    for (int pass = 0; pass < 6; ++pass) {
      const bool across = pass % 2 == 0;
      std::vector<int> out(alpha.size());
      for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
          int sum = 0;
          for (int d = -r; d <= r; ++d) {
            const int u = across ? x + d : x, v = across ? y : y + d;
            if (u >= 0 && u < side && v >= 0 && v < side) sum += at(u, v);
          }
          out[static_cast<size_t>(y) * side + x] = sum / (2 * r + 1);
        }
      }
      alpha.swap(out);
    }
    int compared = 0, shaded = 0;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        if (x < 25 * scale && y < 20 * scale) continue;  // the shape itself
        ASSERT_EQ(image.pixel(x, y).a, at(x, y)) << "pixel " << x << ", " << y << " at scale " << scale;
        ++compared;
        shaded += at(x, y) > 0 && at(x, y) < 255;
      }
    }
    EXPECT_GT(shaded, 100) << "the edges are soft at scale " << scale;
    EXPECT_GT(compared, side * side / 2);
  }
}

// A drawing running past the bitmap's edge shades what lies within it as the
// same drawing does where the bitmap goes on: its ink beyond the edge still
// counts in the blur, so the shadow does not fade towards the edge.
TEST(GraphicsContextTest, AShadowIsAsDarkAtTheBitmapsEdgeAsWhereTheBitmapGoesOn) {
  const auto draw = [](double width, double height, Point at) {
    auto c = canvas(width, height, 2);
    c->setShadow(Shadow{{0, 2}, 3, Color{0, 0, 0, 0.5}});
    c->setFillColor(Color{1, 1, 1, 1});
    c->fillRect(Rect::make(at.x, at.y, 40, 30));
    return c->image().value();
  };
  // Past the left and the bottom edge, and the same card 20 points further
  // right in a bitmap that holds all of it.
  const Image cut = draw(60, 50, {-10, 30}), whole = draw(100, 100, {10, 30});
  int shaded = 0;
  for (int y = 0; y < cut.pixelHeight(); ++y) {
    for (int x = 0; x < cut.pixelWidth(); ++x) {
      ASSERT_EQ(cut.pixel(x, y), whole.pixel(x + 40, y)) << "pixel " << x << ", " << y;
      shaded += cut.pixel(x, y).a > 0 && cut.pixel(x, y).a < 128;
    }
  }
  EXPECT_GT(shaded, 100);
}

// A shadow's shade is kept for the same drawing made again up to whole
// pixels: drawn moved, under another clip, in another bitmap, it gives the
// pixels of the same outline drawn afresh (a path not drawn before: the
// outline with a last, empty sub-path of its own, which inks nothing).
TEST(GraphicsContextTest, AShadowDrawnAgainMovedGivesThePixelsOfDrawingItAfresh) {
  struct Case {
    const char* name;
    Point first, again;
    bool stroke;
    Rect clip;
  } cases[] = {
      {"a card scrolled up by whole points", {10.25, 24.5}, {10.25, 16.5}, false, Rect::make(0, 0, 80, 60)},
      {"half a point at twice the size, its top cut off", {10.25, 24.5}, {10.75, 4}, false, Rect::make(0, 12, 80, 48)},
      {"a see-through outline, moved left", {30.5, 20}, {3.5, 20}, true, Rect::make(0, 0, 60, 60)},
      {"a quarter of a pixel apart", {10.25, 24.5}, {10.375, 24.5}, false, Rect::make(0, 0, 80, 60)},
  };
  double unseen = 0;
  for (const Case& k : cases) {
    const auto draw = [&](Point at, bool fresh) {
      auto c = canvas(80, 60, 2);
      c->clipToPath(Path::rect(k.clip));
      c->setShadow(Shadow{{3, 4}, 1.5, Color{0, 0, 0, 0.6}});
      c->translateCTM(at.x, at.y);
      Path shape;
      shape.addRoundedRect(Rect::make(0, 0, 30.3, 20), 5);
      if (fresh) shape.moveTo({7, ++unseen});
      if (k.stroke) {
        c->setStrokeColor(Color{0, 0, 1, 0.5});
        c->setLineWidth(3);
        c->strokePath(shape);
      } else {
        c->setFillColor(kRed);
        c->fillPath(shape);
      }
      return c->image().value();
    };
    draw(k.first, false);
    const Image again = draw(k.again, false), fresh = draw(k.again, true);
    int differing = 0, shaded = 0;
    for (int y = 0; y < fresh.pixelHeight(); ++y) {
      for (int x = 0; x < fresh.pixelWidth(); ++x) {
        differing += again.pixel(x, y) != fresh.pixel(x, y);
        shaded += fresh.pixel(x, y).a > 0 && fresh.pixel(x, y).a < 150;
      }
    }
    EXPECT_EQ(differing, 0) << k.name;
    EXPECT_GT(shaded, 500) << k.name;
  }
}

// A see-through drawing is blended from a group of its own: every pixel an
// opaque one inks (the tip of a sharp mitred corner, a closed outline's
// corner at its start, an arc, the soft edges of a box off the pixel grid,
// the edge of a turned shape, a scaled image, text raised, underlined or
// running past its box) is blended, and no other pixel changes.
TEST(GraphicsContextTest, ASeeThroughDrawingLandsWhereTheOpaqueOneDoes) {
  const auto draw = [](double alpha) {
    auto c = canvas(160, 60, 2);
    c->setFillColor(Color{0.9, 0.95, 1, 1});
    c->fillRect(Rect::make(0, 0, 160, 60));
    c->setAlpha(alpha);
    c->setStrokeColor(kBlue);
    c->setLineJoin(LineJoin::miter);
    c->setMiterLimit(10);
    c->setLineWidth(3);
    Path triangle;
    triangle.moveTo({90.2, 8});
    triangle.lineTo({96.4, 40});
    triangle.lineTo({84.1, 40});
    triangle.closeSubpath();
    c->strokePath(triangle);
    Path arc;
    arc.addArc({120.3, 20.6}, 12.2, 0.3, 2.1, false);
    c->setLineWidth(6);
    c->strokePath(arc);
    Image picture = Image::blank(4, 3).value();
    for (int x = 0; x < 4; ++x) picture.setPixel(x, 1, kRedPixel);
    c->drawImage(std::make_shared<Image>(picture), Rect::make(100.3, 40.6, 13.7, 9.2));
    AttributedString text("Wide words overrun", {.font = Font::systemFontOfSize(9), .foregroundColor = kRed});
    EXPECT_TRUE(text.addAttributes({.underlineStyle = UnderlineStyle::single}, {0, 4}).ok());
    EXPECT_TRUE(text.addAttributes({.baselineOffset = 4}, {5, 5}).ok());
    c->drawText(text, Rect::make(118.2, 36.4, 30, 20));
    Path corner;
    corner.moveTo({25.3, 50});
    corner.lineTo({40, 12.2});
    corner.lineTo({54.7, 50});
    c->setStrokeColor(kBlue);
    c->setLineWidth(5);
    c->setLineJoin(LineJoin::miter);
    c->setMiterLimit(10);
    c->strokePath(corner);
    c->setFillColor(kRed);
    c->fillRect(Rect::make(3.3, 52.2, 20.6, 3.1));
    c->translateCTM(40, 30);
    c->rotateCTM(0.4);
    c->setFillColor(kRed);
    c->fillEllipseInRect(Rect::make(-12.3, 2.2, 17.5, 9.1));
    return c->image().value();
  };
  const Image background = [] {
    auto c = canvas(160, 60, 2);
    c->setFillColor(Color{0.9, 0.95, 1, 1});
    c->fillRect(Rect::make(0, 0, 160, 60));
    return c->image().value();
  }();
  const Image opaque = draw(1), seeThrough = draw(0.5);
  int inked = 0;
  for (int y = 0; y < opaque.pixelHeight(); ++y) {
    for (int x = 0; x < opaque.pixelWidth(); ++x) {
      const bool ink = opaque.pixel(x, y) != background.pixel(x, y);
      inked += ink;
      EXPECT_EQ(seeThrough.pixel(x, y) != background.pixel(x, y), ink) << "pixel " << x << ", " << y;
    }
  }
  EXPECT_GT(inked, 1000);
}

TEST(GraphicsContextTest, ImagesAreDrawnUprightInTheirOrientation) {
  Image picture = Image::blank(2, 1).value();
  picture.setPixel(0, 0, kRedPixel);
  picture.setPixel(1, 0, Rgba{0, 0, 255, 255});
  struct Case {
    Image::Orientation orientation;
    Rgba top, bottom;  // of a 1 x 2 point target
  } cases[] = {{Image::Orientation::left, Rgba{0, 0, 255, 255}, kRedPixel},
               {Image::Orientation::right, kRedPixel, Rgba{0, 0, 255, 255}}};
  for (const Case& k : cases) {
    picture.setOrientation(k.orientation);
    auto c = canvas(10, 20);
    c->drawImage(std::make_shared<Image>(picture), Rect::make(0, 0, 10, 20));
    const Image image = c->image().value();
    EXPECT_EQ(image.pixel(5, 2), k.top) << static_cast<int>(k.orientation);
    EXPECT_EQ(image.pixel(5, 17), k.bottom) << static_cast<int>(k.orientation);
  }
}

// Bitmaps of a size drawn before reuse its pixels: each new one still starts
// transparent.
TEST(GraphicsContextTest, ANewContextStartsClearAfterOneOfItsSizeWent) {
  for (int round = 0; round < 3; ++round) {
    auto c = canvas(200, 120, 2);
    const Image image = c->image().value();
    for (int y = 0; y < image.pixelHeight(); y += 7) {
      for (int x = 0; x < image.pixelWidth(); x += 7) ASSERT_EQ(image.pixel(x, y), kClearPixel) << round;
    }
    c->setFillColor(kRed);
    c->fillRect(Rect::make(0, 0, 200, 120));
  }
}

Image blueDot() { return Image::filled(kBlue, {1, 1}).value(); }

// An image keeps the surface of its first drawing: every way of changing its
// pixels shows at the next drawing, and a copy changed leaves the original.
TEST(GraphicsContextTest, AnImageChangedAfterItWasDrawnDrawsItsNewPixels) {
  struct Case {
    const char* name;
    void (*change)(Image&);
  } cases[] = {
      {"setPixel", [](Image& i) { i.setPixel(0, 0, kBluePixel); }},
      {"fill", [](Image& i) { i.fill(kBluePixel); }},
      {"mutableRgbaBytes", [](Image& i) { std::copy_n(&kBluePixel.r, 4, i.mutableRgbaBytes()); }},
      {"tinted", [](Image& i) { i = i.tinted(kBlue); }},
      {"assigned", [](Image& i) { i = blueDot(); }},
  };
  const auto drawn = [](const Image& picture) {
    auto c = canvas(4, 4);
    c->drawImage(std::make_shared<Image>(picture), Rect::make(0, 0, 4, 4));
    return c->image().value().pixel(2, 2);
  };
  for (const Case& k : cases) {
    auto picture = std::make_shared<Image>(Image::filled(kRed, {1, 1}).value());
    auto c = canvas(4, 4);
    c->drawImage(picture, Rect::make(0, 0, 4, 4));
    const Image copy = *picture;
    k.change(const_cast<Image&>(*picture));
    c->drawImage(picture, Rect::make(0, 0, 4, 4));
    EXPECT_EQ(c->image().value().pixel(2, 2), kBluePixel) << k.name;
    EXPECT_EQ(drawn(copy), kRedPixel) << k.name;
  }
}

// A drawing's image holds the context's bitmap until its pixels are read:
// taken either way, at scale 2, it draws at its size, reads, copies and
// changes as an image made from pixels does.
TEST(GraphicsContextTest, AnImageADrawingGaveDrawsReadsAndChangesAsAnyImage) {
  constexpr Color kHalfGreen{0, 1, 0, 128 / 255.0};
  constexpr Rgba kHalfGreenPixel{0, 255, 0, 128};
  // Red on the left half, half-transparent green on the right: 8 x 8 pixels.
  const auto drawing = [&] {
    auto c = canvas(4, 4, 2);
    c->setFillColor(kRed);
    c->fillRect(Rect::make(0, 0, 2, 4));
    c->setFillColor(kHalfGreen);
    c->fillRect(Rect::make(2, 0, 2, 4));
    return c;
  };
  // A pixel of the picture drawn over 8 x 8 points, one pixel a point.
  const auto drawn = [](const Image& picture, int x) {
    auto c = canvas(8, 8);
    c->drawImage(std::make_shared<Image>(picture), Rect::make(0, 0, 8, 8));
    return c->image().value().pixel(x, 1);
  };
  const Rgba halfGreenDrawn = drawn(Image::filled(kHalfGreen, {1, 1}).value(), 4);
  struct Taking {
    const char* name;
    Image (*take)(std::unique_ptr<CairoContext>);
  } takings[] = {
      {"image", [](std::unique_ptr<CairoContext> c) { return c->image().value(); }},
      {"imageOf", [](std::unique_ptr<CairoContext> c) { return CairoContext::imageOf(std::move(c)).value(); }},
  };
  // Each turns the left half blue.
  struct Change {
    const char* name;
    void (*change)(Image&);
  } changes[] = {
      {"setPixel",
       [](Image& i) {
         for (int y = 0; y < 8; ++y)
           for (int x = 0; x < 8; ++x) i.setPixel(x, y, kBluePixel);
       }},
      {"fill", [](Image& i) { i.fill(kBluePixel); }},
      {"mutableRgbaBytes",
       [](Image& i) {
         for (int p = 0; p < 64; ++p) std::copy_n(&kBluePixel.r, 4, i.mutableRgbaBytes() + 4 * p);
       }},
      {"tinted", [](Image& i) { i = i.tinted(kBlue); }},
  };
  for (const Taking& taking : takings) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(taking.name) + ", " + change.name);
      Image picture = taking.take(drawing());
      EXPECT_EQ(picture.pixelWidth(), 8);
      EXPECT_EQ(picture.scale(), 2);
      const Image copy = picture;
      EXPECT_EQ(drawn(picture, 3), kRedPixel) << "drawn at its size before its pixels were read";
      EXPECT_EQ(drawn(picture, 4), halfGreenDrawn);
      EXPECT_EQ(picture.pixel(3, 7), kRedPixel);
      EXPECT_EQ(picture.pixel(4, 0), kHalfGreenPixel);
      change.change(picture);
      EXPECT_EQ(drawn(picture, 3), kBluePixel) << "the change shows";
      EXPECT_EQ(copy.pixel(0, 0), kRedPixel) << "the copy keeps the drawing";
      EXPECT_EQ(drawn(copy, 3), kRedPixel);
      EXPECT_EQ(drawn(copy, 4), halfGreenDrawn);
    }
  }
}

TEST(GraphicsContextTest, DrawnTextBreaksWhereTheMeasurerSaid) {
  const AttributedString text("The quick brown fox jumps over the lazy dog 汉字测试",
                              {.font = Font::systemFontOfSize(14)});
  const double width = 90;
  const auto lines = PangoTextMeasurer().lines(text, width);
  ASSERT_GE(lines.size(), 3u);
  auto c = canvas(width, 200, 2);
  c->drawText(text, Rect::make(0, 0, width, 200));
  const Image image = c->image().value();
  // Every inked pixel lies in a measured line box (a pixel of antialiasing
  // aside), and every box has ink: the drawing broke where the measurer did.
  std::vector<int> inkPerLine(lines.size(), 0);
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      if (image.pixel(x, y).a == 0) continue;
      const double top = y / 2.0, bottom = (y + 1) / 2.0, right = (x + 1) / 2.0;
      bool placed = false;
      for (size_t i = 0; i < lines.size() && !placed; ++i) {
        if (top >= lines[i].top - 0.5 && bottom <= lines[i].top + lines[i].height + 0.5 &&
            right <= lines[i].width + 0.5) {
          ++inkPerLine[i];
          placed = true;
        }
      }
      ASSERT_TRUE(placed) << "ink at " << x << ", " << y << " outside every line";
    }
  }
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_GT(inkPerLine[i], 0) << i;
}

}  // namespace

namespace {

// The highest and lowest rows with ink among the pixel columns [from, to).
std::pair<int, int> inkRows(const Image& image, int from, int to) {
  int top = image.pixelHeight(), bottom = -1;
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = from; x < to; ++x) {
      if (image.pixel(x, y).a == 0) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return {top, bottom};
}

TEST(GraphicsContextTest, ABaselineOffsetMovesItsGlyphsOffTheLinesBaseline) {
  const Font font = Font::systemFontOfSize(20);
  const double split = PangoTextMeasurer().lines(AttributedString("8", {.font = font}), 0).front().width;
  for (double offset : {-2.0, -4.0, 3.0, 0.0}) {
    AttributedString text("8", {.font = font});
    text.append(AttributedString("8", {.font = font, .baselineOffset = offset}));
    auto c = canvas(60, 60, 2);
    c->drawText(text, Rect::make(0, 10, 60, 40));
    const Image image = c->image().value();
    const int middle = static_cast<int>(std::lround(split * 2));
    const auto plain = inkRows(image, 0, middle), moved = inkRows(image, middle, image.pixelWidth());
    ASSERT_GE(plain.second, 0);
    EXPECT_NEAR(moved.first - plain.first, -offset * 2, 1) << offset;
    EXPECT_NEAR(moved.second - plain.second, -offset * 2, 1) << offset;
  }
}

// The backdrop blur's pixels, pinned by digest for blocks of one and of
// several pixels, radii of one to eight pixels and rectangles off the pixel
// grid, over cells of every colour and alpha: the blur runs every frame and
// is tuned for speed, and a faster pass must give the same bytes as the
// plain sums and divisions it replaced.
TEST(GraphicsContextTest, BackdropBlurGivesTheSamePixelsAsPlainSumsAndDivisions) {
  struct Case {
    double scale, radius;
    Rect rect;
    uint64_t digest;
  };
  const Case cases[] = {
      {2, 1, Rect::make(10, 10, 100, 60), 2273344649895369849ull},          // blocks of one pixel, a box of one
      {2, 6, Rect::make(0, 0, 120, 90), 1649101567092997877ull},            // the whole canvas, edges repeated
      {2, 20, Rect::make(0, 45, 120, 45), 14222947495792287557ull},         // blocks of five read at every other pixel
      {2, 40, Rect::make(13.25, 7.5, 71, 50.75), 16945510645478428383ull},  // blocks of ten, off the grid
      {3, 20, Rect::make(5, 5, 97, 61), 4700686399859316582ull},            // blocks of seven
  };
  for (const Case& c : cases) {
    auto ctx = canvas(120, 90, c.scale);
    uint32_t seed = 12345;
    const auto next = [&seed] {
      seed = seed * 1103515245 + 12345;
      return static_cast<double>((seed >> 16) & 0xff) / 255;
    };
    for (double y = 0; y < 90; y += 5) {
      for (double x = 0; x < 120; x += 7) {
        const double alpha = next();
        ctx->setFillColor(Color{next(), next(), next(), alpha < 0.2 ? 0 : alpha});
        ctx->fillRect(Rect::make(x, y, 7, 5));
      }
    }
    ctx->blurBackdrop(c.rect, c.radius);
    const Image image = ctx->image().value();
    uint64_t digest = 1469598103934665603ull;
    const uint8_t* bytes = image.rgbaBytes();
    for (size_t i = 0; i < size_t(image.pixelWidth()) * image.pixelHeight() * 4; ++i) {
      digest = (digest ^ bytes[i]) * 1099511628211ull;
    }
    EXPECT_EQ(digest, c.digest) << "scale " << c.scale << ", radius " << c.radius;
  }
}

// A photo of every colour and alpha, each pixel its own.
Image speckled(int width, int height, Image::Orientation orientation) {
  Image picture = Image::blank(width, height).value();
  uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525 + 1013904223;
      picture.setPixel(x, y,
                       Rgba{static_cast<uint8_t>(seed >> 24), static_cast<uint8_t>(seed >> 16),
                            static_cast<uint8_t>(seed >> 8), static_cast<uint8_t>(x % 5 == 0 ? 255 : seed)});
    }
  }
  picture.setOrientation(orientation);
  return picture;
}

size_t differingPixels(const Image& a, const Image& b) {
  if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return SIZE_MAX;
  size_t differ = 0;
  const size_t n = static_cast<size_t>(a.pixelWidth()) * a.pixelHeight();
  for (size_t i = 0; i < n; ++i)
    differ += !std::equal(a.rgbaBytes() + 4 * i, a.rgbaBytes() + 4 * i + 4, b.rgbaBytes() + 4 * i);
  return differ;
}

// An image drawn scaled or turned the same way again is painted from the
// pixels its drawing left: every frame must come out as the image drawn
// afresh would, over clear, opaque and see-through pixels, through every
// kind of clip, and again once it is drawn another way.
TEST(GraphicsContextTest, AnImageDrawnAgainTheSameWayGivesThePixelsOfDrawingItAfresh) {
  enum class Clip { none, whole, fractional, rounded };
  enum class Under { clear, opaque, seeThrough };
  struct Case {
    const char* name;
    double scale;
    AffineTransform ctm;
    Rect rect;
    Clip clip;
    Under under;
    Image::Orientation orientation;
  } cases[] = {
      {"enlarged", 2, AffineTransform::translation(3, 4), Rect::make(0, 0, 90, 51), Clip::none, Under::opaque,
       Image::Orientation::up},
      {"reduced off whole points", 2, AffineTransform::translation(1.3, 2.7), Rect::make(0.2, 0.4, 11.3, 7.9),
       Clip::fractional, Under::seeThrough, Image::Orientation::up},
      {"turned a quarter, clipped", 2, AffineTransform::translation(0.5, 0.25), Rect::make(-20, 5, 120, 70),
       Clip::whole, Under::opaque, Image::Orientation::right},
      {"turned a little, rounded", 2,
       AffineTransform::rotation(0.3).concatenating(AffineTransform::translation(40, 10)), Rect::make(0, 0, 50, 30),
       Clip::rounded, Under::seeThrough, Image::Orientation::up},
      {"mirrored over clear", 3, AffineTransform::scaling(1.5, 0.75), Rect::make(2, 3, 40, 60), Clip::none,
       Under::clear, Image::Orientation::leftMirrored},
      {"past the bitmap", 1, AffineTransform::translation(-30.5, 60.25), Rect::make(0, 0, 150, 90), Clip::fractional,
       Under::opaque, Image::Orientation::down},
  };
  for (const Case& k : cases) {
    const auto drawn = [&](const std::shared_ptr<const Image>& picture, double shift) {
      auto c = canvas(100, 80, k.scale);
      if (k.under != Under::clear) {
        c->setFillColor(k.under == Under::opaque ? Color{0.2, 0.6, 0.3, 1} : Color{0.9, 0.1, 0.4, 0.45});
        c->fillRect(Rect::make(0, 0, 100, 80));
        c->setFillColor(Color{0.1, 0.1, 0.8, 0.7});
        c->fillPath(Path::ellipseInRect(Rect::make(20.5, 10.25, 55, 41)));
      }
      c->saveGState();
      switch (k.clip) {
        case Clip::none:
          break;
        case Clip::whole:
          c->clipToRect(Rect::make(10, 5, 70, 60));
          break;
        case Clip::fractional:
          c->clipToRect(Rect::make(10.3, 5.6, 70.2, 60.9));
          break;
        case Clip::rounded:
          c->clipToPath(Path::roundedRect(Rect::make(35.2, 15, 40, 30), 12.5));
          break;
      }
      c->concatCTM(AffineTransform::translation(shift, shift));
      c->concatCTM(k.ctm);
      c->drawImage(picture, k.rect);
      c->restoreGState();
      return c->image().value();
    };
    const auto fresh = [&](double shift) {
      return drawn(std::make_shared<Image>(speckled(37, 23, k.orientation)), shift);
    };
    auto picture = std::make_shared<const Image>(speckled(37, 23, k.orientation));
    const Image afresh = fresh(0);
    for (int frame = 0; frame < 3; ++frame)
      EXPECT_EQ(differingPixels(drawn(picture, 0), afresh), 0u) << k.name << ", frame " << frame;
    EXPECT_EQ(differingPixels(drawn(picture, 0.5), fresh(0.5)), 0u) << k.name << ", moved";
    EXPECT_EQ(differingPixels(drawn(picture, 0), afresh), 0u) << k.name << ", moved back";
  }
}

// Kept drawings are bounded: screen-sized ones past the bound give up their
// pixels, and one drawn again after that still comes out whole.
TEST(GraphicsContextTest, AKeptDrawingGivenUpForLaterOnesIsDrawnAgainWhole) {
  const auto drawn = [](const std::shared_ptr<const Image>& picture) {
    auto c = canvas(1000, 750, 2);
    c->setFillColor(Color{0.2, 0.6, 0.3, 1});
    c->fillRect(Rect::make(0, 0, 1000, 750));
    c->drawImage(picture, Rect::make(0.25, 0.5, 999, 749));
    return c->image().value();
  };
  std::vector<std::shared_ptr<const Image>> pictures;
  for (int i = 0; i < 7; ++i)
    pictures.push_back(std::make_shared<const Image>(speckled(30 + i, 20, Image::Orientation::up)));
  for (const auto& picture : pictures) {
    drawn(picture);
    drawn(picture);
  }
  const Image afresh = drawn(std::make_shared<const Image>(speckled(30, 20, Image::Orientation::up)));
  for (int frame = 0; frame < 2; ++frame)
    EXPECT_EQ(differingPixels(drawn(pictures[0]), afresh), 0u) << "frame " << frame;
}

// A photo shown large and as thumbnails is drawn several ways each frame:
// each way keeps its own pixels.
TEST(GraphicsContextTest, AnImageDrawnSeveralWaysAFrameGivesEachWaysPixels) {
  const Rect ways[] = {Rect::make(0, 0, 100, 60), Rect::make(5.5, 62, 20, 12), Rect::make(30, 62.25, 20, 12),
                       Rect::make(55.75, 62, 20, 12)};
  const auto drawn = [&](const std::vector<std::shared_ptr<const Image>>& pictures) {
    auto c = canvas(100, 80, 2);
    c->setFillColor(Color{0.2, 0.6, 0.3, 1});
    c->fillRect(Rect::make(0, 0, 100, 80));
    for (size_t i = 0; i < std::size(ways); ++i) c->drawImage(pictures[i % pictures.size()], ways[i]);
    return c->image().value();
  };
  std::vector<std::shared_ptr<const Image>> fresh;
  for (size_t i = 0; i < std::size(ways); ++i)
    fresh.push_back(std::make_shared<const Image>(speckled(37, 23, Image::Orientation::up)));
  const Image afresh = drawn(fresh);
  const auto picture = std::make_shared<const Image>(speckled(37, 23, Image::Orientation::up));
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(differingPixels(drawn({picture}), afresh), 0u) << "frame " << frame;
}

// An image that moves a little each frame and then rests: every frame, the
// moving ones and the still ones after, comes out as drawn afresh.
TEST(GraphicsContextTest, AnImageThatMovesAndThenRestsDrawsEveryFrameAsAfresh) {
  const auto drawn = [](const std::shared_ptr<const Image>& picture, double at) {
    auto c = canvas(100, 80, 2);
    c->setFillColor(Color{0.9, 0.1, 0.4, 0.45});
    c->fillRect(Rect::make(0, 0, 100, 80));
    c->drawImage(picture, Rect::make(at, at / 2, 61, 37));
    return c->image().value();
  };
  const auto picture = std::make_shared<const Image>(speckled(37, 23, Image::Orientation::up));
  for (int frame = 0; frame < 16; ++frame) {
    const double at = std::min(frame, 11) * 1.25;
    const Image afresh = drawn(std::make_shared<const Image>(speckled(37, 23, Image::Orientation::up)), at);
    EXPECT_EQ(differingPixels(drawn(picture, at), afresh), 0u) << "frame " << frame;
  }
}

}  // namespace

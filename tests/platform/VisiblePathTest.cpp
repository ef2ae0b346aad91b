#include "platform/graphics/VisiblePath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/CairoContext.h"
#include "platform/graphics/Image.h"

namespace {

using namespace platform::graphics;

// A chart of `count` points 6 apart, each joined to the next by a smooth
// curve, the way a history of weighings is drawn; `area` closes it down to
// the baseline.
Path chart(int count, bool area) {
  Path path;
  auto at = [](int i) { return Point{10 + 6.0 * i, 120 + 60 * std::sin(i * 0.7) + 20 * std::cos(i * 0.13)}; };
  path.moveTo(at(0));
  for (int i = 0; i + 1 < count; ++i) {
    const Point from = at(i), to = at(i + 1);
    const double middle = (from.x + to.x) / 2;
    path.curveTo({middle, from.y}, {middle, to.y}, to);
  }
  if (area) {
    path.lineTo({at(count - 1).x, 230});
    path.lineTo({at(0).x, 230});
    path.closeSubpath();
  }
  return path;
}

// Lines winding `turns` times round the middle of the surface, ever wider.
Path spiral(int turns) {
  Path path;
  const Point centre{800, 300};
  for (int i = 0; i <= turns * 48; ++i) {
    const double angle = i * 2 * M_PI / 48, radius = 40 + i * 1.1;
    const Point p{centre.x + radius * std::cos(angle), centre.y + radius * 0.9 * std::sin(angle)};
    if (i == 0) {
      path.moveTo(p);
    } else {
      path.lineTo(p);
    }
  }
  path.closeSubpath();
  return path;
}

// A random walk of lines and quadratic curves, in several sub-paths, some closed.
Path walk() {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> step(-90, 90);
  Path path;
  Point p{800, 300};
  for (int sub = 0; sub < 6; ++sub) {
    path.moveTo(p);
    for (int i = 0; i < 60; ++i) {
      const Point next{std::clamp(p.x + step(random), 20.0, 1580.0), std::clamp(p.y + step(random), 20.0, 580.0)};
      if (i % 3 == 0) {
        path.quadCurveTo({(p.x + next.x) / 2 + step(random), (p.y + next.y) / 2}, next);
      } else {
        path.lineTo(next);
      }
      p = next;
    }
    if (sub % 2 == 1) path.closeSubpath();
  }
  return path;
}

struct Case {
  std::string name;
  std::function<void(GraphicsContext&)> draw;
};

void fill(GraphicsContext& c, const Path& path, FillRule rule = FillRule::nonZero) {
  c.setFillColor({0.1, 0.6, 0.4, 0.7});
  c.fillPath(path, rule);
}

void stroke(GraphicsContext& c, const Path& path, double width, LineCap cap, LineJoin join) {
  c.setStrokeColor({0.8, 0.2, 0.5, 1});
  c.setLineWidth(width);
  c.setLineCap(cap);
  c.setLineJoin(join);
  c.strokePath(path);
}

// The same pixel as two drawings of one shape give it. The engine samples a
// row of pixels at fifteen heights where an edge beyond the clip starts or
// ends in it and measures its area exactly where none does, so once a run
// there is one line an antialiased edge pixel can come out up to a
// fifteenth of full coverage apart; a part of the shape lost or added is
// far more.
bool alike(const Rgba& p, const Rgba& q) {
  constexpr double kLevels = 255.0 / 15;
  const auto premultiplied = [](uint8_t c, uint8_t a) { return c * a / 255.0; };
  return std::abs(p.a - q.a) <= kLevels && std::abs(premultiplied(p.r, p.a) - premultiplied(q.r, q.a)) <= kLevels &&
         std::abs(premultiplied(p.g, p.a) - premultiplied(q.g, q.a)) <= kLevels &&
         std::abs(premultiplied(p.b, p.a) - premultiplied(q.b, q.a)) <= kLevels;
}

// Each case drawn through a small window of the surface, and through the
// same window with two specks at the surface's corners, which the engine
// clips in the same way but whose extents hold the whole drawing, so all of
// it is drawn: inside the window the pixels agree.
TEST(VisiblePathTest, ALongPathDrawnThroughASmallClipGivesThePixelsOfTheWholeDrawing) {
  const Case cases[] = {
      {"chart area", [](GraphicsContext& c) { fill(c, chart(250, true), FillRule::nonZero); }},
      {"chart line", [](GraphicsContext& c) { stroke(c, chart(250, false), 2, LineCap::butt, LineJoin::round); }},
      {"wide mitred chart",
       [](GraphicsContext& c) { stroke(c, chart(250, false), 9, LineCap::square, LineJoin::miter); }},
      {"spiral round the window, non-zero", [](GraphicsContext& c) { fill(c, spiral(5)); }},
      {"spiral round the window, even-odd", [](GraphicsContext& c) { fill(c, spiral(5), FillRule::evenOdd); }},
      {"spiral stroked", [](GraphicsContext& c) { stroke(c, spiral(5), 14, LineCap::round, LineJoin::miter); }},
      {"walk filled", [](GraphicsContext& c) { fill(c, walk(), FillRule::evenOdd); }},
      {"walk stroked", [](GraphicsContext& c) { stroke(c, walk(), 11, LineCap::square, LineJoin::bevel); }},
      {"turned chart",
       [](GraphicsContext& c) {
         c.translateCTM(700, -150);
         c.rotateCTM(0.5);
         fill(c, chart(250, true));
         stroke(c, chart(250, false), 3, LineCap::round, LineJoin::miter);
       }},
  };
  const Rect window = Rect::make(600, 170, 190, 150);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    auto whole = CairoContext::imageContext({1600, 600}, 2).value();
    Path specks = Path::rect(window);
    specks.addRect(Rect::make(0, 0, 0.5, 0.5));
    specks.addRect(Rect::make(1599.5, 599.5, 0.5, 0.5));
    whole->clipToPath(specks);
    test.draw(*whole);
    auto clipped = CairoContext::imageContext({1600, 600}, 2).value();
    clipped->clipToPath(Path::rect(window));
    test.draw(*clipped);
    const Image a = whole->image().value(), b = clipped->image().value();
    int differing = 0;
    for (int y = static_cast<int>(window.minY() * 2); y < window.maxY() * 2; ++y) {
      for (int x = static_cast<int>(window.minX() * 2); x < window.maxX() * 2; ++x)
        differing += !alike(a.pixel(x, y), b.pixel(x, y));
    }
    EXPECT_EQ(differing, 0);
  }
}

TEST(VisiblePathTest, WhatLiesBeyondTheWindowBecomesAFewLines) {
  const Path line = chart(1000, false);
  const auto part = visiblePart(line, Rect::make(600, 0, 375, 260), 2);
  ASSERT_TRUE(part.has_value());
  // The 1,000 points are 6 apart: about 64 show, and a line stands for each side.
  EXPECT_LT(part->elements().size(), 80u);
  EXPECT_EQ(part->elements().front(), line.elements().front());
  EXPECT_EQ(part->currentPoint(), line.currentPoint());
  // A path wholly inside is drawn as it is.
  EXPECT_FALSE(visiblePart(line, Rect::make(0, 0, 7000, 300), 2).has_value());
}

}  // namespace

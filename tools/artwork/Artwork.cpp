/*
 * Draws the app's pictures in code and writes them out as PNG files. makePieces pairs each
 * picture's name and size with a drawing function, and pieces keeps that list for the life of the
 * program. drawPiece looks a name up, opens an image context at the wanted scale and runs the
 * function in it; writePieces does this for each piece at each scale. The drawing functions share
 * the colour constants and small path helpers, and paint in order, so later shapes cover earlier
 * ones. Many scale their coordinates from the size they are given, while the help pictures use
 * fixed coordinates for a 240 by 124 card.
 */
#include "artwork/Artwork.h"

#include <cmath>

#include "base/Format.h"
#include "platform/graphics/CairoContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Path.h"

namespace artwork {

namespace {

using platform::graphics::Color;
using platform::graphics::GraphicsContext;
using platform::graphics::Path;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

constexpr double kPi = 3.14159265358979323846;

// Splits a 0xRRGGBB number into channels from 0 to 1: 0xFF5F00 gives red 255/255 = 1, green 95/255
// = 0.37 and blue 0. Alpha is passed apart and is not part of the number.
constexpr Color rgb(int hex, double alpha = 1) {
  return {((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0, alpha};
}

constexpr Color kOrange = rgb(0xFF5F00);
constexpr Color kDeepOrange = rgb(0xFA5D25);
constexpr Color kInk = rgb(0x3A3A3C);
constexpr Color kMuted = rgb(0x9E9E9E);
constexpr Color kDisabled = rgb(0xC8C8C8);
constexpr Color kPaper = rgb(0xF5F5F5);
constexpr Color kBandBody = rgb(0x2B2B30);
constexpr Color kBandScreen = rgb(0x5A5C66);
constexpr Color kGreen = rgb(0x3CB034);

Path line(Point from, Point to) {
  Path p;
  p.moveTo(from);
  p.lineTo(to);
  return p;
}

// Needs at least one point, since the first is read without a check. The last point is joined to
// the first by closing the path, so callers do not repeat it.
Path polygon(const std::vector<Point>& points) {
  Path p;
  p.moveTo(points.front());
  for (size_t i = 1; i < points.size(); ++i) p.lineTo(points[i]);
  p.closeSubpath();
  return p;
}

// Ten corners, 36 degrees apart, alternate between the outer and inner radius. The start at -90
// degrees puts the first tip straight above the centre, because y grows downward.
Path star(Point centre, double outer, double inner) {
  std::vector<Point> points;
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 == 0 ? outer : inner;
    const double a = -kPi / 2 + i * kPi / 5;
    points.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
  }
  return polygon(points);
}

// Sets colour, width, cap and join on each call, so nothing left in the context by an earlier
// stroke shows in this one. The round caps reach half the width beyond both end points, which
// matters when a line must stop at an edge.
void stroke(GraphicsContext& c, const Path& path, const Color& color, double width) {
  c.setStrokeColor(color);
  c.setLineWidth(width);
  c.setLineCap(platform::graphics::LineCap::round);
  c.setLineJoin(platform::graphics::LineJoin::round);
  c.strokePath(path);
}

void fill(GraphicsContext& c, const Path& path, const Color& color) {
  c.setFillColor(color);
  c.fillPath(path);
}

// --- the band, as the device pictures show it: the strap upright, the
// capsule of its display in the middle.
void band(GraphicsContext& c, const Rect& box, const Color& body, const Color& screen) {
  const double w = box.size.width, h = box.size.height;
  // The strap and the capsule are both centred across the box: 0.34 + 0.32 / 2 and 0.39 + 0.22 / 2
  // are each 0.5. Their corner radii are half their widths, so the ends are half circles. In a box
  // 150 wide the strap is 48 wide with a radius of 24.
  const Rect strap = Rect::make(box.origin.x + w * 0.34, box.origin.y + h * 0.04, w * 0.32, h * 0.92);
  fill(c, Path::roundedRect(strap, w * 0.16), body);
  const Rect capsule = Rect::make(box.origin.x + w * 0.39, box.origin.y + h * 0.3, w * 0.22, h * 0.4);
  fill(c, Path::roundedRect(capsule, w * 0.11), screen);
  // The strap's holes below the display.
  for (int i = 0; i < 3; ++i) {
    // The holes start at 0.76, 0.815 and 0.87 of the height, between the capsule's end at 0.7 and
    // the strap's end at 0.96. Both their sides come from the width, so they stay round in a box
    // that is not square.
    const double y = box.origin.y + h * (0.76 + 0.055 * i);
    fill(c, Path::ellipseInRect(Rect::make(box.origin.x + w * 0.485, y, w * 0.03, w * 0.03)), screen);
  }
}

// The colours are captured by value because the function runs long after this call has returned.
// The band's box is the whole square picture.
Piece bandPicture(const std::string& name, double side, Color body, Color screen) {
  return {name, {side, side}, [body, screen](GraphicsContext& c, const Size& s) {
            band(c, Rect::make(0, 0, s.width, s.height), body, screen);
          }};
}

// --- the application's icon: an orange rounded square, the band's loop and
// a pulse across it.
void appIcon(GraphicsContext& c, const Size& s) {
  const Rect all = Rect::make(0, 0, s.width, s.height);
  // The clip holds for the gradient alone and leaves the corners outside the rounded square
  // unpainted. Without the restore it would also apply to the strokes that follow.
  c.saveGState();
  c.clipToPath(Path::roundedRect(all, s.width * 0.22));
  c.drawLinearGradient({{rgb(0xFF9A2E), kOrange}, {}}, {0, 0}, {0, s.height}, true, true);
  c.restoreGState();
  // One unit is an eightieth of the width, so the numbers below read as positions on an 80 by 80
  // grid. The loop spans 26 to 54 across, centred on 40, and its radius of 14 is half its width.
  const double u = s.width / 80;
  stroke(c, Path::roundedRect(Rect::make(26 * u, 10 * u, 28 * u, 60 * u), 14 * u), Color::white(), 6 * u);
  Path pulse;
  pulse.moveTo({14 * u, 42 * u});
  pulse.lineTo({30 * u, 42 * u});
  pulse.lineTo({35 * u, 30 * u});
  pulse.lineTo({42 * u, 54 * u});
  pulse.lineTo({47 * u, 38 * u});
  pulse.lineTo({66 * u, 38 * u});
  stroke(c, pulse, rgb(0xFFE2C8), 4 * u);
}

// --- the help pictures (240 x 124): a light card, the step's drawing.
void card(GraphicsContext& c, const Size& s) {
  // The one-point inset keeps the card's edge off the border of the picture.
  fill(c, Path::roundedRect(Rect::make(1, 1, s.width - 2, s.height - 2), 10), kPaper);
}

// The body comes first and the white screen over it. The screen leaves a tenth of the width at
// each side, 12% of the height above and 16% below.
void phone(GraphicsContext& c, const Rect& r) {
  fill(c, Path::roundedRect(r, r.size.width * 0.16), kInk);
  fill(c,
       Path::rect(Rect::make(r.origin.x + r.size.width * 0.1, r.origin.y + r.size.height * 0.12, r.size.width * 0.8,
                             r.size.height * 0.72)),
       Color::white());
}

void checkBadge(GraphicsContext& c, Point centre, double radius) {
  fill(c, Path::ellipseInRect(Rect::make(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius)), kGreen);
  Path tick;
  tick.moveTo({centre.x - radius * 0.45, centre.y});
  tick.lineTo({centre.x - radius * 0.1, centre.y + radius * 0.35});
  tick.lineTo({centre.x + radius * 0.5, centre.y - radius * 0.35});
  stroke(c, tick, Color::white(), radius * 0.25);
}

// Draws quarter circles that open to the right, at one, two, three times the radius around the
// same point. The alpha falls by a quarter each time: 1, 0.75, 0.5. A fifth arc would reach zero,
// so count has to stay small; the callers pass 2 or 3.
void waves(GraphicsContext& c, Point from, double radius, int count, const Color& color) {
  for (int i = 1; i <= count; ++i) {
    Path arc;
    arc.addArc(from, radius * i, -kPi / 4, kPi / 4, true);
    stroke(c, arc, color.withAlpha(1 - 0.25 * (i - 1)), 2.5);
  }
}

// Only the card uses the size; the rest sits at fixed places. The band's box is centred on (160,
// 62), which the waves and the tap rings rely on. Any step other than 1 to 3 gets the last
// drawing, which makePieces uses for step 4.
void bindHelp(GraphicsContext& c, const Size& s, int step) {
  card(c, s);
  band(c, Rect::make(130, 14, 60, 96), kBandBody, kBandScreen);
  if (step == 1) {
    phone(c, Rect::make(52, 20, 46, 84));
    // The widest arc has a radius of 27 and ends at x = 127, just before the band's box at 130.
    waves(c, {100, 62}, 9, 3, kOrange);
  } else if (step == 2) {
    // A finger on the display, rings from the tap.
    for (int i = 1; i <= 2; ++i) {
      // The rings share the band's centre, with radii 14 and 28 and alphas 0.8 and 0.4.
      stroke(c, Path::ellipseInRect(Rect::make(160 - 14 * i, 62 - 14 * i, 28 * i, 28 * i)), kOrange.withAlpha(0.8 / i),
             2.5);
    }
    // The finger starts at y = -20, above the picture, so its upper end is cut off by the edge and
    // only the rounded tip shows, ending at y = 58.
    fill(c, Path::roundedRect(Rect::make(150, -20, 20, 78), 10), rgb(0xF7CDAF));
    fill(c, Path::roundedRect(Rect::make(153, 40, 14, 14), 6), rgb(0xFFEDE2));
  } else if (step == 3) {
    phone(c, Rect::make(52, 20, 46, 84));
    checkBadge(c, {190, 28}, 14);
  } else {
    // Once more: the phone close to the band, an arrow round.
    phone(c, Rect::make(52, 20, 46, 84));
    Path round;
    // The arc turns through 270 degrees, from -162 to 108, and ends near (110, 73). The triangle
    // below is placed around that point as the arrowhead, so moving the arc means moving the
    // triangle too.
    round.addArc({114, 62}, 12, -kPi * 0.9, kPi * 0.6, true);
    stroke(c, round, kOrange, 3);
    fill(c, polygon({{106, 76}, {114, 70}, {116, 80}}), kOrange);
  }
}

// Steps 3 and 5 share the phone with its chart, and only step 3 adds the badge. Step 4 falls to
// the last branch. The plate, which covers x from 70 to 170, and its small display are drawn for
// each step.
void scaleHelp(GraphicsContext& c, const Size& s, int step) {
  card(c, s);
  const Rect glass = Rect::make(70, 12, 100, 100);
  fill(c, Path::roundedRect(glass, 14), rgb(0xE3E6EA));
  stroke(c, Path::roundedRect(glass, 14), rgb(0xB8BEC6), 2);
  fill(c, Path::roundedRect(Rect::make(102, 22, 36, 14), 4), kInk);
  if (step == 1) {
    // Two bare feet on the plate.
    for (double x : {92.0, 124.0}) {
      fill(c, Path::ellipseInRect(Rect::make(x, 50, 22, 48)), rgb(0xF7CDAF));
      // Four toes, 5 apart and 5 wide, fill the span from x + 2 to x + 22, the foot's right edge.
      // They end at y = 49, one point above the foot.
      for (int t = 0; t < 4; ++t) fill(c, Path::ellipseInRect(Rect::make(x + 2 + 5 * t, 43, 5, 6)), rgb(0xF7CDAF));
    }
  } else if (step == 2) {
    // The four strokes run from x = 106 to 131, inside the dark display that covers 102 to 138.
    for (int i = 0; i < 4; ++i) fill(c, Path::rect(Rect::make(106 + 7 * i, 26, 4, 6)), kOrange);
    waves(c, {172, 62}, 10, 3, kOrange);
  } else if (step == 3 || step == 5) {
    phone(c, Rect::make(186, 24, 40, 76));
    for (int i = 0; i < 4; ++i) {
      // The remainder mixes the heights without a table: i from 0 to 3 gives 0, 3, 2, 1 and so
      // bars of 10, 37, 28 and 19. Subtracting the height from 88 gives them all the same base
      // line.
      const double h = 10 + 9 * ((i * 7) % 4);
      fill(c, Path::rect(Rect::make(193 + 7 * i, 88 - h, 5, h)), kOrange);
    }
    if (step == 3) checkBadge(c, {54, 30}, 14);
  } else {
    // The phone beside the plate, the reading on its way.
    phone(c, Rect::make(186, 24, 40, 76));
    waves(c, {172, 62}, 8, 2, kOrange);
  }
}

// A runner in stride, by strokes: head, body, arms and legs.
void runner(GraphicsContext& c, Point at, double size, double phase, const Color& color) {
  // The figure is 40 units tall, the head's top at 0 and the feet at 24 + 16, so size is its full
  // height. The point passed in is the middle of the head's top. With size 80 and y = 20 the feet
  // stand at y = 100.
  const double u = size / 40;
  fill(c, Path::ellipseInRect(Rect::make(at.x - 4 * u, at.y, 8 * u, 8 * u)), color);
  const Point hip{at.x - 2 * u, at.y + 24 * u}, neck{at.x, at.y + 10 * u};
  stroke(c, line(neck, hip), color, 4 * u);
  // Arms and legs use the same swing with opposite signs, so one of each pair goes forward as the
  // other goes back. A phase of 0 would lay each pair on one line; 0.9 at size 80 swings them
  // about 14 points.
  const double swing = std::sin(phase) * 9 * u;
  stroke(c, line({neck.x, neck.y + 3 * u}, {neck.x + swing, neck.y + 12 * u}), color, 3 * u);
  stroke(c, line({neck.x, neck.y + 3 * u}, {neck.x - swing, neck.y + 12 * u}), color, 3 * u);
  stroke(c, line(hip, {hip.x + swing, hip.y + 16 * u}), color, 3.5 * u);
  stroke(c, line(hip, {hip.x - swing, hip.y + 16 * u}), color, 3.5 * u);
}

void cadenceHelp(GraphicsContext& c, const Size& s, int step) {
  card(c, s);
  if (step == 1) {
    runner(c, {80, 20}, 80, 0.9, kInk);
    phone(c, Rect::make(150, 26, 40, 74));
    fill(c, Path::ellipseInRect(Rect::make(162, 52, 16, 16)), kOrange);
  } else if (step == 2) {
    // Footprints one after the other, a tick above each.
    for (int i = 0; i < 5; ++i) {
      // Five prints 38 apart begin at x = 34 and end at 200, alternating between two heights like
      // left and right feet. The mark above stands at x + 7, the middle of a print 14 wide.
      const double x = 34 + 38 * i, y = i % 2 == 0 ? 74 : 54;
      fill(c, Path::ellipseInRect(Rect::make(x, y, 14, 26)), kInk);
      stroke(c, line({x + 7, 18}, {x + 7, 32}), kOrange, 3);
    }
  } else {
    Path wave;
    wave.moveTo({20, 62});
    // The curve is made of short lines, one for every 4 points across. A full wave is 2 * pi * 16,
    // about 100 points, so roughly two fit between 20 and 220. The minus sign makes the first
    // swing go up, since y grows downward.
    for (int x = 20; x <= 220; x += 4) wave.lineTo({double(x), 62 - 22 * std::sin((x - 20) / 16.0)});
    stroke(c, wave, kOrange, 3);
    stroke(c, line({20, 104}, {220, 104}), kMuted, 1.5);
    stroke(c, line({20, 20}, {20, 104}), kMuted, 1.5);
  }
}

void loginBackground(GraphicsContext& c, const Size& s) {
  c.drawLinearGradient({{rgb(0xFF9A2E), rgb(0xF25A1C)}, {}}, {0, 0}, {s.width * 0.3, s.height}, true, true);
  // The centres are fractions of the width and height, but the radius is a fraction of the width
  // alone, so the rings stay round. At 375 by 667 the first has its centre near (56, 80) and a
  // radius of 187.5, and runs off the left and top edges.
  const struct {
    double x, y, r, a;
  } rings[] = {{0.15, 0.12, 0.5, 0.10}, {0.95, 0.35, 0.35, 0.08}, {0.3, 0.85, 0.45, 0.07}, {0.85, 0.95, 0.25, 0.1}};
  for (const auto& ring : rings) {
    const double r = ring.r * s.width;
    fill(c, Path::ellipseInRect(Rect::make(ring.x * s.width - r, ring.y * s.height - r, 2 * r, 2 * r)),
         Color::white().withAlpha(ring.a));
  }
}

// --- the e-mail sign-in's small icons, 30 points.
void backChevron(GraphicsContext& c, const Size& s, const Color& color) {
  Path p;
  p.moveTo({s.width * 0.62, s.height * 0.2});
  p.lineTo({s.width * 0.32, s.height * 0.5});
  p.lineTo({s.width * 0.62, s.height * 0.8});
  stroke(c, p, color, s.width * 0.1);
}

void envelope(GraphicsContext& c, const Size& s, const Color& color) {
  const Rect r = Rect::make(s.width * 0.15, s.height * 0.27, s.width * 0.7, s.height * 0.46);
  stroke(c, Path::roundedRect(r, 2), color, 2);
  Path flap;
  // The flap begins and ends at the corners of the envelope's rectangle and dips to just below the
  // middle, so it follows the body if that is moved.
  flap.moveTo(r.origin);
  flap.lineTo({s.width * 0.5, s.height * 0.52});
  flap.lineTo({r.origin.x + r.size.width, r.origin.y});
  stroke(c, flap, color, 2);
}

void person(GraphicsContext& c, const Size& s, const Color& color) {
  stroke(c, Path::ellipseInRect(Rect::make(s.width * 0.36, s.height * 0.16, s.width * 0.28, s.height * 0.28)), color,
         2);
  Path body;
  // The angles from pi to 2 * pi pass over the top, giving shoulders as an upper half circle. At
  // 30 points its highest point is y = 16.2, clear of the head, which ends at 13.2.
  body.addArc({s.width * 0.5, s.height * 0.84}, s.width * 0.3, kPi, 2 * kPi, true);
  stroke(c, body, color, 2);
}

void padlock(GraphicsContext& c, const Size& s, const Color& color) {
  fill(c, Path::roundedRect(Rect::make(s.width * 0.24, s.height * 0.44, s.width * 0.52, s.height * 0.38), 3), color);
  Path shackle;
  // The shackle's centre lies on the top edge of the body, so the half circle rises from it with
  // both ends touching.
  shackle.addArc({s.width * 0.5, s.height * 0.44}, s.width * 0.17, kPi, 2 * kPi, true);
  stroke(c, shackle, color, 2.2);
  fill(c, Path::ellipseInRect(Rect::make(s.width * 0.46, s.height * 0.56, s.width * 0.08, s.height * 0.1)),
       Color::white());
}

void clearCross(GraphicsContext& c, const Size& s) {
  fill(c, Path::ellipseInRect(Rect::make(s.width * 0.15, s.height * 0.15, s.width * 0.7, s.height * 0.7)), kDisabled);
  stroke(c, line({s.width * 0.38, s.height * 0.38}, {s.width * 0.62, s.height * 0.62}), Color::white(), 2);
  stroke(c, line({s.width * 0.62, s.height * 0.38}, {s.width * 0.38, s.height * 0.62}), Color::white(), 2);
}

// Uses the same disc outline as clearCross. The bar is a stroke with round caps and the dot a
// separate ellipse, which together make an exclamation mark.
void tip(GraphicsContext& c, const Size& s) {
  fill(c, Path::ellipseInRect(Rect::make(s.width * 0.15, s.height * 0.15, s.width * 0.7, s.height * 0.7)), kDeepOrange);
  stroke(c, line({s.width * 0.5, s.height * 0.3}, {s.width * 0.5, s.height * 0.55}), Color::white(), 2.4);
  fill(c, Path::ellipseInRect(Rect::make(s.width * 0.46, s.height * 0.62, s.width * 0.08, s.height * 0.08)),
       Color::white());
}

// --- the share sheet's platform icons: a disc in the platform's colour
// (darker pressed, grey when the app is missing) with its mark in white.
void weChatMark(GraphicsContext& c, double u, const Color& disc) {
  fill(c, Path::ellipseInRect(Rect::make(12 * u, 17 * u, 26 * u, 21 * u)), Color::white());
  fill(c, polygon({{17 * u, 34 * u}, {15 * u, 41 * u}, {22 * u, 36 * u}}), Color::white());
  fill(c, Path::ellipseInRect(Rect::make(26 * u, 27 * u, 22 * u, 18 * u)), Color::white());
  fill(c, polygon({{42 * u, 42 * u}, {45 * u, 47 * u}, {38 * u, 44 * u}}), Color::white());
  // The eyes are painted in the disc's own colour over the white bubbles, so they look like holes.
  // This needs the same colour that shareIcon filled the disc with, also for the pressed and grey
  // icons.
  for (const Point& eye :
       {Point{20 * u, 25 * u}, Point{28 * u, 25 * u}, Point{33 * u, 34 * u}, Point{40 * u, 34 * u}}) {
    fill(c, Path::ellipseInRect(Rect::make(eye.x - 1.6 * u, eye.y - 1.6 * u, 3.2 * u, 3.2 * u)), disc);
  }
}

void momentsMark(GraphicsContext& c, double u) {
  const Point centre{30 * u, 30 * u};
  for (int i = 0; i < 6; ++i) {
    Path blade;
    // Each blade takes a sixth of the circle less a gap of 0.12 radians. The outer arc runs
    // forward and the inner one back, turned by 0.5 radians, which slants the blade's sides. The
    // alpha climbs from 0.55 to 0.925 over the six.
    const double a = i * kPi / 3;
    blade.addArc(centre, 15 * u, a, a + kPi / 3 - 0.12, true);
    blade.addArc(centre, 7 * u, a + kPi / 3 - 0.12 + 0.5, a + 0.5, false);
    blade.closeSubpath();
    fill(c, blade, Color::white().withAlpha(0.55 + 0.075 * i));
  }
}

void qqMark(GraphicsContext& c, double u, const Color& disc) {
  fill(c, Path::ellipseInRect(Rect::make(19 * u, 12 * u, 22 * u, 22 * u)), Color::white());
  fill(c, Path::ellipseInRect(Rect::make(17 * u, 24 * u, 26 * u, 24 * u)), Color::white());
  fill(c, Path::ellipseInRect(Rect::make(13 * u, 30 * u, 8 * u, 12 * u)), Color::white());
  fill(c, Path::ellipseInRect(Rect::make(39 * u, 30 * u, 8 * u, 12 * u)), Color::white());
  for (double x : {25.0, 33.0}) fill(c, Path::ellipseInRect(Rect::make(x * u - 2 * u, 19 * u, 4 * u, 5 * u)), disc);
  // At an alpha of 0.7 the white underneath shows through, so this stripe is lighter than the
  // disc.
  fill(c, Path::roundedRect(Rect::make(20 * u, 31 * u, 20 * u, 3.5 * u), 1.5 * u), disc.withAlpha(0.7));
}

void weiboMark(GraphicsContext& c, double u, const Color& disc) {
  fill(c, Path::ellipseInRect(Rect::make(11 * u, 24 * u, 32 * u, 22 * u)), Color::white());
  // White, disc colour and white again are laid over each other, so the order of these fills makes
  // the eye.
  fill(c, Path::ellipseInRect(Rect::make(20 * u, 30 * u, 12 * u, 10 * u)), disc);
  fill(c, Path::ellipseInRect(Rect::make(24 * u, 33 * u, 4 * u, 4 * u)), Color::white());
  Path small, large;
  // Both arcs cover the upper right quarter, from straight up to straight right, around one
  // centre.
  small.addArc({40 * u, 20 * u}, 5 * u, -kPi / 2, 0, true);
  large.addArc({40 * u, 20 * u}, 10 * u, -kPi / 2, 0, true);
  stroke(c, small, Color::white(), 2.2 * u);
  stroke(c, large, Color::white(), 2.2 * u);
}

void facebookMark(GraphicsContext& c, double u) {
  // An open path drawn with a thick line: the stem goes up, then the curve bends it to the right.
  // The crossbar is a separate, thinner stroke.
  Path f;
  f.moveTo({34 * u, 48 * u});
  f.lineTo({34 * u, 22 * u});
  f.quadCurveTo({34 * u, 15 * u}, {41 * u, 15 * u});
  stroke(c, f, Color::white(), 6 * u);
  stroke(c, line({27 * u, 29 * u}, {41 * u, 29 * u}), Color::white(), 5 * u);
}

void twitterMark(GraphicsContext& c, double u) {
  Path bird;
  bird.moveTo({14 * u, 38 * u});
  bird.curveTo({24 * u, 44 * u}, {40 * u, 40 * u}, {44 * u, 22 * u});
  bird.lineTo({48 * u, 17 * u});
  bird.lineTo({42 * u, 18 * u});
  bird.curveTo({37 * u, 13 * u}, {29 * u, 16 * u}, {30 * u, 25 * u});
  bird.curveTo({24 * u, 25 * u}, {19 * u, 22 * u}, {15 * u, 18 * u});
  bird.curveTo({14 * u, 24 * u}, {17 * u, 28 * u}, {20 * u, 30 * u});
  // This curve ends where the outline began, at (14, 38), so closing the path adds no visible
  // edge.
  bird.curveTo({18 * u, 33 * u}, {16 * u, 36 * u}, {14 * u, 38 * u});
  bird.closeSubpath();
  fill(c, bird, Color::white());
}

enum class Mark { weChat, moments, qq, qzone, weibo, facebook, twitter };

// The marks are laid out on a 60 by 60 grid, and u turns its units into points. The disc is drawn
// first, leaving one unit free all round. A mark that needs to cut holes in its white also
// receives the disc's colour.
void shareIcon(GraphicsContext& c, const Size& s, Mark mark, const Color& disc) {
  const double u = s.width / 60;
  fill(c, Path::ellipseInRect(Rect::make(u, u, 58 * u, 58 * u)), disc);
  switch (mark) {
    case Mark::weChat:
      return weChatMark(c, u, disc);
    case Mark::moments:
      return momentsMark(c, u);
    case Mark::qq:
      return qqMark(c, u, disc);
    case Mark::qzone:
      // This mark has no function of its own; a white star is enough.
      return fill(c, star({30 * u, 31 * u}, 17 * u, 7 * u), Color::white());
    case Mark::weibo:
      return weiboMark(c, u, disc);
    case Mark::facebook:
      return facebookMark(c, u);
    case Mark::twitter:
      return twitterMark(c, u);
  }
}

// Darkens each channel by a fifth and sets alpha to 1 instead of keeping the given one. For
// kGreen, red goes from 60/255 to 48/255.
Color pressed(const Color& color) { return {color.red * 0.8, color.green * 0.8, color.blue * 0.8, 1}; }

void addShareIcons(std::vector<Piece>& out) {
  // The text becomes part of the picture's name and does not always match the enumerator: moments
  // is called friends, and qzone is qqzone. Seven platforms in three states give 21 pieces.
  const struct {
    const char* platform;
    Mark mark;
    Color colour;
  } platforms[] = {{"wechat", Mark::weChat, kGreen},         {"friends", Mark::moments, rgb(0x57BE6A)},
                   {"qq", Mark::qq, rgb(0x1EAAF1)},          {"qqzone", Mark::qzone, rgb(0xF9C02B)},
                   {"weibo", Mark::weibo, rgb(0xE6162D)},    {"facebook", Mark::facebook, rgb(0x3B5998)},
                   {"twitter", Mark::twitter, rgb(0x1DA1F2)}};
  for (const auto& p : platforms) {
    const Mark mark = p.mark;
    const std::string stem = std::string("zr_share_") + p.platform;
    const std::pair<std::string, Color> states[] = {
        {stem + "_icon", p.colour}, {stem + "_highlighted_icon", pressed(p.colour)}, {stem + "_dis_icon", kDisabled}};
    for (const auto& [name, colour] : states) {
      // Mark and colour are copied into the function, since the tables they come from are gone
      // when it runs. The colour is captured with an initialiser because plain capture of a
      // structured binding is not allowed before C++20.
      out.push_back({name, {60, 60}, [mark, colour = colour](GraphicsContext& c, const Size& s) {
                       shareIcon(c, s, mark, colour);
                     }});
    }
  }
}

// --- the band rows' icon (its model names one for every row): a clock face.
void clockIcon(GraphicsContext& c, const Size& s) {
  const double u = s.width / 24;
  stroke(c, Path::ellipseInRect(Rect::make(3 * u, 3 * u, 18 * u, 18 * u)), kOrange, 2 * u);
  // Both hands are one line that bends at the face's centre, (12, 12) on a 24 unit grid.
  Path hands;
  hands.moveTo({12 * u, 7 * u});
  hands.lineTo({12 * u, 12 * u});
  hands.lineTo({16 * u, 14.5 * u});
  stroke(c, hands, kOrange, 2 * u);
}

// --- the wearing pictures: the band on the wrist, its capsule on a cord.
void wristBand(GraphicsContext& c, const Size& s, const Color& colour) {
  const double w = s.width, h = s.height;
  // The forearm across, the band round it.
  fill(c, Path::roundedRect(Rect::make(0, h * 0.36, w, h * 0.28), h * 0.14), rgb(0xE8D3C0));
  // Painted after the forearm so that it covers it. The band reaches from 0.28 to 0.72 of the
  // height and the arm from 0.36 to 0.64, so the band stands out a little above and below.
  fill(c, Path::roundedRect(Rect::make(w * 0.38, h * 0.28, w * 0.24, h * 0.44), w * 0.08), colour);
  fill(c, Path::roundedRect(Rect::make(w * 0.43, h * 0.4, w * 0.14, h * 0.2), w * 0.05), kBandScreen);
}

void neckCord(GraphicsContext& c, const Size& s, const Color& colour) {
  const double w = s.width, h = s.height;
  Path cord;
  cord.moveTo({w * 0.18, h * 0.06});
  // The two curves meet at the middle, and the control points beside that join are at the same
  // height as it, so the cord passes through without a kink. The capsule painted afterwards covers
  // the join.
  cord.curveTo({w * 0.2, h * 0.6}, {w * 0.4, h * 0.66}, {w * 0.5, h * 0.66});
  cord.curveTo({w * 0.6, h * 0.66}, {w * 0.8, h * 0.6}, {w * 0.82, h * 0.06});
  // The floor of 1.5 takes effect in pictures narrower than about 43 points; at 60 the cord is 2.1
  // wide.
  stroke(c, cord, kMuted, std::max(1.5, w * 0.035));
  fill(c, Path::roundedRect(Rect::make(w * 0.4, h * 0.56, w * 0.2, h * 0.34), w * 0.1), colour);
  fill(c, Path::roundedRect(Rect::make(w * 0.445, h * 0.64, w * 0.11, h * 0.18), w * 0.05), kBandScreen);
}

// --- the training card's pictures (351 x 150, behind white text at the
// left): a dark slate ground, light streaks and a person training at the
// right, a man with a barbell overhead or a woman in a lunge.
void trainingCard(GraphicsContext& c, const Size& s, bool man) {
  c.drawLinearGradient({{rgb(0x2F3E46), rgb(0x46606B)}, {}}, {0, 0}, {s.width, s.height}, true, true);
  for (int i = 0; i < 3; ++i) {
    // The streaks begin at 0.45, 0.57 and 0.69 of the width, which keeps them out of the left part
    // where the text goes. Each is 26 points wide and leans 60 to the right on its way up.
    const double x = s.width * (0.45 + 0.12 * i);
    fill(c, polygon({{x, s.height}, {x + 26, s.height}, {x + 86, 0}, {x + 60, 0}}), Color::white().withAlpha(0.05));
  }
  const Color body = rgb(0xA9B6BC);  // opaque: the joints do not show as brighter dots
  const double u = s.height / 150;
  // The figure's middle line, 70 units in from the right edge. The units follow the height, so at
  // 351 by 150 one unit is one point and x is 281.
  const double x = s.width - 70 * u;
  auto limb = [&](Point a, Point b, double width) { stroke(c, line(a, b), body, width * u); };
  // The sideways offset counts from the figure's middle line, but the vertical one counts from the
  // top of the card. Limbs that share a joint must repeat the same pair of numbers to stay
  // connected.
  auto at = [&](double dx, double dy) { return Point{x + dx * u, dy * u}; };
  if (man) {
    fill(c, Path::ellipseInRect(Rect::make(x - 9 * u, 30 * u, 18 * u, 18 * u)), body);
    limb(at(0, 50), at(0, 92), 9);
    limb(at(0, 54), at(-16, 40), 6);
    limb(at(-16, 40), at(-22, 20), 5);
    limb(at(0, 54), at(16, 40), 6);
    limb(at(16, 40), at(22, 20), 5);
    limb(at(-44, 20), at(44, 20), 4);  // the bar
    // The plates are centred 40 units to each side and end at 44, level with the ends of the bar.
    // They reach from 8 to 32 down, so the bar at 20 passes through their middle.
    for (double side : {-1.0, 1.0}) {
      fill(c, Path::roundedRect(Rect::make(x + side * 40 * u - 4 * u, 8 * u, 8 * u, 24 * u), 3 * u), body);
    }
    limb(at(0, 92), at(-14, 118), 7);
    limb(at(-14, 118), at(-16, 142), 6);
    limb(at(0, 92), at(14, 118), 7);
    limb(at(14, 118), at(16, 142), 6);
  } else {
    fill(c, Path::ellipseInRect(Rect::make(x - 8 * u, 30 * u, 16 * u, 16 * u)), body);
    limb(at(6, 36), at(16, 46), 5);  // the ponytail
    limb(at(0, 48), at(0, 88), 8);
    limb(at(0, 52), at(-8, 70), 5);
    limb(at(-8, 70), at(-2, 86), 4);
    limb(at(0, 52), at(8, 70), 5);
    limb(at(8, 70), at(2, 86), 4);
    limb(at(0, 88), at(-26, 108), 7);  // the front leg bent
    limb(at(-26, 108), at(-28, 138), 6);
    limb(at(0, 88), at(22, 114), 7);  // the back knee low
    limb(at(22, 114), at(46, 136), 6);
  }
}

// The names serve as lookup keys and as file names, so they have to be unique: drawPiece takes the
// first match, and a second piece of the same name would never be drawn.
std::vector<Piece> makePieces() {
  std::vector<Piece> out;
  out.push_back({"about_app_icon", {80, 80}, &appIcon});
  out.push_back(bandPicture("band_connected_img", 150, Color::white(), kBandScreen));
  out.push_back(bandPicture("band_disconnected_img", 150, Color::white().withAlpha(0.5), kBandScreen.withAlpha(0.5)));
  out.push_back(bandPicture("band_notbind_img", 150, rgb(0xBDBDBD), rgb(0xE0E0E0)));
  out.push_back(bandPicture("state_index_band_icon", 32, kDeepOrange, Color::white()));
  out.push_back(bandPicture("homepage_list_icon_bracelet", 30, kOrange, Color::white()));
  out.push_back(bandPicture("appbar_icon_device_n", 26, Color::white(), kOrange));
  out.push_back(bandPicture("appbar_icon_device_p", 26, Color::white().withAlpha(0.5), kOrange.withAlpha(0.5)));
  // The help pages' steps: binding four, weighing five, the cadence three.
  for (int step = 1; step <= 5; ++step) {
    // One loop serves all three series, and the conditions end the shorter ones early, which gives
    // 12 pieces. The step is captured by value, because the loop's variable has moved on by the
    // time a picture is drawn.
    const std::string n = std::to_string(step);
    if (step <= 4) {
      out.push_back(
          {"bind_help_p" + n, {240, 124}, [step](GraphicsContext& c, const Size& s) { bindHelp(c, s, step); }});
    }
    out.push_back(
        {"tizhicheng_help_p" + n, {240, 124}, [step](GraphicsContext& c, const Size& s) { scaleHelp(c, s, step); }});
    if (step <= 3) {
      out.push_back(
          {"run_stephz_p" + n, {240, 124}, [step](GraphicsContext& c, const Size& s) { cadenceHelp(c, s, step); }});
    }
  }
  out.push_back({"login_background", {375, 667}, &loginBackground});
  const Size icon{30, 30};
  // Turns a lambda into a std::function and hands it on, so it already has that type inside the
  // braces of an entry.
  auto drawn = [](std::function<void(GraphicsContext&, const Size&)> f) { return f; };
  out.push_back({"us_login_back_icon_normal", icon,
                 drawn([](GraphicsContext& c, const Size& s) { backChevron(c, s, Color::white()); })});
  out.push_back({"us_login_back_icon_highlight", icon,
                 drawn([](GraphicsContext& c, const Size& s) { backChevron(c, s, Color::white().withAlpha(0.5)); })});
  out.push_back({"us_login_black_back_icon_normal", icon,
                 drawn([](GraphicsContext& c, const Size& s) { backChevron(c, s, kInk); })});
  out.push_back(
      {"us_login_email_icon_normal", icon, drawn([](GraphicsContext& c, const Size& s) { envelope(c, s, kMuted); })});
  out.push_back(
      {"us_login_name_icon_normal", icon, drawn([](GraphicsContext& c, const Size& s) { person(c, s, kMuted); })});
  out.push_back(
      {"us_login_name_icon_highlight", icon, drawn([](GraphicsContext& c, const Size& s) { person(c, s, kOrange); })});
  out.push_back(
      {"us_login_password_icon_normal", icon, drawn([](GraphicsContext& c, const Size& s) { padlock(c, s, kMuted); })});
  out.push_back({"us_login_textfield_delete_icon", icon, &clearCross});
  out.push_back({"us_login_tip_icon", icon, &tip});
  addShareIcons(out);
  out.push_back({"me_icon_clock", {24, 24}, &clockIcon});
  // The space belongs to the name and so ends up in the file's name as well.
  out.push_back({"wearing manner_hand_band", {36, 36}, drawn([](GraphicsContext& c, const Size& s) {
                   wristBand(c, s, kBandBody);
                 })});
  out.push_back({"wearing manner_hand_p", {60, 60}, drawn([](GraphicsContext& c, const Size& s) {
                   wristBand(c, s, kBandBody);
                 })});
  out.push_back(
      {"wearing manner_neck_p", {60, 60}, drawn([](GraphicsContext& c, const Size& s) { neckCord(c, s, kBandBody); })});
  out.push_back({"man_photo_traincenter", {351, 150}, drawn([](GraphicsContext& c, const Size& s) {
                   trainingCard(c, s, true);
                 })});
  out.push_back(
      {"photo_traincenter", {351, 150}, drawn([](GraphicsContext& c, const Size& s) { trainingCard(c, s, false); })});
  return out;
}

}  // namespace

const std::vector<Piece>& pieces() {
  // Built on the first call, which C++ makes safe even from several threads, and never deleted.
  // References to the list therefore stay valid until the program ends, even during the
  // destruction of other statics.
  static const std::vector<Piece>* all = new std::vector<Piece>(makePieces());
  return *all;
}

base::Result<platform::graphics::Image> drawPiece(const std::string& name, double scale) {
  for (const Piece& piece : pieces()) {
    if (piece.name != name) continue;
    // Each call opens a new context, so no colour, clip or line setting passes from one picture to
    // the next. The drawing function gets the size without the scale and uses the same coordinates
    // at each one.
    auto made = platform::graphics::CairoContext::imageContext(piece.size, scale);
    if (!made.ok()) return made.error();
    piece.draw(*made.value(), piece.size);
    return made.value()->image();
  }
  // An unknown name gives an error that quotes it, not an empty image.
  return base::Error{"artwork", 1, "no piece named \"" + name + "\""};
}

// Stops at the first picture that cannot be drawn or written and returns its error; files written
// before that stay in the folder.
base::Status writePieces(const std::string& folder) {
  for (const Piece& piece : pieces()) {
    for (double scale : kScales) {
      auto image = drawPiece(piece.name, scale);
      if (!image.ok()) return image.error();
      const std::string path = base::stringWithFormat("%@/%@@%dx.png", folder, piece.name, static_cast<int>(scale));
      if (base::Status written = image.value().writePngFile(path); !written.ok()) return written;
    }
  }
  return {};
}

}  // namespace artwork

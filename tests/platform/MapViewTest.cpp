/*
 * Exercises a map view from the outside: how it fits a requested region, converts between
 * coordinates and points, moves over time, draws overlays and reuses annotation views. Most tests
 * build a Fixture, which joins a test world, a square or custom-sized map and a delegate that
 * hands out renderers and views. Control then runs from a call on the map to the delegate and
 * back, and the result is read from the layer's recorded drawing, the map's own records or the
 * changes the delegate noted. Time moves through the test world, so an animation can be stopped at
 * a chosen moment.
 */
#include "platform/maps/MapView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/graphics/GraphicsContext.h"
#include "support/TestSupport.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::maps;
using platform::graphics::Color;
using platform::graphics::DrawOperation;
using platform::graphics::Path;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using tarlin::test::UiWorld;

constexpr Coordinate2D kShanghai{31.2304, 121.4737};

// An annotation with a fixed position. The name is empty unless given, which the callout test uses
// for a place without a title.
struct Place : Annotation {
  Place(Coordinate2D at, std::string name = "") : at(at), name(std::move(name)) {}
  Coordinate2D coordinate() const override { return at; }
  std::string title() const override { return name; }
  Coordinate2D at;
  std::string name;
};

// Renderers by kind, as a map screen hands them out, and what it was told.
struct Screen : MapViewDelegate {
  std::shared_ptr<OverlayRenderer> mapViewRendererForOverlay(MapView&,
                                                             const std::shared_ptr<Overlay>& overlay) override {
    // Whatever is not a polyline is taken for a polygon below, so another kind of overlay would
    // need its own branch here.
    if (auto line = std::dynamic_pointer_cast<Polyline>(overlay)) {
      // An empty line gets no renderer, which lets a test see how the map treats an overlay its
      // delegate declines.
      if (line->pointCount() == 0) return nullptr;
      auto renderer = std::make_shared<PolylineRenderer>(line);
      // Colour and cap are copied when the renderer is made. Changing the fields later leaves
      // existing renderers as they were, so a test has to add an overlay again to see a new style.
      renderer->strokeColor = lineColor;
      renderer->lineWidth = 7;
      renderer->lineCap = lineCap;
      return renderer;
    }
    auto renderer = std::make_shared<PolygonRenderer>(std::dynamic_pointer_cast<Polygon>(overlay));
    renderer->fillColor = Color{0, 0, 1, 0.3};
    return renderer;
  }
  std::shared_ptr<AnnotationView> mapViewViewForAnnotation(MapView& map,
                                                           const std::shared_ptr<Annotation>& annotation) override {
    // The cast also covers an empty queue: a null result stays null and leads to a new view.
    auto view =
        std::dynamic_pointer_cast<PulsingAnnotationView>(map.dequeueReusableAnnotationViewWithIdentifier("dot"));
    // The new view carries the same identifier the queue is asked for, otherwise it could not be
    // found again after its annotation is removed.
    if (!view) view = std::make_shared<PulsingAnnotationView>(annotation, "dot");
    // Set on new and reused views alike. With y growing downwards, -4 lifts the view above its
    // point.
    view->setCenterOffset({0, -4});
    return view;
  }
  void mapViewRegionDidChangeAnimated(MapView& map, bool animated) override {
    // The map and the thread are asked during the callback itself, so a call that came before the
    // movement had ended would show up as stillMoving.
    changes.push_back({animated, map.isRegionAnimating(), platform::isMainThread()});
  }
  struct Change {
    bool animated, stillMoving, onMain;
    // Lets a whole history of changes be compared with an expected vector in one check.
    bool operator==(const Change&) const = default;
  };
  Color lineColor{1, 0, 0, 1};
  platform::graphics::LineCap lineCap = platform::graphics::LineCap::round;
  std::vector<Change> changes;
};

// The members are built in this order: the world before the map that runs in it, and the screen
// before the constructor body hands it to the map as delegate.
struct Fixture {
  UiWorld world;
  std::shared_ptr<Screen> screen = std::make_shared<Screen>();
  std::shared_ptr<MapView> map;

  explicit Fixture(Size size = {320, 320}) : map(MapView::create({{0, 0}, size})) { map->setDelegate(screen); }

  // Forces a fresh drawing and returns its strokes in drawing order. The grid is a stroke too, so
  // index 0 is the grid and the overlay lines start at index 1; fills such as the ground and
  // polygons are left out.
  std::vector<const DrawOperation*> drawn() {
    map->setNeedsDisplay();
    map->displayIfNeeded();
    return map->layer()->drawing()->operationsOfKind(DrawOperation::Kind::strokePath);
  }
};

// One distance covers both axes. A NaN in either point makes the result NaN, and a less-than check
// on it then fails instead of passing unnoticed.
double gap(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The shown region has to contain the requested one and match the shape of the view, so one span
// is kept and the other grows.
TEST(MapViewTest, RegionsAreFittedToTheViewAndProjectionRoundTrips) {
  struct Case {
    const char* name;
    Size size;
    CoordinateRegion region;
    // Names the span that must grow; the other one must come back unchanged.
    bool widensLatitude;  // else longitude
  };
  // The first distance is north to south. For 1000 by 1000 metres in a 320 by 568 view, the width
  // stays and the height grows by 568 / 320, to about 1775 metres. In the last case the eastern
  // edge lies at 179.99 + 0.15 = 180.14 degrees, past the date line, and must still land on the
  // right edge of the view.
  const Case cases[] = {
      {"square region, tall view", {320, 568}, regionMakeWithDistance(kShanghai, 1000, 1000), true},
      {"square region, wide view", {568, 320}, regionMakeWithDistance(kShanghai, 1000, 1000), false},
      {"tall region, square view", {320, 320}, regionMakeWithDistance(kShanghai, 4000, 1000), false},
      {"wide region near the pole", {320, 320}, regionMakeWithDistance({70, -20}, 1000, 9000), true},
      {"southern, across the date line", {375, 667}, {{-41.3, 179.99}, {0.2, 0.3}}, true},
  };
  for (const Case& c : cases) {
    Fixture f(c.size);
    f.map->setRegion(c.region);
    const CoordinateRegion shown = f.map->region();
    EXPECT_NEAR(shown.center.latitude, c.region.center.latitude, 1e-9) << c.name;
    EXPECT_NEAR(shown.center.longitude, c.region.center.longitude, 1e-9) << c.name;
    if (c.widensLatitude) {
      EXPECT_NEAR(shown.span.longitudeDelta, c.region.span.longitudeDelta, 1e-9) << c.name;
      // The 5 percent margin tells real widening from rounding noise.
      EXPECT_GT(shown.span.latitudeDelta, c.region.span.latitudeDelta * 1.05) << c.name;
    } else {
      EXPECT_NEAR(shown.span.latitudeDelta, c.region.span.latitudeDelta, 1e-6) << c.name;
      EXPECT_GT(shown.span.longitudeDelta, c.region.span.longitudeDelta * 1.05) << c.name;
    }
    // The centre lands in the middle, the region's edges on the view's edges
    // (within the plane's stretch between the centre and the edge).
    const Point middle = f.map->convertCoordinateToPoint(c.region.center, f.map.get());
    EXPECT_LT(gap(middle, {c.size.width / 2, c.size.height / 2}), 1e-6) << c.name;
    // Half a span from the centre gives the middle of the top edge, and the next point the middle
    // of the right edge.
    const Point north = f.map->convertCoordinateToPoint(
        {shown.center.latitude + shown.span.latitudeDelta / 2, shown.center.longitude}, f.map.get());
    const Point east = f.map->convertCoordinateToPoint(
        {shown.center.latitude, shown.center.longitude + shown.span.longitudeDelta / 2}, f.map.get());
    // The top edge gets 0.2 percent of the height, about 1.1 points in a view 568 high, while the
    // right edge has to fit to a millionth of a point.
    EXPECT_NEAR(north.y, 0, c.size.height * 0.002) << c.name;
    EXPECT_NEAR(east.x, c.size.width, 1e-6) << c.name;
    // Two opposite corners and a point off the centre. Going from point to coordinate and back is
    // compared in points, so no expected coordinate has to be known.
    for (const Point p : {Point{0, 0}, Point{17.5, 300}, Point{c.size.width, c.size.height}}) {
      const Coordinate2D there = f.map->convertPointToCoordinate(p, f.map.get());
      EXPECT_LT(gap(f.map->convertCoordinateToPoint(there, f.map.get()), p), 1e-6) << c.name;
    }
  }
}

TEST(MapViewTest, ProjectionWorksOffWindowIntoAnotherViewAndEastIsRight) {
  Fixture f;
  auto holder = platform::ui::View::create(Rect::make(0, 0, 400, 400));
  // The offset is what the conversion into the holder must add: the map's middle (160, 160)
  // becomes (200, 220) there.
  f.map->setFrame(Rect::make(40, 60, 320, 320));
  holder->addSubview(f.map);
  // Makes sure the conversions below really run without a window, with the view hierarchy alone to
  // go by.
  ASSERT_EQ(f.map->window(), nullptr);
  f.map->setRegion({kShanghai, {0.01, 0.01}});
  const Point inHolder = f.map->convertCoordinateToPoint(kShanghai, holder.get());
  EXPECT_LT(gap(inHolder, {200, 220}), 1e-6);
  const Point east = f.map->convertCoordinateToPoint({kShanghai.latitude, kShanghai.longitude + 0.001}, f.map.get());
  const Point north = f.map->convertCoordinateToPoint({kShanghai.latitude + 0.001, kShanghai.longitude}, f.map.get());
  // 160 is the middle of the map on both axes. East must raise x, and north must lower y because y
  // grows downwards.
  EXPECT_GT(east.x, 160);
  EXPECT_LT(north.y, 160);
  // One unusable component spoils the whole point: both x and y are NaN although the longitude is
  // a valid 3.
  const Point nowhere = f.map->convertCoordinateToPoint({NAN, 3}, f.map.get());
  EXPECT_TRUE(std::isnan(nowhere.x) && std::isnan(nowhere.y));
}

// A degree of longitude shrinks with the cosine of the latitude. At 60 degrees the cosine is 0.5,
// so the same 2000 metres take twice the degrees; at the pole it reaches zero and the span stops
// at the full circle of 360.
TEST(MapViewTest, DistanceRegionsWidenLongitudeAwayFromTheEquator) {
  const CoordinateRegion equator = regionMakeWithDistance({0, 10}, 2000, 2000);
  EXPECT_NEAR(equator.span.latitudeDelta, 2000 / kMetresPerDegree, 1e-12);
  EXPECT_NEAR(equator.span.longitudeDelta, equator.span.latitudeDelta, 1e-12);
  EXPECT_NEAR(regionMakeWithDistance({60, 10}, 2000, 2000).span.longitudeDelta, 2 * equator.span.longitudeDelta, 1e-9);
  EXPECT_EQ(regionMakeWithDistance({90, 0}, 10, 10).span.longitudeDelta, 360);
}

TEST(MapViewTest, BadRegionsAreRefusedAndRecorded) {
  // A NaN centre, a negative span, a latitude beyond 90, a longitude beyond 180, an infinite span
  // and a NaN span: one fault in each entry.
  const CoordinateRegion bad[] = {
      {{NAN, 121}, {0.1, 0.1}}, {{31, 121}, {-0.1, 0.1}},   {{91, 0}, {1, 1}},
      {{31, 181}, {1, 1}},      {{31, 121}, {INFINITY, 1}}, {{31, 121}, {1, NAN}},
  };
  Fixture f;
  f.map->setRegion({kShanghai, {0.02, 0.02}});
  // Read back from the map, since fitting to the view may have widened the region that was asked
  // for.
  const CoordinateRegion before = f.map->region();
  for (const CoordinateRegion& region : bad) {
    // A new capture for each region, so every refusal has to write exactly one line of its own.
    auto console = platform::Console::capture();
    f.map->setRegion(region);
    EXPECT_EQ(f.map->region(), before);
    EXPECT_EQ(console.lines().size(), 1u);
    EXPECT_EQ(f.map->records().back().kind, MapRecord::Kind::refusedRegion);
  }
  // A region of no extent shows about a metre around its centre.
  f.map->setRegion({kShanghai, {0, 0}});
  EXPECT_GT(f.map->region().span.longitudeDelta, 0);
  // 1e-4 degrees is about 11 metres at the equator, so the span is tiny but not zero, and the
  // projection still has a scale to work with.
  EXPECT_LT(f.map->region().span.longitudeDelta, 1e-4);
  EXPECT_LT(gap(f.map->convertCoordinateToPoint(kShanghai, f.map.get()), {160, 160}), 1e-6);
}

TEST(MapViewTest, AnAnimatedRegionMovesOnTheClockAndTellsItsEndOnce) {
  Fixture f;
  const CoordinateRegion from{kShanghai, {0.01, 0.01}};
  // The two regions differ in latitude alone, so the centre's latitude is enough to follow the
  // movement.
  const CoordinateRegion to{{kShanghai.latitude + 0.02, kShanghai.longitude}, {0.01, 0.01}};
  f.map->setRegion(from);
  f.world.settle();
  // A change without animation is reported as well: not animated, no longer moving, on the main
  // thread.
  EXPECT_EQ(f.screen->changes, (std::vector<Screen::Change>{{false, false, true}}));

  f.map->setRegion(to, true);
  // region() answers with what is shown at the moment, not with the target of the animation.
  EXPECT_NEAR(f.map->region().center.latitude, from.center.latitude, 1e-9) << "nothing moved yet";
  f.world.advance(MapView::kRegionAnimationDuration / 2);
  const double halfway = f.map->region().center.latitude;
  // The whole way is 0.02 degrees, so a margin of 0.005 at both ends accepts anything in the
  // middle half and does not tie the test to one easing curve.
  EXPECT_GT(halfway, from.center.latitude + 0.005);
  EXPECT_LT(halfway, to.center.latitude - 0.005);
  EXPECT_TRUE(f.map->isRegionAnimating());
  EXPECT_EQ(f.screen->changes.size(), 1u);
  // Half a duration has passed already, so this runs beyond the end and would reveal a second
  // report.
  f.world.advance(MapView::kRegionAnimationDuration);
  EXPECT_NEAR(f.map->region().center.latitude, to.center.latitude, 1e-9);
  EXPECT_EQ(f.screen->changes, (std::vector<Screen::Change>{{false, false, true}, {true, false, true}}));

  // A change over a running one: only the last is told.
  f.map->setRegion(from, true);
  // Long enough to start the movement and short enough to leave it unfinished when the next one
  // replaces it.
  f.world.advance(0.1);
  f.map->setRegion(to, true);
  f.world.advance(1);
  // Two reports from before plus one for the final movement. A report for the interrupted one
  // would make four.
  EXPECT_EQ(f.screen->changes.size(), 3u);
  EXPECT_NEAR(f.map->region().center.latitude, to.center.latitude, 1e-9);
}

TEST(MapViewTest, OverlaysAreDrawnInAddOrderByTheirRenderers) {
  Fixture f;
  f.map->setRegion({kShanghai, {0.01, 0.01}});
  // The first line ends at b, where the second begins. This shared point is what allows the two to
  // be drawn as one path.
  const Coordinate2D a{31.229, 121.472}, b{31.231, 121.474}, c{31.232, 121.476};
  auto first = Polyline::polylineWithCoordinates({a, b});
  auto second = Polyline::polylineWithCoordinates({b, c});
  auto gapped = Polyline::polylineWithCoordinates({a, {NAN, NAN}, b, c});
  auto area = Polygon::polygonWithCoordinates({a, b, c});
  auto unrendered = Polyline::polylineWithCoordinates({});
  f.map->addOverlays({first, second, area, unrendered});
  f.map->addOverlay(first);  // already there: not again
  EXPECT_EQ(f.map->overlays().size(), 4u);
  // The overlay stays in the list although its delegate gave it no renderer; it just adds nothing
  // to the drawing.
  EXPECT_EQ(f.map->rendererForOverlay(unrendered.get()), nullptr);

  f.map->setNeedsDisplay();
  f.map->displayIfNeeded();
  const auto& ops = f.map->layer()->drawing()->operations();
  // The ground, the grid, both lines as one stroke (joined where they meet:
  // round joins cover what round caps would), then the polygon's fill.
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_EQ(ops[0].kind, DrawOperation::Kind::fillPath);
  EXPECT_EQ(ops[2].kind, DrawOperation::Kind::strokePath);
  EXPECT_EQ(ops[2].state.strokeColor, (Color{1, 0, 0, 1}));
  EXPECT_EQ(ops[2].state.lineWidth, 7);
  EXPECT_EQ(ops[2].state.lineCap, platform::graphics::LineCap::round);
  EXPECT_EQ(ops[2].state.lineJoin, platform::graphics::LineJoin::round);
  // Move to a, line to b, line to c: the shared point b appears once.
  ASSERT_EQ(ops[2].path.elements().size(), 3u);
  EXPECT_EQ(ops[2].path.elements()[1].points[0], f.map->convertCoordinateToPoint(b, f.map.get()));
  EXPECT_EQ(ops[2].path.elements()[2].type, Path::ElementType::lineTo);
  EXPECT_EQ(ops[3].kind, DrawOperation::Kind::fillPath);
  EXPECT_EQ(ops[3].path.elements().back().type, Path::ElementType::closeSubpath);

  // A see-through line is stroked on its own, and a gap breaks a line.
  f.map->removeOverlays({first, second, area, unrendered});
  // The lines were removed above because the new colour reaches renderers made from here on.
  f.screen->lineColor = {0, 0, 0, 0.5};
  f.map->addOverlays({first, gapped});
  const auto strokes = f.drawn();
  // The grid and one stroke per line. Overlapping see-through strokes darken where they cross,
  // which a single combined stroke would not do.
  ASSERT_EQ(strokes.size(), 3u);
  EXPECT_EQ(strokes[2]->path.elements().size(), 3u) << "moveTo a; moveTo b, lineTo c";
  EXPECT_EQ(strokes[2]->path.elements()[1].type, Path::ElementType::moveTo);

  // Butt caps leave a notch a join would fill: meeting lines stay apart.
  f.map->removeOverlays({first, gapped});
  f.screen->lineColor = {0, 0, 0, 1};
  f.screen->lineCap = platform::graphics::LineCap::butt;
  f.map->addOverlays({first, second});
  const auto butt = f.drawn();
  ASSERT_EQ(butt.size(), 2u);
  // Still one stroke beside the grid, but with two separate parts: move to a, line to b, move to
  // b, line to c.
  EXPECT_EQ(butt[1]->path.elements().size(), 4u);

  std::vector<MapRecord::Kind> kinds;
  for (const MapRecord& r : f.map->records()) kinds.push_back(r.kind);
  using K = MapRecord::Kind;
  // Each accepted addition is followed at once by a request for its renderer. The repeated
  // addition of the first line leaves no record, and neither do the redraws.
  EXPECT_EQ(kinds, (std::vector<K>{K::setRegion,       K::addOverlay,    K::rendererRequest, K::addOverlay,
                                   K::rendererRequest, K::addOverlay,    K::rendererRequest, K::addOverlay,
                                   K::rendererRequest, K::removeOverlay, K::removeOverlay,   K::removeOverlay,
                                   K::removeOverlay,   K::addOverlay,    K::rendererRequest, K::addOverlay,
                                   K::rendererRequest, K::removeOverlay, K::removeOverlay,   K::addOverlay,
                                   K::rendererRequest, K::addOverlay,    K::rendererRequest}));
  // Record 0 is the region and each of the four additions takes two, so record 8 is the request
  // for the empty line, which got no renderer.
  EXPECT_FALSE(f.map->records()[8].answered);
}

TEST(MapViewTest, AnOverlayLeavingTakesItsRendererAndAGapBreaksABatchedLine) {
  Fixture f;
  f.map->setRegion({kShanghai, {0.01, 0.01}});
  const Coordinate2D a{31.229, 121.472}, b{31.231, 121.474}, c{31.232, 121.476};
  const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
  // The colour has to be set before the line is added, because the delegate reads it when the map
  // asks for a renderer.
  auto add = [&f](const Color& colour, std::vector<Coordinate2D> points) {
    f.screen->lineColor = colour;
    auto line = Polyline::polylineWithCoordinates(points);
    f.map->addOverlay(line);
    return line;
  };
  auto first = add(red, {a, b});
  auto gapped = add(green, {a, {NAN, NAN}, b, c});
  // Starts at c, where the gapped line ends, in the same green, so it can carry on that line's
  // last part.
  auto joined = add(green, {c, a});
  auto last = add(blue, {b, c});
  f.map->removeOverlay(first);

  const auto strokes = f.drawn();
  ASSERT_EQ(strokes.size(), 3u) << "the grid, the green lines as one, the blue one";
  EXPECT_EQ(strokes[1]->state.strokeColor, green);
  EXPECT_EQ(strokes[2]->state.strokeColor, blue);
  using T = Path::ElementType;
  std::vector<T> types;
  for (const auto& e : strokes[1]->path.elements()) types.push_back(e.type);
  EXPECT_EQ(types, (std::vector<T>{T::moveTo, T::moveTo, T::lineTo, T::lineTo})) << "a; b, c, on to a";
  EXPECT_EQ(strokes[1]->path.elements()[3].points[0], f.map->convertCoordinateToPoint(a, f.map.get()));
  // The blue line also runs from b to c but differs in colour, so it keeps its own stroke of two
  // elements.
  EXPECT_EQ(strokes[2]->path.elements().size(), 2u);
  EXPECT_EQ(f.map->rendererForOverlay(first.get()), nullptr);
}

TEST(MapViewTest, AnnotationViewsSitOnTheirPointsAndAreReused) {
  Fixture f;
  f.map->setRegion({kShanghai, {0.01, 0.01}});
  auto start = std::make_shared<Place>(kShanghai, "Start");
  auto other = std::make_shared<Place>(Coordinate2D{31.233, 121.471});
  f.map->addAnnotations({start, other});
  // Positions are read after a layout pass.
  f.map->layoutIfNeeded();
  auto view = std::dynamic_pointer_cast<PulsingAnnotationView>(f.map->viewForAnnotation(start.get()));
  ASSERT_NE(view, nullptr);
  EXPECT_LT(gap(view->center(), {160, 156}), 1e-9) << "its point, 4 up";
  EXPECT_EQ(view->bounds().size, (Size{PulsingAnnotationView::kDotSize, PulsingAnnotationView::kDotSize}));

  // A callout needs a title, the permission and the selection.
  view->setCanShowCallout(true);
  f.map->selectAnnotation(other);
  EXPECT_EQ(f.map->viewForAnnotation(other.get())->calloutView(), nullptr) << "no title";
  // The selection moves: the earlier choice is dropped, as the check on the other view shows.
  f.map->selectAnnotation(start);
  ASSERT_NE(view->calloutView(), nullptr);
  EXPECT_FALSE(f.map->viewForAnnotation(other.get())->isSelected());

  // An image takes the place of the dot and sizes the view.
  auto image = std::make_shared<const platform::graphics::Image>(
      platform::graphics::Image::filled(Color::white(), {24, 30}, 2).value());
  view->setImage(image);
  f.map->layoutIfNeeded();
  EXPECT_EQ(view->bounds().size, (Size{24, 30}));
  EXPECT_TRUE(view->dotLayer()->isHidden());

  f.map->removeAnnotation(start);
  // The view leaves the map but stays alive here through the local pointer, so its identity can be
  // compared below.
  EXPECT_EQ(view->superview(), nullptr);
  auto again = std::make_shared<Place>(Coordinate2D{31.231, 121.474});
  f.map->addAnnotation(again);
  EXPECT_EQ(f.map->viewForAnnotation(again.get()), view) << "reused";
  // A reused view must not bring along the selection or image of its former annotation.
  EXPECT_FALSE(view->isSelected());
  EXPECT_EQ(view->image(), nullptr);
  EXPECT_EQ(view->annotation(), again);
  const auto& records = f.map->records();
  std::vector<bool> dequeues;
  for (const MapRecord& r : records) {
    if (r.kind == MapRecord::Kind::dequeue) dequeues.push_back(r.answered);
  }
  // The first two places found an empty queue and got new views. The third found the one given
  // back by the removal.
  EXPECT_EQ(dequeues, (std::vector<bool>{false, false, true}));
}

TEST(MapViewTest, ThePulsingMarkerTakesItsColourAndPulseScale) {
  UiWorld world;
  auto marker = std::make_shared<PulsingAnnotationView>(std::make_shared<Place>(kShanghai), "dot");
  const Color blue{35 / 255.0, 117 / 255.0, 252 / 255.0, 1};
  marker->setAnnotationColor(blue);
  marker->setPulseScaleFactor(3);
  {
    // Both 0.5 and NaN are refused with a console line each, and the factor set before stays in
    // force.
    auto console = platform::Console::capture();
    marker->setPulseScaleFactor(0.5);
    marker->setPulseScaleFactor(NAN);
    EXPECT_EQ(console.lines().size(), 2u);
  }
  EXPECT_EQ(marker->pulseScaleFactor(), 3);
  EXPECT_EQ(marker->dotLayer()->backgroundColor(), blue);
  EXPECT_EQ(marker->haloLayer()->backgroundColor(), blue);
  // The halo grows to three dots across while it fades, and again.
  const double begin = platform::ui::currentMediaTime();
  // Reads the animated value at a chosen time, so the clock need not move. std::get throws if the
  // value is not a double.
  auto scaleAt = [&](double t) {
    return std::get<double>(*marker->haloLayer()->presentationValue("transform.scale.x", begin + t));
  };
  auto opacityAt = [&](double t) {
    return std::get<double>(*marker->haloLayer()->presentationValue("opacity", begin + t));
  };
  EXPECT_NEAR(scaleAt(0), 0, 1e-9);
  EXPECT_NEAR(opacityAt(0), PulsingAnnotationView::kHaloOpacity, 1e-9);
  // Taken just short of 1.5 seconds, where one pulse ends and the next begins again from zero.
  EXPECT_NEAR(scaleAt(1.4999), 3, 1e-2);
  EXPECT_NEAR(opacityAt(1.4999), 0, 1e-3);
  // 2.25 seconds is 0.75 into the second pulse and has to match the same moment of the first.
  EXPECT_NEAR(scaleAt(1.5 + 0.75), scaleAt(0.75), 1e-9);
}

}  // namespace

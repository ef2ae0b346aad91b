// One frame of the running screen in map mode at 2x on the 4.7-inch phone,
// with a two-hour track on its map (7,200 two-point segments, as the live
// drawing adds them), beside the same segments stroked straight into Cairo
// over a white page.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/graphics/CairoContext.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/LayerValue.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "screens/run/track/FSPolyline.h"
#include "screens/run/KVRunningViewController.h"
#include "screens/run/RunScreens.h"

namespace {

using platform::graphics::CairoContext;
using platform::graphics::Color;
using platform::maps::Coordinate2D;

// One segment joins two neighbouring points, so the track needs 7,201 of them.
constexpr int kSegments = 7200;  // two hours, a fix a second
// One second more than the countdown, so the blur is gone before the first timed frame.
constexpr double kCountdownSeconds = 4;
const platform::graphics::Size kPhone{375, 667};
const Color kTrack{250 / 255.0, 93 / 255.0, 37 / 255.0, 1};

// A runner wandering at about 3 m/s from the Bund.
std::vector<Coordinate2D> twoHourTrack() {
  std::vector<Coordinate2D> points;
  double latitude = 31.2304, longitude = 121.4737, heading = 0.4;
  // The fixed seed makes every call return the same track, so both benchmarks draw the same
  // segments. The unsigned arithmetic wraps modulo 2^32 by design.
  uint32_t noise = 7;
  for (int i = 0; i <= kSegments; ++i) {
    noise = noise * 1664525u + 1013904223u;
    // Maps the noise to a turn between -0.05 and 0.05 radians. In the first step noise becomes
    // 1025555898, the shift and remainder give 75, and 75 / 1000 - 1 = -0.925 turns the heading
    // from 0.4 to 0.35375. The shift drops the lowest bits, which repeat quickly in such a
    // generator.
    heading += ((noise >> 8) % 2001 / 1000.0 - 1.0) * 0.05;
    // A degree of latitude is about 111,320 m, so 3 m is about 0.000027 degrees. A degree of
    // longitude shrinks with the cosine of the latitude, to about 95,200 m here, hence the extra
    // divisor below.
    latitude += 3 * std::cos(heading) / 111320.0;
    longitude += 3 * std::sin(heading) / (111320.0 * std::cos(latitude * M_PI / 180));
    points.push_back({latitude, longitude});
  }
  return points;
}

// Set on the map in both benchmarks, so the track is projected from the same region.
const platform::maps::CoordinateRegion kRegion{{31.25, 121.49}, {0.12, 0.12}};

void markForDrawing(platform::ui::View& view) {
  view.setNeedsLayout();
  view.setNeedsDisplay();
  for (const auto& sub : view.subviews()) markForDrawing(*sub);
}

void MapModeFrameThroughTheViewTree(benchmark::State& state) {
  // A virtual clock with a fixed start gives the screen the same time of day in every run.
  platform::Clock::install(std::make_shared<platform::VirtualClock>(base::Date{1772409600}));
  const auto previous = platform::ui::DeviceProfile::install(platform::ui::DeviceProfile::phone4Point7Inch());
  if (!platform::ui::NibRegistry::shared().hasNib(KVRunningViewController::kNibName)) {
    (void)screens::run::registerRunScreens();
  }
  {
    auto window = platform::ui::Window::create();
    window->setBackgroundColor(Color::white());
    auto screen = std::make_shared<KVRunningViewController>();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    // The screen opens on its blurred three-second countdown; the frame timed
    // is the map mode the run is spent in, after it.
    platform::runFor(kCountdownSeconds);
    screen->runningInfoViewDelegateChangeInfoMode();
    screen->hideMapModeView();
    // Comes after the two mode calls, so the map view ends up visible whatever they did to its
    // hidden flag.
    screen->mapModeView->setHidden(false);
    auto map = screen->mapView.lock();
    map->setRegion(kRegion);
    const auto track = twoHourTrack();
    // Feeds the segments through the screen's own polyline callback one pair at a time. The last
    // pass reads track[7200], the extra point that twoHourTrack adds.
    for (int i = 0; i < kSegments; ++i) {
      screen->kvSportPolylineManagerNeedAddPloyline(
          *screen->polylineManager,
          screen->kvSportPloylineWithFirstCoordinateSecondCoordinateIsOptimized(track[i], track[i + 1], false));
    }
    // Work queued by adding the segments finishes here and stays out of the timed loop.
    platform::runUntilIdle();
    for (auto _ : state) {
      markForDrawing(*window);
      platform::ui::View::preparePassesForRendering(*window);
      auto canvas = CairoContext::imageContext(kPhone, 2);
      platform::ui::Renderer::renderInContext(*window->layer(), *canvas.value(), platform::ui::currentMediaTime(), 2);
      benchmark::DoNotOptimize(canvas);
    }
    // Reports how many overlays the map really holds, so a fast result from a map without its
    // track can be noticed.
    state.counters["segments"] = static_cast<double>(map->overlays().size());
  }
  platform::ui::DeviceProfile::install(previous);
}

void MapModeSegmentsStraightIntoCairo(benchmark::State& state) {
  const auto track = twoHourTrack();
  // This map is never put in a window. It only turns coordinates into points.
  const auto map = platform::maps::MapView::create({{0, 0}, kPhone});
  map->setRegion(kRegion);
  for (auto _ : state) {
    auto canvas = CairoContext::imageContext(kPhone, 2);
    auto& c = *canvas.value();
    c.setFillColor(Color::white());
    c.fillRect(platform::graphics::Rect::make(0, 0, kPhone.width, kPhone.height));
    c.setStrokeColor(kTrack);
    c.setLineWidth(7);
    c.setLineCap(platform::graphics::LineCap::round);
    c.setLineJoin(platform::graphics::LineJoin::round);
    // Each segment is its own path and stroke, as each is its own overlay on the screen; one
    // joined path would be a different amount of work. Projecting the points, 14,400 conversions a
    // frame, is part of the time.
    for (int i = 0; i < kSegments; ++i) {
      platform::graphics::Path segment;
      segment.moveTo(map->convertCoordinateToPoint(track[i], map.get()));
      segment.lineTo(map->convertCoordinateToPoint(track[i + 1], map.get()));
      c.strokePath(segment);
    }
    benchmark::DoNotOptimize(canvas);
  }
}

}  // namespace

BENCHMARK(MapModeSegmentsStraightIntoCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(MapModeFrameThroughTheViewTree)->Unit(benchmark::kMillisecond);

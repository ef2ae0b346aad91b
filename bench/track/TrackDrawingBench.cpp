// Cost of drawing a run's track on a map: a live point late in a two-hour
// run against one early in it (each point adds one two-point segment, so
// the 7,200th should cost about what the 10th does), and a whole stored
// track of 7,200 points walked onto a map and drawn as one frame against the
// same polyline stroked straight into Cairo.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/graphics/CairoContext.h"
#include "platform/maps/MapView.h"
#include "platform/ui/LayerValue.h"
#include "platform/ui/Renderer.h"
#include "screens/run/track/FSPolyline.h"
#include "screens/run/track/KVSportPolylineManager.h"

namespace {

using platform::maps::Coordinate2D;

constexpr int kRunPoints = 7200;  // two hours, a fix a second
constexpr int kWindow = 10;       // points timed together
const platform::graphics::Size kScreen{375, 667};

// A runner wandering at about 3 m/s from the Bund, a pause half way; the
// last point closes the run.
std::vector<KVSportActivityDataItem> twoHourRun() {
  std::vector<KVSportActivityDataItem> run;
  double latitude = 31.2304, longitude = 121.4737, heading = 0.4;
  uint32_t noise = 7;
  for (int i = 0; i < kRunPoints + kWindow; ++i) {
    noise = noise * 1664525u + 1013904223u;
    heading += ((noise >> 8) % 2001 / 1000.0 - 1.0) * 0.05;
    latitude += 3 * std::cos(heading) / 111320.0;
    longitude += 3 * std::sin(heading) / (111320.0 * std::cos(latitude * M_PI / 180));
    KVSportActivityDataItem point;
    point.setIndex(i);
    point.setState(i == kRunPoints / 2 || i == kRunPoints - 1 ? 2 : 1);
    point.setLatitude(latitude);
    point.setLongitude(longitude);
    run.push_back(point);
  }
  return run;
}

const std::vector<KVSportActivityDataItem>& run() {
  static const std::vector<KVSportActivityDataItem> made = twoHourRun();
  return made;
}

// A run map as the running screen sets it up: segments as polylines with
// their renderers, no markers.
class Map : public KVSportPolylineManagerDataSource,
            public KVSportPolylineManagerDelegate,
            public platform::maps::MapViewDelegate {
 public:
  Map() : view(platform::maps::MapView::create({{0, 0}, kScreen})) {
    view->setRegion({{31.2304, 121.4737}, {0.2, 0.2}});
  }
  std::shared_ptr<platform::maps::Annotation> kvSportAnnotationWithCurrentCoordinatePointStatus(
      Coordinate2D, KVSportPointStatus) override {
    return nullptr;
  }
  std::shared_ptr<platform::maps::Overlay> kvSportPloylineWithFirstCoordinateSecondCoordinateIsOptimized(
      Coordinate2D first, Coordinate2D second, bool isOptimized) override {
    auto line = FSPolyline::polylineWithCoordinates({first, second});
    line->setType(isOptimized ? 1 : 0);
    return line;
  }
  void kvSportPolylineManagerNeedAddPloyline(KVSportPolylineManager&,
                                             const std::shared_ptr<platform::maps::Overlay>& line) override {
    view->addOverlay(line);
  }
  void kvSportPolylineManagerNeedAddOptimizedPolylinesRemoveOriginPolylines(KVSportPolylineManager&,
                                                                            const Overlays& add,
                                                                            const Overlays& remove) override {
    view->removeOverlays(remove);
    view->addOverlays(add);
  }
  void kvSportPolylineManagerAddAnnotationRemoveAnnotation(
      KVSportPolylineManager&, const std::shared_ptr<platform::maps::Annotation>&,
      const std::shared_ptr<platform::maps::Annotation>&) override {}
  std::shared_ptr<platform::maps::OverlayRenderer> mapViewRendererForOverlay(
      platform::maps::MapView&, const std::shared_ptr<platform::maps::Overlay>& overlay) override {
    auto renderer =
        std::make_shared<platform::maps::PolylineRenderer>(std::static_pointer_cast<platform::maps::Polyline>(overlay));
    renderer->strokeColor = platform::graphics::Color{250 / 255.0, 93 / 255.0, 37 / 255.0, 1};
    renderer->lineWidth = 7;
    return renderer;
  }

  std::shared_ptr<platform::maps::MapView> view;
};

struct Scene {
  std::shared_ptr<Map> map = std::make_shared<Map>();
  std::shared_ptr<KVSportPolylineManager> manager = KVSportPolylineManager::init();
  Scene() {
    map->view->setDelegate(map);
    manager->setDataSource(map);
    manager->setDelegate(map);
  }
};

// Points number n to n + 9 of a live stretch, per point; the n - 1 points
// before them are fed untimed.
void BM_LivePoint(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  const auto& points = run();
  for (auto _ : state) {
    Scene scene;
    for (size_t i = 0; i + 1 < n; ++i) scene.manager->startRecevieOriginDataItem(points[i]);
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = n - 1; i + 1 < n + kWindow; ++i) scene.manager->startRecevieOriginDataItem(points[i]);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(spent.count() / kWindow);
    benchmark::DoNotOptimize(scene.map->view->overlays().size());
  }
  state.counters["held"] = static_cast<double>(n + kWindow - 1);
}
BENCHMARK(BM_LivePoint)->Arg(10)->Arg(kRunPoints)->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);

// The stored track walked on the drawer's queue, its segments added on the
// main thread, and one frame of the map drawn. The map's teardown after it
// (no frame does that) is left out of the time.
void BM_StoredTrackAndOneMapFrame(benchmark::State& state) {
  const std::vector<KVSportActivityDataItem> points(run().begin(), run().begin() + kRunPoints);
  size_t drawn = 0;
  for (auto _ : state) {
    auto scene = std::make_unique<Scene>();
    bool walked = false;
    scene->manager->generatePolylineWithDataItemsCompleteBlock(points, [&walked](const auto&) { walked = true; });
    while (!walked || scene->map->view->overlays().size() < static_cast<size_t>(kRunPoints - 2))
      platform::runUntilIdle();
    auto frame = platform::ui::Renderer::imageOfView(*scene->map->view, 2, platform::ui::currentMediaTime());
    benchmark::DoNotOptimize(frame.ok());
    drawn = scene->map->view->overlays().size();
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
  state.counters["segments"] = static_cast<double>(drawn);
}
BENCHMARK(BM_StoredTrackAndOneMapFrame)->Unit(benchmark::kMillisecond);

// The same 7,200 points projected and stroked as one polyline into Cairo.
void BM_SamePolylineStraightIntoCairo(benchmark::State& state) {
  const auto& points = run();
  const auto map = platform::maps::MapView::create({{0, 0}, kScreen});
  map->setRegion({{31.2304, 121.4737}, {0.2, 0.2}});
  for (auto _ : state) {
    platform::graphics::Path path;
    for (int i = 0; i < kRunPoints; ++i) {
      const auto p = map->convertCoordinateToPoint(points[static_cast<size_t>(i)].locationCoordinate2D(), map.get());
      if (i == 0) {
        path.moveTo(p);
      } else {
        path.lineTo(p);
      }
    }
    auto context = platform::graphics::CairoContext::imageContext(kScreen, 2);
    context.value()->setStrokeColor(platform::graphics::Color{250 / 255.0, 93 / 255.0, 37 / 255.0, 1});
    context.value()->setLineWidth(7);
    context.value()->setLineCap(platform::graphics::LineCap::round);
    context.value()->setLineJoin(platform::graphics::LineJoin::round);
    context.value()->strokePath(path);
    benchmark::DoNotOptimize(context.value()->image().ok());
  }
}
BENCHMARK(BM_SamePolylineStraightIntoCairo)->Unit(benchmark::kMillisecond);

}  // namespace

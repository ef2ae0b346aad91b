// One frame (layout and render) of the energy history on the 4.7-inch phone
// at 2x with 1,000 records beside the same frame with 30 (counter "ratio",
// an error past 3): the table lays out and draws only the rows on screen,
// so the list's length must not show in a frame.

#include <benchmark/benchmark.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "ReferenceCard.h"
#include "platform/Dispatch.h"
#include "platform/graphics/CairoContext.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/LayerValue.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "screens/energy/EnergyScreens.h"
#include "screens/energy/KVEnergyDetailViewController.h"

namespace {

using namespace platform::graphics;

constexpr Size kPhone{375, 667};
constexpr double kLimit = 3;

base::json records(size_t count) {
  base::json items = base::json::array();
  for (size_t i = 0; i < count; ++i) {
    items.push_back({{"eventId", i % 3 ? "1000001" : "1300000"},
                     {"credit", static_cast<int64_t>(i % 70)},
                     {"eventTime", 1772409600000 - static_cast<int64_t>(i) * 3600000},
                     {"description", "能量槽兑换"}});
  }
  return {{"items", items}};
}

void markForDrawing(platform::ui::View& view) {
  view.setNeedsLayout();
  view.setNeedsDisplay();
  for (const auto& sub : view.subviews()) markForDrawing(*sub);
}

// The history with `count` records shown, in a window of its own.
struct Shown {
  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<KVEnergyDetailViewController> screen;
};

Shown show(size_t count) {
  if (!platform::ui::NibRegistry::shared().hasNib(KVEnergyDetailViewController::kNibName)) {
    (void)screens::energy::registerEnergyScreens();
  }
  Shown shown;
  shown.window = platform::ui::Window::create();
  shown.window->makeKeyAndVisible();
  shown.screen = std::make_shared<KVEnergyDetailViewController>();
  shown.screen->totalScoreString = "1280";
  shown.window->setRootViewController(shown.screen);
  platform::runUntilIdle();
  shown.screen->applyHistoryReply(records(count));
  platform::runUntilIdle();
  return shown;
}

void frame(platform::ui::Window& window) {
  markForDrawing(window);
  platform::ui::View::preparePassesForRendering(window);
  auto canvas = CairoContext::imageContext(kPhone, 2);
  platform::ui::Renderer::renderInContext(*window.layer(), *canvas.value(), platform::ui::currentMediaTime(), 2);
  benchmark::DoNotOptimize(canvas);
}

void EnergyHistoryFrame(benchmark::State& state) {
  const auto previous = platform::ui::DeviceProfile::install(platform::ui::DeviceProfile::phone4Point7Inch());
  Shown many = show(1000);
  Shown few = show(30);
  frame(*many.window);
  frame(*few.window);
  double manySeconds = 0, fewSeconds = 0;
  for (auto _ : state) {
    manySeconds += bench::secondsOf([&] { frame(*many.window); });
    fewSeconds += bench::secondsOf([&] { frame(*few.window); });
  }
  const double n = static_cast<double>(state.iterations());
  const double ratio = fewSeconds > 0 ? manySeconds / fewSeconds : 0;
  state.counters["frame_1000_ms"] = manySeconds / n * 1e3;
  state.counters["frame_30_ms"] = fewSeconds / n * 1e3;
  state.counters["ratio"] = ratio;
  if (many.screen->energyAry.size() != 1000) state.SkipWithError("the history does not hold 1,000 records");
  if (ratio > kLimit) state.SkipWithError("a frame of 1,000 records took more than 3 times one of 30");
  many.window->setRootViewController(nullptr);
  few.window->setRootViewController(nullptr);
  platform::ui::DeviceProfile::install(previous);
}
// A fixed count: a verdict on the library's one-iteration trial run would be one frame's noise.
BENCHMARK(EnergyHistoryFrame)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace

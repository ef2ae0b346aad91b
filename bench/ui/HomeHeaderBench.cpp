// One step of the home header's collapse as the timeline scrolls (the
// table's offset set, which lays the header out, sets its alphas and
// transforms and picks the blurred top bar) beside one frame of the same home
// screen rendered at 2x, on the development world's demo user in English. A
// step should cost under a tenth of a frame (`ratio` of the third run).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "BenchWorld.h"
#include "devworld/DataWorld.h"
#include "platform/Dispatch.h"
#include "platform/ui/LayerValue.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "screens/home/KVStatusViewController.h"
#include "ui/lists/KVLimitTableView.h"

namespace {

constexpr double kFrameScale = 2;
constexpr double kSweep = 420;  // past the last breakpoint on every phone
constexpr double kStep = 7;

struct Stage {
  std::unique_ptr<devworld::DataWorld> world;
  std::shared_ptr<KVStatusViewController> home;
  double y = 0;
  std::string failure;
};

Stage& stage() {
  static Stage* made = [] {
    auto* s = new Stage;
    s->world = startBenchWorld("en", s->failure);
    if (!s->world) return s;
    auto key = platform::ui::Window::keyWindow();
    auto root =
        key ? std::dynamic_pointer_cast<platform::ui::NavigationController>(key->rootViewController()) : nullptr;
    s->home = root ? std::dynamic_pointer_cast<KVStatusViewController>(root->topViewController()) : nullptr;
    if (!s->home) {
      s->failure = "the home screen is not shown";
      return s;
    }
    // The first scroll makes the blurred images off the main thread; they are in place before timing.
    s->home->tableView->setContentOffset({0, 1});
    platform::runFor(2);
    if (s->home->blurImages().size() < 2) s->failure = "the blurred images were not made";
    return s;
  }();
  return *made;
}

double stepSeconds(Stage& s) {
  s.y = s.y + kStep > kSweep ? -s.home->headerLayout().syncOffsetY : s.y + kStep;
  const auto start = std::chrono::steady_clock::now();
  s.home->tableView->setContentOffset({0, s.y});
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double frameSeconds() {
  const auto start = std::chrono::steady_clock::now();
  auto image = platform::ui::Renderer::imageOfScreen(kFrameScale, platform::ui::currentMediaTime());
  benchmark::DoNotOptimize(image);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void HeaderScrollStep(benchmark::State& state) {
  Stage& s = stage();
  if (!s.failure.empty()) return state.SkipWithError(s.failure.c_str());
  for (auto _ : state) state.SetIterationTime(stepSeconds(s));
}

void HomeFrame(benchmark::State& state) {
  Stage& s = stage();
  if (!s.failure.empty()) return state.SkipWithError(s.failure.c_str());
  for (auto _ : state) state.SetIterationTime(frameSeconds());
}

// Both in turn, so the machine's load weighs on each alike.
void StepOverFrame(benchmark::State& state) {
  Stage& s = stage();
  if (!s.failure.empty()) return state.SkipWithError(s.failure.c_str());
  double steps = 0, frames = 0;
  for (auto _ : state) {
    const double step = stepSeconds(s);
    steps += step;
    frames += frameSeconds();
    state.SetIterationTime(step);
  }
  state.counters["ratio"] = frames > 0 ? steps / frames : 0;
}

BENCHMARK(HeaderScrollStep)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(HomeFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StepOverFrame)->UseManualTime()->Iterations(60)->Unit(benchmark::kMicrosecond);

}  // namespace

// One frame of the signed-in tab bar (the development world's demo user on
// the 4.7-inch phone in simplified Chinese) presented through the desktop
// window on SDL's offscreen driver (drawn, compared with the last frame,
// uploaded to the texture and copied to the window), beside the renderer
// alone drawing the same screen. A one-point view changes colour before each
// frame, so every frame differs and is presented. The window path should
// stay within 1.5 times the renderer's time (`ratio` of the third run).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <memory>

#include <nlohmann/json.hpp>

#include "BenchWorld.h"
#include "desktop/DesktopWindow.h"
#include "devworld/DataWorld.h"
#include "platform/Dispatch.h"
#include "platform/ui/LayerValue.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"

namespace {

using platform::graphics::Rect;

struct Stage {
  std::unique_ptr<devworld::DataWorld> world;
  std::unique_ptr<desktop::DesktopWindow> window;
  std::shared_ptr<platform::ui::View> marker;
  bool odd = false;
  std::string failure;

  void change() {
    odd = !odd;
    marker->setBackgroundColor(odd ? platform::ui::Color::black() : platform::ui::Color::white());
  }
};

Stage& stage() {
  static Stage* made = [] {
    auto* s = new Stage;
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    s->world = startBenchWorld("zh-Hans", s->failure);
    if (!s->world) return s;
    auto window = desktop::DesktopWindow::open({});
    if (!window.ok()) {
      s->failure = window.error().message;
      return s;
    }
    s->window = std::move(window.value());
    auto key = platform::ui::Window::keyWindow();
    auto root =
        key ? std::dynamic_pointer_cast<platform::ui::NavigationController>(key->rootViewController()) : nullptr;
    auto top = root ? root->topViewController() : nullptr;
    if (!top || std::string(top->className()) != "KVTabbarViewController") {
      s->failure = "the tab bar is not shown";
      return s;
    }
    s->marker = platform::ui::View::create(Rect::make(0, 0, 1, 1));
    key->addSubview(s->marker);
    platform::runUntilIdle();
    return s;
  }();
  return *made;
}

double rendererSeconds(Stage& s) {
  s.change();
  const auto start = std::chrono::steady_clock::now();
  auto image = platform::ui::Renderer::imageOfScreen(desktop::DesktopWindow::kScale, platform::ui::currentMediaTime());
  benchmark::DoNotOptimize(image);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double windowSeconds(Stage& s) {
  s.change();
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(s.window->presentIfChanged(true));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RendererAlone(benchmark::State& state) {
  Stage& s = stage();
  if (!s.failure.empty()) return state.SkipWithError(s.failure.c_str());
  for (auto _ : state) state.SetIterationTime(rendererSeconds(s));
}

void WindowFrame(benchmark::State& state) {
  Stage& s = stage();
  if (!s.failure.empty()) return state.SkipWithError(s.failure.c_str());
  const uint64_t before = s.window->frameNumber();
  for (auto _ : state) state.SetIterationTime(windowSeconds(s));
  if (s.window->frameNumber() - before != uint64_t(state.iterations()))
    state.SkipWithError("a frame was not presented");
}

// Both in turn, so the machine's load weighs on each alike.
void WindowOverRenderer(benchmark::State& state) {
  Stage& s = stage();
  if (!s.failure.empty()) return state.SkipWithError(s.failure.c_str());
  double renderer = 0, window = 0;
  for (auto _ : state) {
    renderer += rendererSeconds(s);
    const double frame = windowSeconds(s);
    window += frame;
    state.SetIterationTime(frame);
  }
  state.counters["ratio"] = renderer > 0 ? window / renderer : 0;
}

BENCHMARK(RendererAlone)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WindowFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WindowOverRenderer)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

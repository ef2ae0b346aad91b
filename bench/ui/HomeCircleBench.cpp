// One frame of the home header's big progress circle at 1.5 turns (80
// gradient arcs, the shadowed head and the dot), drawn and rendered at 2x on
// the 4.7-inch phone: it redraws on every frame of a change, so it must fit
// in one 60 Hz frame (16.7 ms).

#include <benchmark/benchmark.h>

#include <memory>

#include "platform/graphics/CairoContext.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/LayerValue.h"
#include "platform/ui/Renderer.h"
#include "screens/home/KVStatusBigCircleView.h"

namespace {

constexpr double kSide = 244;

void CircleFrameAtOneAndAHalfTurns(benchmark::State& state) {
  const auto previous = platform::ui::DeviceProfile::install(platform::ui::DeviceProfile::phone4Point7Inch());
  {
    auto circle = KVStatusBigCircleView::create(platform::graphics::Rect::make(0, 0, kSide, kSide));
    circle->setProgressAnimated(1.5, false);
    for (auto _ : state) {
      circle->setNeedsDisplay();
      circle->displayIfNeeded();
      auto canvas = platform::graphics::CairoContext::imageContext({kSide, kSide}, 2);
      platform::ui::Renderer::renderInContext(*circle->layer(), *canvas.value(), platform::ui::currentMediaTime(), 2);
      benchmark::DoNotOptimize(canvas);
    }
  }
  platform::ui::DeviceProfile::install(previous);
}

}  // namespace

BENCHMARK(CircleFrameAtOneAndAHalfTurns)->Unit(benchmark::kMillisecond);

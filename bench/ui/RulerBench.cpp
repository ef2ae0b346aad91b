// One frame of the weight ruler in pounds (1,394 majors of two steps) moved
// to its middle, beside the same frame of a 30-major ruler, both timed in the
// same iteration: every view laid out again (the ruler re-reads its data
// source and delegate on each pass) and drawn, and the window rendered at 2x
// on the 4.7-inch phone. The target: the long ruler's
// frame takes at most twice the short one's (the counter "ratio"), since only
// the visible segments get cells.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/graphics/CairoContext.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/LayerValue.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "screens/common/DYRulerView.h"

namespace {

using platform::ui::Rect;

constexpr double kTargetRatio = 2;
constexpr platform::ui::Size kPhone{375, 667};

class Scale final : public DYRulerViewDataSource, public DYRulerViewDelegate {
 public:
  explicit Scale(int64_t majors) : majors_(majors) {}
  int64_t numberOfMajorScaleInRulerView(DYRulerView&) override { return majors_; }
  int64_t numberOfMinorScaleInRulerView(DYRulerView&) override { return 2; }
  std::string rulerViewTextOfMajorScaleAtIndex(DYRulerView&, int64_t index) override {
    return std::to_string(index + 6);
  }
  std::optional<double> spacingBetweenMinorScaleInRulerView(DYRulerView&) override { return 30.0; }

 private:
  int64_t majors_;
};

struct Stage {
  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<Scale> scale;
  std::shared_ptr<DYRulerView> ruler;
};

Stage stage(int64_t majors) {
  Stage made;
  made.window = platform::ui::Window::create();
  made.window->setBackgroundColor(platform::graphics::Color::white());
  made.scale = std::make_shared<Scale>(majors);
  made.ruler = DYRulerView::initWithFrame(Rect::make(0, 300, kPhone.width, 72));
  made.ruler->setBackgroundColor(platform::graphics::Color{1, 0.37, 0, 1});
  made.ruler->dataSource = made.scale;
  made.ruler->delegate = made.scale;
  made.ruler->initialMajorScaleIndex = majors / 2;
  made.window->addSubview(made.ruler);
  return made;
}

void markForDrawing(platform::ui::View& view) {
  view.setNeedsLayout();
  view.setNeedsDisplay();
  for (const auto& sub : view.subviews()) markForDrawing(*sub);
}

double frameSeconds(const Stage& s) {
  const auto start = std::chrono::steady_clock::now();
  markForDrawing(*s.window);
  platform::ui::View::preparePassesForRendering(*s.window);
  auto canvas = platform::graphics::CairoContext::imageContext(kPhone, 2);
  platform::ui::Renderer::renderInContext(*s.window->layer(), *canvas.value(), platform::ui::currentMediaTime(), 2);
  benchmark::DoNotOptimize(canvas);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void WeightRulerFrameAtItsMiddle(benchmark::State& state) {
  const auto previous = platform::ui::DeviceProfile::install(platform::ui::DeviceProfile::phone4Point7Inch());
  {
    Stage weight = stage(1394);
    Stage shortRuler = stage(30);
    // Both shown alike: the windows are not key, so each frame is laid out,
    // drawn and rendered the same way.
    weight.window->setHidden(false);
    shortRuler.window->setHidden(false);
    double longTime = 0, shortTime = 0;
    for (auto _ : state) {
      const double once = frameSeconds(weight);
      longTime += once;
      shortTime += frameSeconds(shortRuler);
      state.SetIterationTime(once);
    }
    const double n = static_cast<double>(state.iterations());
    const double ratio = shortTime > 0 ? longTime / shortTime : 0;
    state.counters["weight_ms"] = longTime / n * 1e3;
    state.counters["short_ms"] = shortTime / n * 1e3;
    state.counters["ratio"] = ratio;
    state.counters["cells"] = static_cast<double>(weight.ruler->collectionView()->visibleCells().size());
    if (ratio > kTargetRatio) state.SkipWithError("the weight ruler's frame took more than twice the short one's");
  }
  platform::ui::DeviceProfile::install(previous);
}

}  // namespace

BENCHMARK(WeightRulerFrameAtItsMiddle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

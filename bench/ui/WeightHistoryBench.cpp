// One frame (layout and render at 2x, 4.7-inch phone) of the weight history
// cell with 1,000 weighings, and one scroll step of its strip (the column
// reading the next weighing in all six curves), each against the same cell
// with 10 weighings in the same iteration (target: at most three times, the
// counter "ratio").

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "ReferenceCard.h"
#include "platform/graphics/CairoContext.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "scalecontrol/KVWeightModel.h"
#include "screens/common/CommonScreens.h"
#include "screens/weight/KVWeightHistoryCell.h"
#include "screens/weight/WeightScreens.h"

namespace {

// Ten weighings already fill a cell, so a hundred times the data may cost at most three times as
// much.
constexpr double kLimit = 3;

// Each weighing appends one value to all eight lists, which keeps index i the same weighing in
// each of them; a list left shorter would break that match. The values repeat every 37 entries, so
// weights stay between 68 and 71.6. Times go back one day per index, newest first.
KVWeightModel weighings(size_t count) {
  KVWeightModel model;
  model.memberGender = 1;
  model.memberAge = 36;
  model.weightGoal = 68;
  for (size_t i = 0; i < count; ++i) {
    const double k = static_cast<double>(i % 37);
    model.allWeightRecords.push_back(68 + k / 10);
    model.allBMIRecords.push_back(22 + k / 50);
    model.allBFRRecords.push_back(20 + k / 20);
    model.allMuscleRateRecords.push_back(37 + k / 30);
    model.allBoneRateRecords.push_back(2.9 + k / 300);
    model.allWaterRateRecords.push_back(55 + k / 25);
    model.allVisceralRateRecords.push_back(7 + static_cast<int64_t>(i % 3));
    model.allCreateTime.push_back(base::Date{1.7e9 - static_cast<double>(i) * 86400});
  }
  return model;
}

// A window of the phone's size holding one history cell of `count` weighings.
struct Shown {
  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<KVWeightHistoryCell> cell;
};

// The cell gets its size and its place in a visible window before the records are set. The passes
// at the end do the first layout here, outside the timed part.
Shown show(size_t count) {
  Shown shown;
  shown.window = platform::ui::Window::create();
  shown.window->setFrame({{0, 0}, {375, 667}});
  shown.window->setBackgroundColor(platform::ui::Color::white());
  shown.cell = KVWeightHistoryCell::fromNib();
  shown.cell->setFrame({{0, 0}, {375, KVWeightHistoryCell::kCellHeight}});
  shown.window->addSubview(shown.cell);
  shown.window->makeKeyAndVisible();
  shown.cell->configRecordsGraph(weighings(count));
  platform::ui::View::preparePassesForRendering(*shown.window);
  return shown;
}

// Forces a full layout and drawing of the tree, so that a repeated frame is not cheaper than the
// first.
void markForDrawing(platform::ui::View& view) {
  view.setNeedsLayout();
  view.setNeedsDisplay();
  for (const auto& sub : view.subviews()) markForDrawing(*sub);
}

// Returns the seconds for one complete frame, including the marking and the new bitmap, whose size
// follows the window.
double frameOf(platform::ui::Window& window) {
  return bench::secondsOf([&] {
    markForDrawing(window);
    platform::ui::View::preparePassesForRendering(window);
    auto canvas = platform::graphics::CairoContext::imageContext(window.bounds().size, 2);
    platform::ui::Renderer::renderInContext(*window.layer(), *canvas.value(), platform::ui::currentMediaTime(), 2);
    benchmark::DoNotOptimize(canvas);
  });
}

// One column back, or forward again when the strip is at its left end.
double scrollStepOf(KVWeightHistoryCell& cell) {
  auto& strip = *cell.curveScrollView;
  // The step is the distance between two weighings at this cell width. With a step of 50, a
  // content width of 1000 and a strip width of 375, the offset goes 625, 575 and so on to 25, then
  // jumps back to 625. Only setting the offset is timed, not this arithmetic.
  const double d = KVWeightHistoryCell::pointDistance(cell.bounds().size.width);
  const double x = strip.contentOffset().x;
  const double to = x - d >= 0 ? x - d : strip.contentSize().width - strip.bounds().size.width;
  return bench::secondsOf([&] { strip.setContentOffset({to, 0}); });
}

// Measure takes a Shown and returns seconds. Both cells are measured in each iteration, so a slow
// spell of the machine falls on both and mostly cancels out in the ratio.
template <class Measure>
void againstTen(benchmark::State& state, Measure measure) {
  const auto previous = platform::ui::DeviceProfile::install(platform::ui::DeviceProfile::phone4Point7Inch());
  // The cell's nib stands for both groups of screens: if it is missing, the common and the weight
  // screens are registered together.
  if (!platform::ui::NibRegistry::shared().hasNib(KVWeightHistoryCell::kNibName)) {
    (void)screens::common::registerCommonScreens();
    (void)screens::weight::registerWeightScreens();
  }
  {
    // Both cells are built once and reused, so scrolling carries on from where the last iteration
    // left the strip. The block destroys them before the profile is restored.
    Shown many = show(1000);
    Shown few = show(10);
    double manySeconds = 0, fewSeconds = 0;
    for (auto _ : state) {
      manySeconds += measure(many);
      fewSeconds += measure(few);
    }
    const double n = static_cast<double>(state.iterations());
    // Sums of 0.5 s and 0.2 s give 2.5, which passes. A zero sum for the small cell gives 0
    // instead of a division by zero.
    const double ratio = fewSeconds > 0 ? manySeconds / fewSeconds : 0;
    state.counters["many_ms"] = manySeconds / n * 1e3;
    state.counters["few_ms"] = fewSeconds / n * 1e3;
    state.counters["ratio"] = ratio;
    if (ratio > kLimit) state.SkipWithError("1,000 weighings took more than three times 10");
  }
  platform::ui::DeviceProfile::install(previous);
}

void WeightHistoryFrame(benchmark::State& state) {
  againstTen(state, [](Shown& shown) { return frameOf(*shown.window); });
}

void WeightHistoryScrollStep(benchmark::State& state) {
  againstTen(state, [](Shown& shown) { return scrollStepOf(*shown.cell); });
}

}  // namespace

BENCHMARK(WeightHistoryFrame)->Unit(benchmark::kMillisecond);
// The framework's time covers both cells in one iteration and is shown in microseconds, while the
// counters many_ms and few_ms stay in milliseconds.
BENCHMARK(WeightHistoryScrollStep)->Unit(benchmark::kMicrosecond);

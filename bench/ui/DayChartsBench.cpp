// One frame (layout and render at 2x) of the day histogram (24 hourly buckets,
// a night of 30 stages) and one of the curve graph (24 hours), each against
// one replay of the reference card in the same iteration (target: at most
// twice, the counter "ratio").

#include <benchmark/benchmark.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "ReferenceCard.h"
#include "activity/KVDayDetailCurveGraphView.h"
#include "activity/KVDayDetailPanels.h"
#include "activity/KVDayHistogramView.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Window.h"

namespace {

// Fixed arithmetic instead of random data, so every run draws the same day. Times are minutes:
// hour 23 runs from 1380 to 1439. Steps wrap below 4000, so hour 4 has 3908 and hour 5 has 885.
base::json hourly() {
  base::json out = base::json::array();
  for (int h = 0; h < 24; ++h) {
    out.push_back({{"startTime", h * 60},
                   {"stopTime", h * 60 + 59},
                   {"stepsNum", (h * 977) % 4000},
                   {"calories", 60 + (h * 31) % 120}});
  }
  return out;
}

// Stages start 18 minutes apart from -120, two hours before hour 0 of the steps; the last runs
// from 402 to 418. Every fourth is 14 minutes long instead of 16, which widens the gap after it
// from 2 to 4.
base::json thirtyStages() {
  base::json out = base::json::array();
  for (int k = 0; k < 30; ++k) {
    out.push_back(
        {{"startTime", -120 + k * 18}, {"stopTime", -120 + k * 18 + (k % 4 == 3 ? 14 : 16)}, {"isDeepSleep", k % 2}});
  }
  return out;
}

// Takes a maker rather than a finished view, so that the chart is built after the phone profile is
// installed.
template <class Make>
void frameOf(benchmark::State& state, Make make) {
  const auto previous = platform::ui::DeviceProfile::install(platform::ui::DeviceProfile::phone4Point7Inch());
  // Both benchmarks pass through here in one process, so registration is skipped once the nib is
  // known.
  if (!platform::ui::NibRegistry::shared().hasNib(KVDayDetailSelectedVC::kNibName)) {
    (void)activity::registerActivityInterfaceFiles();
  }
  {
    auto window = platform::ui::Window::create();
    window->setFrame({{0, 0}, {375, 270}});
    window->setBackgroundColor(platform::ui::Color::fromWhite(0.4));
    window->addSubview(make());
    window->makeKeyAndVisible();
    bench::frameAgainstReferenceReplay(state, *window, 2);
  }
  // Restored only after the block above has released its hold on the window.
  platform::ui::DeviceProfile::install(previous);
}

void DayHistogramFrame(benchmark::State& state) {
  frameOf(state, [] {
    auto chart = KVDayHistogramView::initWithFrame({{0, 0}, {375, 270}});
    chart->drawHistogramViewWithStepsArrayWithSleepArray(hourly(), thirtyStages());
    chart->runPillarActionWithAnimate(false);
    return chart;
  });
}

void CurveGraphFrame(benchmark::State& state) {
  frameOf(state, [] {
    auto graph = KVDayDetailCurveGraphView::initWithFrame({{0, 40}, {375, 160}});
    graph->dataArray = hourly();
    // The points are the step counts alone, in hour order: 0, 977, 1954 and so on.
    for (const auto& hour : graph->dataArray) graph->usePointsArray.push_back(hour["stepsNum"]);
    graph->addDrawViews();
    return graph;
  });
}

}  // namespace

BENCHMARK(DayHistogramFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(CurveGraphFrame)->Unit(benchmark::kMillisecond);

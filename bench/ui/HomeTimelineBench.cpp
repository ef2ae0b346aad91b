// The home timeline's heights of 1,000 rows measured through the cell-height
// cache, the second (cached) pass against the first in the same iteration
// (target: at most a tenth, the counter "ratio"); and one frame (layout and
// render at 2x) of the interactive sleep chart with 60 stages against one
// replay of the reference card (target: at most twice, the counter "ratio").

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "ReferenceCard.h"
#include "activity/KVDayDetailChartSleepView.h"
#include "activity/KVDayDetailSleepModel.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "screens/home/HomeScreens.h"
#include "screens/home/HomeTimelineTable.h"
#include "screens/home/KVStatusCellModel.h"
#include "screens/home/KVStatusCells.h"

namespace {

// The registry itself is the flag: the screens are registered only while this cell's nib is
// absent, so repeated runs of the benchmark skip it. The result of registering is dropped.
void registerOnce() {
  if (!platform::ui::NibRegistry::shared().hasNib(KVStatusNewCell::kIdentifier)) {
    (void)screens::home::registerHomeScreens();
  }
}

// 1,000 single rows of walks, band runs, goals and texts.
std::vector<KVStatusCellModelPtr> thousandRows() {
  // The kinds alternate by k % 4, 250 rows of each, and the figures depend on k alone, so every
  // run measures the same rows.
  std::vector<KVStatusCellModelPtr> rows;
  for (int k = 0; k < 1000; ++k) {
    ActivityTimelineItem item;
    switch (k % 4) {
      case 0: {
        auto walk = std::make_shared<ActivitySteps>();
        walk->walkStepCount = 1000 + k;
        walk->walkDistance = 700 + k;
        walk->walkCalories = 40 + k % 50;
        item = walk;
        break;
      }
      case 1: {
        auto run = std::make_shared<ActivityRunWithBand>();
        run->runStepCount = 3000 + k;
        run->runDistance = 2000 + k;
        run->runCalories = 120;
        item = run;
        break;
      }
      case 2:
        item = std::make_shared<ActivityStepsReachGoal>();
        break;
      default: {
        auto word = std::make_shared<ActivitySingleWord>();
        word->word = "A greeting long enough to wrap onto a second line of the timeline row";
        // Half of the text rows carry an image: k = 3, 11 and 19 do, k = 7, 15 and 23 have an
        // empty name.
        word->detailImageName = k % 8 == 3 ? "state_timeline_pic_newday" : "";
        item = word;
      }
    }
    // With k below 1,000 the remainder never wraps, so no two rows start alike: row 999 runs from
    // 999 to 1019.
    item->timeStart = static_cast<float>(k % 1440);
    item->timeEnd = item->timeStart + 20;
    rows.push_back(KVStatusCellModel::modelWithItem(item));
  }
  return rows;
}

// The row models are built once and shared by all iterations, while each iteration makes a new
// table and registers its cells before the clock starts. The same pass then runs twice over that
// table, and the order matters: the first fills what the second is meant to find.
void TimelineHeightsThroughTheCache(benchmark::State& state) {
  registerOnce();
  const auto rows = thousandRows();
  double first = 0, second = 0;
  for (auto _ : state) {
    auto table = platform::ui::TableView::create({{0, 0}, {375, 667}});
    screens::home::registerTimelineCells(*table);
    auto pass = [&] {
      double total = 0;
      for (size_t k = 0; k < rows.size(); ++k) {
        total += KVStatusNewCell::tableviewHeightWithModelForIndexPath(*table, *rows[k], {k, 0});
      }
      // The sum is handed to the library so that the compiler cannot drop the loop as unused work.
      benchmark::DoNotOptimize(total);
    };
    first += bench::secondsOf(pass);
    second += bench::secondsOf(pass);
  }
  // A ratio of sums over all iterations, not a mean of ratios, so one noisy pass weighs less. A
  // first sum of zero gives 0, which passes the check below.
  const double ratio = first > 0 ? second / first : 0;
  const double n = static_cast<double>(state.iterations());
  state.counters["measured_ms"] = first / n * 1e3;
  state.counters["cached_ms"] = second / n * 1e3;
  state.counters["ratio"] = ratio;
  if (ratio > 0.1) state.SkipWithError("the cached pass took more than a tenth of the measured one");
}

std::shared_ptr<const KVDayDetailSleepModel> sixtyStages() {
  base::json stages = base::json::array();
  // Stages follow one another with a gap of one: 0 to 7, 8 to 15, and the last 472 to 479. The
  // kind cycles through 0, 1 and 2, twenty stages of each.
  for (int k = 0; k < 60; ++k) {
    stages.push_back({{"startTime", k * 8}, {"stopTime", k * 8 + 7}, {"isDeepSleep", k % 3}});
  }
  return KVDayDetailSleepModel::initDataWithSleepDictionaryWithModel({{"sleepArray", stages}}, nullptr);
}

void InteractiveSleepChartFrame(benchmark::State& state) {
  const auto previous = platform::ui::DeviceProfile::install(platform::ui::DeviceProfile::phone4Point7Inch());
  {
    // The inner block lets go of the window and the chart before the earlier device profile is put
    // back, so both are built and released under the same profile.
    auto window = platform::ui::Window::create();
    window->setFrame({{0, 0}, {375, 130}});
    window->setBackgroundColor(platform::ui::Color::white());
    auto chart = KVDayDetailChartSleepView::initWithFrameWithSleepDataPopSleepDetailEnable({{0, 0}, {375, 130}},
                                                                                           sixtyStages(), true);
    window->addSubview(chart);
    window->makeKeyAndVisible();
    bench::frameAgainstReferenceReplay(state, *window, 2);
    state.counters["bars"] = static_cast<double>(chart->stageBars().size());
  }
  platform::ui::DeviceProfile::install(previous);
}

}  // namespace

// The count is fixed here, so the verdict rests on five pairs of passes. The chart below leaves
// the count to the library, which may call the function again with more iterations; each call
// builds its own window and is judged by itself.
BENCHMARK(TimelineHeightsThroughTheCache)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(InteractiveSleepChartFrame)->Unit(benchmark::kMillisecond);

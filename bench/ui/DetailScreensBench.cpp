// Opening the day and the week detail screens on the development world's
// demo user (the 4.7-inch phone at 2x): the screen made with the opener's
// models (read from the store, as the openers do), its view loaded (as a push
// loads it) and its first page laid out, drawn and rendered, then let go; once for an
// account made ten years ago and once for one made today, timed in the same
// iteration. The older account may cost at most 1.2 times the new one (the
// counter "ratio"): a screen's cost must not grow with the history it does
// not show.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "ReferenceCard.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "devworld/DataWorld.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/Window.h"
#include "screens/dayweek/DetailModels.h"
#include "screens/dayweek/KVDayDetailVC.h"
#include "screens/dayweek/KVWeekDetailVC.h"

namespace {

constexpr double kLimit = 1.2;
constexpr int kTenYears = 3653;

struct Stage {
  std::unique_ptr<devworld::DataWorld> world;
  std::string failure;
};

Stage& stage() {
  static Stage* made = [] {
    auto* s = new Stage;
    platform::Clock::install(std::make_shared<platform::VirtualClock>(base::Date{1772409600}));
    std::string home = (std::filesystem::temp_directory_path() / "tarlin-bench-XXXXXX").string();
    if (::mkdtemp(home.data()) == nullptr) {
      s->failure = "no home folder";
      return s;
    }
    platform::Files::setRoot(home);
    devworld::WorldOptions options;
    options.startUp.homeFolder = home;
    options.startUp.requestHealthSharing = false;
    auto world = devworld::DataWorld::start(std::move(options));
    if (!world.ok()) {
      s->failure = world.error().message;
      return s;
    }
    s->world = std::move(world.value());
    return s;
  }();
  return *made;
}

base::Date today() { return base::Calendar::startOfDay(platform::Clock::current().now()); }

void madeDaysAgo(int days) {
  KVUserInfo::defaultUserInfo()->setCreateTime(static_cast<int64_t>(
      base::Calendar::dateByAddingDays(today(), -days).dateByAddingTimeInterval(9 * 3600).secondsSince1970));
}

std::shared_ptr<platform::ui::ViewController> dayScreen() {
  auto screen = std::make_shared<KVDayDetailVC>();
  screen->openDayDetail(today(), screens::dayweek::dayModelOn(base::Calendar::dateByAddingDays(today(), -1)),
                        screens::dayweek::dayModelOn(today()),
                        screens::dayweek::dayModelOn(base::Calendar::dateByAddingDays(today(), 1)),
                        KVDayDetailOpening::kDisplayConsume);
  return screen;
}

std::shared_ptr<platform::ui::ViewController> weekScreen() {
  auto screen = std::make_shared<KVWeekDetailVC>();
  const base::Date monday = base::Calendar::startOfWeek(today());
  screen->setCurrentWeekDate(monday);
  screen->setCurrentWeekModel(screens::dayweek::weekModelOn(monday));
  screen->setPreWeekModel(screens::dayweek::weekModelOn(base::Calendar::dateByAddingDays(monday, -7)));
  screen->setNextWeekModel(screens::dayweek::weekModelOn(base::Calendar::dateByAddingDays(monday, 7)));
  return screen;
}

void opening(benchmark::State& state, const std::function<std::shared_ptr<platform::ui::ViewController>()>& make) {
  Stage& s = stage();
  if (!s.world) {
    state.SkipWithError(s.failure.c_str());
    return;
  }
  const auto previous = platform::ui::DeviceProfile::install(platform::ui::DeviceProfile::phone4Point7Inch());
  auto window = platform::ui::Window::create();
  window->setFrame({{0, 0}, {375, 667}});
  window->makeKeyAndVisible();
  // Made, loaded, shown in a frame and let go: a screen's release is part of
  // its cost, and must not fall on the next account's opening.
  const auto openFor = [&](int days) {
    madeDaysAgo(days);
    auto screen = make();
    window->setRootViewController(screen);
    // Loaded as a push loads it, before the frame that shows it.
    screen->loadViewIfNeeded();
    bench::renderOneFrame(*window);
    window->setRootViewController(nullptr);
    benchmark::DoNotOptimize(screen.get());
  };
  // A process's first opening reads the interface files, fonts and pictures
  // and fills the caches: it would fall on whichever account is timed first
  // (and the first run of a benchmark is a single iteration). Both are opened
  // once before the timing.
  openFor(kTenYears);
  openFor(0);
  platform::runUntilIdle();
  double old = 0, fresh = 0;
  for (auto _ : state) {
    old += bench::secondsOf([&] { openFor(kTenYears); });
    fresh += bench::secondsOf([&] { openFor(0); });
    // The progress queries the screens start, done before the next opening.
    state.PauseTiming();
    platform::runUntilIdle();
    state.ResumeTiming();
  }
  window->setRootViewController(nullptr);
  platform::runUntilIdle();
  const double n = static_cast<double>(state.iterations());
  const double ratio = fresh > 0 ? old / fresh : 0;
  state.counters["ten_years_ms"] = old / n * 1e3;
  state.counters["today_ms"] = fresh / n * 1e3;
  state.counters["ratio"] = ratio;
  if (ratio > kLimit) {
    state.SkipWithError(base::stringWithFormat("the ten-year account took %.1f ms, %.1f times the new one's %.1f ms",
                                               old / n * 1e3, ratio, fresh / n * 1e3)
                            .c_str());
  }
  platform::ui::DeviceProfile::install(previous);
}

void OpenDayScreen(benchmark::State& state) { opening(state, dayScreen); }
void OpenWeekScreen(benchmark::State& state) { opening(state, weekScreen); }

}  // namespace

// Short runs on a loaded machine swing by twice: enough iterations to
// compare, in every run (a time-bound benchmark first runs one iteration,
// and the bound would be judged on that one alone).
BENCHMARK(OpenDayScreen)->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(OpenWeekScreen)->Unit(benchmark::kMillisecond)->Iterations(400);

// The day and week detail's pages at 2x on the 4.7-inch phone: a day page
// filled with a day of its three cards (tips, curves, stage chart) and drawn,
// as when a page turns to a day; and a month calendar filled with its 42
// ring cells (and its neighbours, as the calendar keeps them) and drawn, as
// when the month opens. The target for each is one 60 Hz frame, 16.7 ms (an
// error past it); "replay_ms" is the reference card's replay in the same
// iterations, for scale, and "first_ms" the first frame of the run (in a
// fresh process the cold one: fonts opened, the user database checked, the
// bitmaps' memory touched for the first time).

#include <benchmark/benchmark.h>

#include <memory>

#include "ReferenceCard.h"
#include "activity/KVDayDetailPanels.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "platform/Clock.h"
#include "platform/graphics/CairoContext.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Window.h"
#include "platform/ui/calendar/CalendarContentView.h"
#include "platform/ui/calendar/CalendarManager.h"
#include "screens/dayweek/DayWeekScreens.h"
#include "screens/dayweek/KVCalendarDayView.h"
#include "screens/dayweek/KVDayDetailCollectionCell.h"
#include "screens/dayweek/DetailSamples.h"

namespace {

constexpr double kFrameMs = 1000.0 / 60;

// Every ring drawn, the day shown with its dot.
class RingDays final : public platform::ui::CalendarDelegate {
 public:
  void calendarPrepareDayView(platform::ui::CalendarManager&, platform::ui::CalendarDayView& view) override {
    auto* day = dynamic_cast<KVCalendarDayView*>(&view);
    if (!day) return;
    day->circleView->setProgress(static_cast<float>(base::Calendar::components(view.date()).day % 10) / 8);
    day->dotView->setHidden(base::Calendar::components(view.date()).day != 18);
  }
};

template <class Fill>
void timed(benchmark::State& state, platform::ui::Window& window, Fill fill) {
  platform::graphics::RecordingContext card;
  bench::drawReferenceCard(card);
  double frame = 0, replay = 0, first = -1;
  for (auto _ : state) {
    const double one = bench::secondsOf([&] {
      fill();
      bench::renderOneFrame(window);
    });
    if (first < 0) first = one;
    frame += one;
    replay += bench::secondsOf([&] {
      auto canvas = platform::graphics::CairoContext::imageContext({320, 200}, 2);
      card.replay(*canvas.value());
      benchmark::DoNotOptimize(canvas.value()->image());
    });
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["frame_ms"] = frame / n * 1e3;
  state.counters["replay_ms"] = replay / n * 1e3;
  state.counters["first_ms"] = first * 1e3;
  if (frame / n * 1e3 > kFrameMs) {
    state.SkipWithError(
        base::stringWithFormat("the page took %.1f ms, longer than one 60 Hz frame", frame / n * 1e3).c_str());
  }
}

std::shared_ptr<platform::ui::Window> phoneWindow() {
  auto window = platform::ui::Window::create();
  window->setFrame({{0, 0}, {375, 667}});
  window->setBackgroundColor(platform::ui::Color::white());
  window->makeKeyAndVisible();
  return window;
}

void DayPageWithThreeCards(benchmark::State& state) {
  const auto previous = platform::ui::DeviceProfile::install(platform::ui::DeviceProfile::phone4Point7Inch());
  if (!platform::ui::NibRegistry::shared().hasNib(KVDayDetailCollectionCell::kIdentifier)) {
    (void)activity::registerActivityInterfaceFiles();
    (void)screens::dayweek::registerDayWeekScreens();
  }
  {
    auto window = phoneWindow();
    auto page = std::dynamic_pointer_cast<KVDayDetailCollectionCell>(
        platform::ui::NibRegistry::shared().loadNibNamed(KVDayDetailCollectionCell::kIdentifier).valueOr(nullptr));
    page->setFrame({{0, KVDayDetailCollectionCell::kPagerTop}, {375, 667 - KVDayDetailCollectionCell::kPagerTop}});
    window->addSubview(page);
    const base::Date yesterday =
        base::Calendar::dateByAddingDays(base::Calendar::startOfDay(platform::Clock::current().now()), -1);
    auto day = screens::dayweek::samples::day(yesterday, true);
    timed(state, *window, [&] {
      page->dayModel = day;
      page->loadCollectionViewCell();
    });
  }
  platform::ui::DeviceProfile::install(previous);
}

void MonthPageOf42Rings(benchmark::State& state) {
  const auto previous = platform::ui::DeviceProfile::install(platform::ui::DeviceProfile::phone4Point7Inch());
  {
    auto window = phoneWindow();
    auto days = std::make_shared<RingDays>();
    auto manager = platform::ui::CalendarManager::create();
    manager->delegate = days;
    manager->dayViewMaker = [] {
      return std::static_pointer_cast<platform::ui::CalendarDayView>(KVCalendarDayView::create());
    };
    manager->settings.pageViewHideWhenPossible = true;
    auto view = platform::ui::CalendarContentView::create({{0, 80}, {375, 45 * 6 + 25}});
    window->addSubview(view);
    manager->setContentView(view);
    manager->setDate(*base::Calendar::dateFromComponents({2026, 3, 18, 12, 0, 0, 0, 0}));
    timed(state, *window, [&] { manager->reload(); });
  }
  platform::ui::DeviceProfile::install(previous);
}

}  // namespace

// A fixed count, so that the bound is checked on a full sample with the first
// frame in it: the framework's first round of one iteration would otherwise
// decide alone, and in a fresh process that is the cold frame (which made the
// month pass only after the day page had warmed the process).
BENCHMARK(DayPageWithThreeCards)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(MonthPageOf42Rings)->Unit(benchmark::kMillisecond)->Iterations(60);

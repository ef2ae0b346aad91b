// The day share card's shared picture (the card laid out at 667 points with
// its QR strip, rendered at 2x and encoded as PNG) against one on-screen frame
// of the same card, both timed in the same iteration. The targets: the picture
// is made within one 60 Hz frame (the person waits on it), and costs at most
// 3 times the on-screen frame (the counter "ratio").

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "ReferenceCard.h"
#include "activity/KVDayModel.h"
#include "base/Format.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Window.h"
#include "screens/dayweek/DayWeekScreens.h"
#include "screens/dayweek/KVDayShareViewController.h"

namespace {

constexpr double kTargetRatio = 3;
constexpr double kFrameSeconds = 1.0 / 60;

// A day with hourly steps and a night of 30 stages; no date, so no rank is asked for.
std::shared_ptr<const KVDayModel> benchDay() {
  auto day = std::make_shared<KVDayModel>();
  day->type = KVDetailModelTypeData;
  for (int h = 0; h < 24; ++h) {
    day->stepsArray.push_back({{"startTime", h * 60},
                               {"stopTime", h * 60 + 59},
                               {"stepsNum", (h * 977) % 4000},
                               {"calories", 60 + (h * 31) % 120}});
  }
  for (int k = 0; k < 30; ++k) {
    day->sleepArray.push_back({{"startTime", -120 + k * 18}, {"stopTime", -120 + k * 18 + 16}, {"isDeepSleep", k % 2}});
  }
  day->dayStepsNum = 20550;
  day->targetStepsNum = 8000;
  day->sleepAllTime = 476;
  day->sleepStartTime = -120;
  day->sleepStopTime = 420;
  return day;
}

void DayShareCardPicture(benchmark::State& state) {
  const auto previous = platform::ui::DeviceProfile::install(platform::ui::DeviceProfile::phone4Point7Inch());
  if (!platform::ui::NibRegistry::shared().hasNib(KVDayShareViewController::kNibName)) {
    (void)screens::dayweek::registerDayWeekScreens();
  }
  {
    auto window = platform::ui::Window::create();
    window->setFrame({{0, 0}, {375, 667}});
    auto card = std::make_shared<KVDayShareViewController>();
    card->setDayModel(benchDay());
    window->setRootViewController(card);
    window->makeKeyAndVisible();
    // Once before timing: the first frame and picture fill the font, text and
    // image caches, and a lone cold first iteration would be the whole judged run.
    bench::renderOneFrame(*window);
    benchmark::DoNotOptimize(card->zrShareImageWithImageData());
    double frame = 0, picture = 0;
    for (auto _ : state) {
      frame += bench::secondsOf([&] { bench::renderOneFrame(*window); });
      picture += bench::secondsOf([&] { benchmark::DoNotOptimize(card->zrShareImageWithImageData()); });
    }
    const double n = static_cast<double>(state.iterations());
    const double ratio = frame > 0 ? picture / frame : 0;
    state.counters["frame_ms"] = frame / n * 1e3;
    state.counters["picture_ms"] = picture / n * 1e3;
    state.counters["ratio"] = ratio;
    // An error hides the counters, so it gives the figures itself.
    const std::string figures =
        base::stringWithFormat(" (picture %.2f ms, frame %.2f ms)", picture / n * 1e3, frame / n * 1e3);
    if (ratio > kTargetRatio) {
      state.SkipWithError(("the shared picture took more than three on-screen frames" + figures).c_str());
    }
    if (picture / n > kFrameSeconds) {
      state.SkipWithError(("the shared picture took more than one 60 Hz frame" + figures).c_str());
    }
  }
  platform::ui::DeviceProfile::install(previous);
}

}  // namespace

// A fixed count, so that the bounds are checked on a full sample.
BENCHMARK(DayShareCardPicture)->Unit(benchmark::kMillisecond)->Iterations(30);

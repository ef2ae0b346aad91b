#include "DemoSteps.h"

#include <cmath>
#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "banddata/motion/CoreMotionController.h"
#include "banddata/motion/KVCoreMotionInfo.h"
#include "banddata/query/KVBandDataManager.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "platform/Clock.h"
#include "platform/Sync.h"
#include "platform/motion/SimulatedMotion.h"

namespace demo {
namespace {

constexpr double kFetchLimitSeconds = 60;
// How far back the phone's steps are read.
constexpr double kLookBackSeconds = 3 * 3600;

}  // namespace

bool fillTodayFromPhone(Stage& stage) {
  auto motion =
      std::dynamic_pointer_cast<platform::motion::SimulatedMotionServices>(platform::motion::MotionServices::device());
  if (!motion) {
    stage.story.say("Phone steps: the simulated step counter is not in place");
    return false;
  }
  // The phone counts whole minutes: the walks end before the current one. In
  // the first hours after midnight they are yesterday's, and the story reads
  // back the day and week that hold them.
  const double now = platform::Clock::current().now().secondsSince1970;
  const base::Date end{std::floor(now / 60) * 60};
  const base::Date first = end.dateByAddingTimeInterval(-kLookBackSeconds);
  // A walk and a brisk walk in the three hours before now, as the phone counted them.
  motion->walk(first.dateByAddingTimeInterval(600), 1200, 1.6);
  motion->walk(first.dateByAddingTimeInterval(4200), 900, 2.2);
  const base::Date walksDay = base::Calendar::startOfDay(first.dateByAddingTimeInterval(4200));
  const bool today = walksDay == base::Calendar::startOfDay(end);

  auto controller = CoreMotionController::defaultController();
  if (!controller->whetherToUseCoreMotion()) {
    stage.story.say("Phone steps: not used (a band is bound or the phone counts no steps)");
    return false;
  }
  platform::Event fetched;
  std::mutex mutex;  // guards failed
  bool failed = false;
  base::Subscription watching = controller->syncSignal().subscribeNext([&](const int64_t& state) {
    std::lock_guard lock(mutex);
    if (state == CoreMotionController::kFetchFailed) failed = true;
    if (state == CoreMotionController::kFetchSucceeded) fetched.set();
  });
  // As at a launch without a band: the source is active from where it stopped.
  KVCoreMotionInfo::defaultCMInfo()->updateCMLastSyncTime(first);
  controller->setWorkingOn(true);
  controller->fetchCMDataFromLastSync();
  const bool ended = fetched.waitFor(kFetchLimitSeconds);
  watching.unsubscribe();
  controller->setWorkingOn(false);
  if (!ended) {
    stage.story.say("Phone steps: the fetch did not end");
    return false;
  }
  {
    std::lock_guard lock(mutex);
    if (failed) stage.story.say("Phone steps: a step query failed; the next fetch asks again");
  }

  auto days = KVBandDataManager::shared();
  int64_t steps = 0, metres = 0;
  double kilocalories = 0;
  days->dataOnDayWithCallbackIsSynchronous(
      walksDay,
      [&](const std::optional<base::json>& dict, int64_t type, base::Date) {
        if (type != KVBandDataManager::kModelData || !dict) return;
        steps = dict->value("dayStepsNum", int64_t{0});
        metres = dict->value("distanceNum", int64_t{0});
        kilocalories = dict->value("caloriesNum", 0.0);
      },
      true);
  const std::string day = base::stringWithFormat("Phone steps before binding: %@ %lld steps, %lld m, %.0f kcal",
                                                 today ? "today" : "yesterday", static_cast<long long>(steps),
                                                 static_cast<long long>(metres), kilocalories);
  std::string week;
  days->dataOnWeekWithCallbackIsSynchronous(
      walksDay,
      [&week](const std::optional<base::json>& dict, int64_t type, base::Date) {
        if (type != KVBandDataManager::kModelData || !dict) return;
        for (const base::json& steps : (*dict)["weekStepsArray"]) week += " " + steps.dump();
      },
      true);
  if (week.empty()) {
    stage.story.say(day + "; the week holds no data");
    return false;
  }
  stage.story.say(day + "; " + (today ? "this" : "that") + " week's steps, Monday to Sunday:" + week);
  return steps > 0;
}

}  // namespace demo

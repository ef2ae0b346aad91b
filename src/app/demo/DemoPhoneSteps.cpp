/*
 * Fills today's figures from the phone's simulated step counter before a band is bound, then reads
 * them back by day and week. Two walks are planted, the motion controller fetches from the start
 * of the window, and the step waits on an event that the controller's state signal sets. The
 * subscription has to stand before the fetch starts, and it has to end before the locals it refers
 * to go away.
 */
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

namespace app::demo {
namespace {

constexpr double kFetchLimitSeconds = 60;
// How far back the phone's steps are read: the morning so far, at most.
constexpr double kLookBackSeconds = 3 * 3600;

}  // namespace

bool fillTodayFromPhone(Stage& stage) {
  // The cast yields null when the device's motion services are not the simulated ones; walks can
  // be planted only in those.
  auto motion = std::dynamic_pointer_cast<platform::motion::SimulatedMotionServices>(
      platform::motion::MotionServices::device());
  if (!motion) {
    stage.story.say("Phone steps: the simulated step counter is not in place");
    return false;
  }
  // The later of midnight and three hours ago: at 10:00 the window opens at 07:00, at 02:00 it
  // opens at 00:00, so yesterday is never touched.
  const base::Date now = platform::Clock::current().now();
  const base::Date first = std::max(base::Calendar::startOfDay(now), now.dateByAddingTimeInterval(-kLookBackSeconds));
  // A walk and a brisk walk earlier this morning, as the phone counted them.
  motion->walk(first.dateByAddingTimeInterval(600), 1200, 1.6);
  motion->walk(first.dateByAddingTimeInterval(4200), 900, 2.2);

  auto controller = CoreMotionController::defaultController();
  if (!controller->whetherToUseCoreMotion()) {
    stage.story.say("Phone steps: not used (a band is bound or the phone counts no steps)");
    return false;
  }
  platform::Event fetched;
  std::mutex mutex;  // guards failed
  bool failed = false;
  // Just kFetchSucceeded releases the wait below. kFetchFailed is noted and the wait goes on, so a
  // failed query alone doesn't end the step.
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
  // Both calls come before the check for a timeout, so that the watcher and the controller are
  // stopped on either outcome.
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
  stage.story.say(base::stringWithFormat("Phone steps before binding: today %d steps, %d m, %d kcal",
                                         days->stepsToday(), days->distanceToday(), days->caloriesToday()));
  std::string week;
  // The final argument asks for a synchronous callback. The code relies on it: week is captured by
  // reference and read straight after the call.
  days->dataOnWeekWithCallbackIsSynchronous(
      now,
      [&week](const std::optional<base::json>& dict, int64_t type, base::Date) {
        if (type != KVBandDataManager::kModelData || !dict) return;
        for (const base::json& steps : (*dict)["weekStepsArray"]) week += " " + steps.dump();
      },
      true);
  if (week.empty()) {
    stage.story.say("Phone steps: the week holds no data");
    return false;
  }
  stage.story.say("  this week's steps, Monday to Sunday:" + week);
  // A week with data isn't enough; today itself must have steps.
  return days->stepsToday() > 0;
}

}  // namespace app::demo

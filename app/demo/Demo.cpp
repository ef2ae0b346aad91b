#include "demo/Demo.h"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DemoSteps.h"
#include "analysis/BandMonitor.h"
#include "analysis/DayBuffer.h"
#include "base/Format.h"
#include "blesim/SimulatedBand.h"
#include "blesim/SimulatedScale.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "scale/HTBodyfat.h"

namespace demo {

namespace {

std::string minuteOfDay(int minute) {
  return base::stringWithFormat("%02d:%02d", ((minute % 1440) + 1440) % 1440 / 60, ((minute % 60) + 60) % 60);
}

}  // namespace

bool analyseDay(Stage& stage) {
  PersonInfo person{0, 170, 60, 30, 10000};
  BandMonitor monitor;
  monitor.set_data(&person, 60, {}, simulatedDay(), {});
  monitor.run();
  SleepResult sleep;
  ActivityResult activity;
  monitor.get_results(sleep, activity);
  stage.story.say(base::stringWithFormat(
      "Analysis of a simulated day: %d steps, %d m, %.0f kcal (%.0f basal); slept %d min (deep %d, light %d, "
      "awake %d) %@-%@",
      activity.steps, activity.distance, activity.dailyCalories, activity.basalCalories, sleep.sleepMinutes,
      sleep.deepMinutes, sleep.lightMinutes, sleep.awakeMinutes, minuteOfDay(sleep.sleepStart),
      minuteOfDay(sleep.sleepStop)));
  return monitor.has_data();
}

bool measureBody(Stage& stage) {
  HTBodyfat bodyfat;
  // 60 kg, 1.70 m, male, 30 years, an office worker, 512 ohms as the scale packs it.
  auto figures = bodyfat.getBodyfatWithWeightHeightSexAgePeopleTyeImpedanceCoefficient(60, 1.70, 1, 30, 1, 0x005102);
  if (!figures) {
    stage.story.say("Scale: the reading was refused");
    return false;
  }
  stage.story.say(base::stringWithFormat(
      "Body composition of 60 kg at 1.70 m: BMI %.1f, body fat %.1f%%, water %.1f%%, muscle %.1f%%, bone %.1f kg",
      figures->bmiValue, figures->bodyfatPercentage, figures->waterPercentage, figures->musclePercentage,
      figures->boneValue));
  return true;
}

// Asleep until 07:00 in alternating light and deep hours, then an awake day
// with a morning walk, a lunchtime run and an evening walk.
std::vector<uint8_t> simulatedDay() {
  return DayBuffer::awake().night(0, 419).walk(480, 509, 105).run(720, 749, 165).walk(1080, 1109).bytes();
}

namespace {

bool runSteps(Narrator& story, const DemoOptions& options) {
  devworld::WorldOptions world;
  world.startUp.logFile = options.logFile;
  world.signedIn = false;  // the story signs in itself
  auto started = devworld::DataWorld::start(std::move(world));
  if (!started.ok()) {
    story.say("Start-up failed: " + started.error().message);
    return false;
  }
  const devworld::DataWorld& w = *started.value();
  story.say(base::stringWithFormat("Start-up: a fresh home folder (removed at the end), development cloud on %@",
                                   w.development().composition().cloudBaseUrl()));
  Stage stage{story, w.development(), w.central(), w.band(), w.scale()};
  // The band passes 10,000 steps today: an hour's walk before the phone's own steps.
  stage.walkMinutes = 60;
  stage.walkEndedMinutesAgo = 190;
  return showLaunch(stage) && showStatisticsIdentifier(stage) && devworld::signInDemoUser(stage) &&
         devworld::completeProfile(stage) && analyseDay(stage) && measureBody(stage) && exploreBluetooth(stage) &&
         fillTodayFromPhone(stage) && devworld::bindBand(stage) && devworld::synchroniseWeek(stage) &&
         showDayDetails(stage) && remindFromBand(stage) && showTimeline(stage) && setBandAlarms(stage) &&
         setCallReminder(stage) && devworld::bindScale(stage) && showHousehold(stage) &&
         devworld::weighOnScale(stage) && weighOnWeightScreen(stage) && showWeightCards(stage) &&
         registerForPush(stage) && pushOverLongConnection(stage) && findNewCampaign(stage) && signInToPartner(stage) &&
         devworld::recordRun(stage) && syncRunHistory(stage) && pullToSyncOnHome(stage) && exchangeEnergy(stage) &&
         upgradeBand(stage) && unbindBand(stage) && shareToPlatforms(stage) && uploadBeforeSignOut(stage) &&
         signOut(stage) && signInSecondUser(stage) && showUsageEvents(stage) && fetchWithBluetoothOff(stage) &&
         runOnRunningScreen(stage) && runWorkout(stage) && firstStartOnScreens(stage);
}

}  // namespace

void startDemo(DemoOptions options, std::function<void(bool ok)> finished) {
  // The steps wait for replies, so they get a queue of their own, kept for the process.
  static auto* steps = new std::shared_ptr<platform::DispatchQueue>(platform::DispatchQueue::create("demo.steps"));
  (*steps)->async([options = std::move(options), finished = std::move(finished)] {
    Narrator story(options.say);
    std::error_code ignored;
    std::filesystem::remove(options.logFile, ignored);
    story.say("tarlin demo: the companion application with a simulated band and scale; the full log goes to " +
              options.logFile);
    const double started = platform::Clock::current().monotonicSeconds();
    const auto machineStarted = std::chrono::steady_clock::now();
    bool ok = runSteps(story, options);
    const double took = platform::Clock::current().monotonicSeconds() - started;
    const double machineTook = std::chrono::duration<double>(std::chrono::steady_clock::now() - machineStarted).count();
    story.say(
        ok ? base::stringWithFormat("Demo finished: %.0f minutes of the phone's time in %.1f s", took / 60, machineTook)
           : "Demo failed; the log file tells the details");
    if (finished) finished(ok);
  });
}

int runDemo(DemoOptions options, bool verbose) {
  // Never released: the band and the cloud clients may still log after the
  // last step, until the process has ended.
  static platform::ConsoleCapture* quiet = nullptr;
  if (!verbose && quiet == nullptr) quiet = new platform::ConsoleCapture(platform::Console::capture());
  // The story on a virtual clock from the machine's time: every wait of the
  // phone's (the run's half hour, the workout, the band's time-outs) is
  // jumped over, and the work itself takes the seconds it takes.
  platform::Clock::install(std::make_shared<platform::VirtualClock>(platform::RealClock().now()));
  int status = 1;
  startDemo(std::move(options), [&status](bool ok) {
    status = ok ? 0 : 1;
    platform::stopMainLoop();
  });
  platform::runMainLoop();
  return status;
}

}  // namespace demo

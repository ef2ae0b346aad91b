/*
 * Plays the whole companion application once against a simulated central, band and scale, in a
 * temporary home folder. startDemo queues the run, runSteps builds the devices, starts the
 * application and hands one Stage from step to step, and the Narrator tells the story to the
 * listener and the log. The first step that fails ends the chain, and the folder is removed either
 * way. runDemo wraps this for a command line: it keeps the main loop running until the steps
 * report, then turns the outcome into an exit status.
 */
#include "app/Demo.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DemoSteps.h"
#include "analysis/BandMonitor.h"
#include "analysis/DayBuffer.h"
#include "app/Composition.h"
#include "base/Format.h"
#include "blesim/SimulatedBand.h"
#include "blesim/SimulatedScale.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/ble/SimulatedCentral.h"
#include "scale/HTBodyfat.h"

namespace app {
namespace demo {

namespace {

// On the real clock the simulated links answer within a few milliseconds.
constexpr double kLatencySeconds = 0.003;

// The remainder keeps the sign of its dividend in C++, so both figures are shifted into range
// first: -30 gives 1410 / 60 = 23 and 30, thus "23:30", and 1500 wraps to "01:00".
std::string minuteOfDay(int minute) {
  return base::stringWithFormat("%02d:%02d", ((minute % 1440) + 1440) % 1440 / 60, ((minute % 60) + 60) % 60);
}

}  // namespace

Narrator::Narrator(std::function<void(std::string_view)> listener) : listener_(std::move(listener)) {}

void Narrator::say(const std::string& line) {
  KVLogger::log("[Demo] " + line);
  if (listener_) listener_(line);
}

// Collects a mark when a new tenth is reached. A jump leaves out the tenths between: 12 and then
// 37 give " 10% 30%", and a second 37 adds nothing.
void Narrator::progress(double percent) {
  int tenth = static_cast<int>(percent / 10);
  if (tenth <= lastTenth_) return;
  lastTenth_ = tenth;
  progressLine_ += base::stringWithFormat(" %d%%", tenth * 10);
}

// Clears the marks and puts the last tenth back to -1, so that the next synchronisation can show
// its own 0%.
void Narrator::endProgress(bool ok) {
  say("  progress:" + progressLine_ + (ok ? " done" : " failed"));
  progressLine_.clear();
  lastTenth_ = -1;
}

bool analyseDay(Stage& stage) {
  // Declared before the monitor, which is given its address, so that it outlives the monitor.
  PersonInfo person{0, 170, 60, 30, 10000};
  BandMonitor monitor;
  monitor.set_data(&person, 60, {}, simulatedDay(), {});
  monitor.run();
  SleepResult sleep;
  ActivityResult activity;
  monitor.get_results(sleep, activity);
  stage.story.say(base::stringWithFormat("Analysis of a simulated day: %d steps, %d m, %.0f kcal (%.0f basal)",
                                         activity.steps, activity.distance, activity.dailyCalories,
                                         activity.basalCalories));
  stage.story.say(base::stringWithFormat("  slept %d min (deep %d, light %d, awake %d) from %@ to %@",
                                         sleep.sleepMinutes, sleep.deepMinutes, sleep.lightMinutes,
                                         sleep.awakeMinutes, minuteOfDay(sleep.sleepStart),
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
  // Minutes count from midnight and the end minute belongs to the stretch: 419 is 06:59, the walks
  // start at 480 (08:00) and 1080 (18:00), the run at 720 (12:00).
  return DayBuffer::awake().night(0, 419).walk(480, 509, 105).run(720, 749, 165).walk(1080, 1109).bytes();
}

namespace {

// mkdtemp creates the folder and writes its unique ending over the X's in place, so the pattern is
// the path afterwards. An empty result means that no folder was made.
std::string makeHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarlin-demo-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

bool runSteps(Narrator& story, const DemoOptions& options) {
  // Taken before start-up, so that the process's own root can be put back before the demo's home
  // is removed.
  const std::string processRoot = platform::Files::root();
  std::string home = makeHome();
  if (home.empty()) {
    story.say("Start-up failed: no temporary home folder");
    return false;
  }
  auto central = platform::ble::SimulatedCentral::create();
  central->setLatency(kLatencySeconds);
  auto band = blesim::SimulatedBand::create();
  band->setAdvertisingInterval(0.01);
  auto scale = blesim::SimulatedScale::create();
  central->addPeripheral(band);
  central->addPeripheral(scale);

  StartUpOptions startUp;
  startUp.homeFolder = home;
  startUp.logFile = options.logFile;
  startUp.central = central;
  startUp.developmentCloud = true;
  bool ok = false;
  {
    // The scope ends here for the start-up result and the stage, before the file root changes and
    // the folder goes.
    auto composition = Composition::startUp(startUp);
    if (!composition.ok()) {
      story.say("Start-up failed: " + composition.error().message);
    } else {
      story.say(base::stringWithFormat("Start-up: a fresh home folder (removed at the end), development cloud on %@",
                                       composition.value()->cloudBaseUrl()));
      Stage stage{story, *composition.value(), central, band, scale};
      // The chain stops at the first false, so a step can count on those before it. The order
      // matters: the phone's steps are read while no band is bound, synchronising needs the bound
      // band, and unbinding comes last.
      ok = showStatisticsIdentifier(stage) && signInDemoUser(stage) && analyseDay(stage) && measureBody(stage) &&
           exploreBluetooth(stage) && fillTodayFromPhone(stage) && bindBand(stage) && synchroniseBand(stage) &&
           bindScale(stage) && showHousehold(stage) && weighOnScale(stage) && registerForPush(stage) &&
           pushOverLongConnection(stage) &&
           recordRun(stage) && syncRunHistory(stage) && upgradeBand(stage) && unbindBand(stage);
    }
  }
  // Late work (a store saving on its queue) would make the home's folders
  // again after the removal: from here on it goes to the process's own root.
  platform::Files::setRoot(processRoot);
  // A folder that can't be removed doesn't change the demo's result.
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return ok;
}

}  // namespace
}  // namespace demo

// Returns at once. The finished callback runs on the demo's queue, not on the caller's thread, and
// may be empty.
void startDemo(DemoOptions options, std::function<void(bool ok)> finished) {
  // The steps wait for replies, so they get a queue of their own, kept for the process.
  static auto* steps = new std::shared_ptr<platform::DispatchQueue>(platform::DispatchQueue::create("demo.steps"));
  (*steps)->async([options = std::move(options), finished = std::move(finished)] {
    demo::Narrator story(options.say);
    std::error_code ignored;
    // Removes the log of an earlier run; a missing file is no failure.
    std::filesystem::remove(options.logFile, ignored);
    story.say("tarlin demo: the companion application with a simulated band and scale");
    story.say("The full log goes to " + options.logFile);
    // Monotonic time, so that setting the wall clock during the run can't distort the duration.
    const double started = platform::Clock::current().monotonicSeconds();
    bool ok = demo::runSteps(story, options);
    const double took = platform::Clock::current().monotonicSeconds() - started;
    story.say(ok ? base::stringWithFormat("Demo finished in %.1f s", took)
                 : "Demo failed; the log file tells the details");
    if (finished) finished(ok);
  });
}

// Blocks in the main loop, which the steps need for their replies, and returns 0 on success or 1
// on failure.
int runDemo(DemoOptions options, bool verbose) {
  // Never released: the band and the cloud clients may still log after the
  // last step, until the process has ended.
  static platform::ConsoleCapture* quiet = nullptr;
  // A second quiet run finds the capture in place and doesn't take another.
  if (!verbose && quiet == nullptr) quiet = new platform::ConsoleCapture(platform::Console::capture());
  int status = 1;
  // The status is captured by reference, which holds because this function stays in the main loop
  // until the callback has set it and stopped the loop.
  startDemo(std::move(options), [&status](bool ok) {
    status = ok ? 0 : 1;
    platform::stopMainLoop();
  });
  platform::runMainLoop();
  return status;
}

}  // namespace app

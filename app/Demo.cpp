/*
 * Provides the steps that set the demo up, run the calculations that need no device, and tear it
 * all down. setUpHome creates the home folder first, because the logger writes inside it;
 * startCloud then brings up the development cloud and points the clients at its address. The
 * folder path and the cloud live in two globals, which tearDown uses to undo whatever was reached.
 * simulatedDay feeds both the analysis here and the band's backlog.
 */
#include "Demo.h"

#include "CloudDemo.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/BandMonitor.h"
#include "banddata/KVDayGoalSource.h"
#include "banddata/health/KVAppleHealth.h"
#include "platform/net/WebImageHttpLoader.h"
#include "devcloud/BandDataService.h"
#include "devcloud/DevCloud.h"
#include "devcloud/UserSettingsService.h"
#include "foundation/KVLogger.h"
#include "foundation/KVTaskSystem.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "scale/HTBodyfat.h"

namespace demo {
namespace {

// Stays empty until the folder really exists; tearDown takes that as nothing to delete.
std::string gRoot;
std::unique_ptr<devcloud::DevCloud> gCloud;

}  // namespace

// One day of 3-byte minutes: asleep until 07:00 (light and deep phases), an
// awake day with a morning walk, a lunchtime run and an evening walk.
std::vector<uint8_t> simulatedDay() {
  constexpr uint8_t kRestIntensity = 30, kWalk = 0x11, kRun = 0x52;
  std::vector<uint8_t> day(1440 * 3);
  // Both ends are inclusive, and later calls overwrite earlier ones, so the resting background has
  // to be laid down first. Minute m occupies bytes m * 3 to m * 3 + 2, which puts minute 1439 in
  // the last of the 4320 bytes.
  auto fill = [&](int first, int last, uint8_t category, uint8_t intensity, uint8_t steps) {
    for (int m = first; m <= last; ++m) {
      day[m * 3] = category;
      day[m * 3 + 1] = intensity;
      day[m * 3 + 2] = steps;
    }
  };
  fill(0, 1439, 0, kRestIntensity, 0);
  for (int start = 0; start < 420; start += 120) {
    fill(start, start + 59, 0, 0, 0);
    // Stirs every third minute of the hour: in the first pass minutes 1, 4, ... 58, twenty in all,
    // over an otherwise still background.
    for (int m = start + 1; m < start + 60; m += 3) fill(m, m, 0, 8, 0);
    fill(start + 60, start + 119, 0, 0, 0);
  }
  // The three outings of 30 minutes add up to 3150 + 4950 + 3000 = 11100 steps. A minute's steps
  // are a single byte, so they cannot exceed 255.
  fill(480, 509, kWalk, 60, 105);    // 08:00 walk to work
  fill(720, 749, kRun, 120, 165);    // 12:00 run
  fill(1080, 1109, kWalk, 60, 100);  // 18:00 walk home
  return day;
}

bool setUpHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarlin-demo-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern must be writable and afterwards holds
  // the real path.
  if (!mkdtemp(pattern.data())) {
    std::fprintf(stderr, "[platform] cannot create a temporary home folder\n");
    return false;
  }
  gRoot = pattern;
  // Must come before the first use of documentsDirectory, which the log path below is built from.
  platform::Files::setRoot(gRoot);
  std::printf("[platform] home folder %s\n", gRoot.c_str());
  std::printf("[platform] documents %s\n", platform::Files::documentsDirectory().c_str());

  KVLogger::startServiceWithFileSwitchs(platform::Files::documentsDirectory() + "/log.txt", 7);
  KVLogger::log("[Demo] logger started");
  KVTaskSystem::run();
  auto task = KVTask::initWithNameWork("demo.task", [] { KVLogger::log("[Demo] task ran on the task worker"); });
  auto queued = KVTaskSystem::shared().addTask(task);
  // Blocks until the worker has run the task, so the line printed next is true.
  queued->wait();
  std::printf("[foundation] logger on log.txt, task system ran task \"%s\"\n", queued->name().c_str());
  return true;
}

bool startCloud() {
  gCloud = std::make_unique<devcloud::DevCloud>();
  // The address is read only after a successful start, and the clients are pointed at it once both
  // services are installed.
  if (auto started = gCloud->start(); !started) {
    std::fprintf(stderr, "[devcloud] %s\n", started.error().toString().c_str());
    return false;
  }
  std::printf("[devcloud] development cloud on %s\n", gCloud->baseUrl().c_str());
  devcloud::UserSettingsService::install(*gCloud);
  devcloud::BandDataService::install(*gCloud);
  pointClientsAt(gCloud->baseUrl());
  // What the application wires at start-up: the goal history behind the
  // analysis, and the health store's permission asked once.
  KVUserGoalHistorySource::registerAtStartUp();
  platform::net::WebImageHttpLoader::registerAtStartUp();
  KVAppleHealth::shared()->requestSharing();
  return true;
}

// Valid only between a successful startCloud and tearDown; outside that span the pointer is empty
// and must not be dereferenced.
devcloud::DevCloud& developmentCloud() { return *gCloud; }

bool analyseDay() {
  PersonInfo person{0, 170, 60, 30, 10000};
  std::vector<uint8_t> today = simulatedDay();
  BandMonitor monitor;
  // The person is passed by address and is declared before the monitor, so it outlives it. Results
  // are fetched only after run().
  monitor.set_data(&person, 60, {}, today, {});
  monitor.run();
  SleepResult sleep;
  ActivityResult activity;
  monitor.get_results(sleep, activity);
  std::printf("[analysis] steps %d, distance %d m, calories %.0f kcal (%.0f basal), %zu segments\n",
              activity.steps, activity.distance, activity.dailyCalories, activity.basalCalories,
              activity.segments.size());
  std::printf("[analysis] sleep %d min (deep %d, light %d, awake %d) from minute %d to %d\n", sleep.sleepMinutes,
              sleep.deepMinutes, sleep.lightMinutes, sleep.awakeMinutes, sleep.sleepStart, sleep.sleepStop);
  return monitor.has_data();
}

bool measureBody() {
  HTBodyfat bodyfat;
  // 60 kg, 1.70 m, male, 30 years, an office worker, 512 ohms as the scale packs it.
  auto figures = bodyfat.getBodyfatWithWeightHeightSexAgePeopleTyeImpedanceCoefficient(60, 1.70, 1, 30, 1, 0x005102);
  if (!figures) {
    std::fprintf(stderr, "[scale] the reading was refused\n");
    return false;
  }
  std::printf("[scale] BMI %.1f, body fat %.1f%%, water %.1f%%, muscle %.1f%%, bone %.1f kg, visceral %lld, "
              "BMR %lld kcal\n",
              figures->bmiValue, figures->bodyfatPercentage, figures->waterPercentage, figures->musclePercentage,
              figures->boneValue, static_cast<long long>(figures->visceralValue),
              static_cast<long long>(figures->bmrValue));
  return true;
}

void tearDown() {
  if (gCloud) gCloud->stop();
  gCloud.reset();
  // The logger is stopped before the folder that contains its log file is removed.
  KVLogger::stopService();
  std::error_code ignored;
  // With the error_code overload a failed removal is ignored instead of throwing during clean-up.
  if (!gRoot.empty()) std::filesystem::remove_all(gRoot, ignored);
}

}  // namespace demo

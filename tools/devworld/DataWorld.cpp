#include "devworld/DataWorld.h"

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <utility>

#include "blesim/SimulatedBand.h"
#include "blesim/SimulatedScale.h"
#include "devcloud/Accounts.h"
#include "devcloud/DevCloud.h"
#include "devworld/Development.h"
#include "devworld/Steps.h"
#include "foundation/KVRealTimeLogger.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/ble/SimulatedCentral.h"

namespace devworld {

namespace {

constexpr const char* kErrorDomain = "devworld.world";
// The older firmware the carried image upgrades (6.16.8.9).
constexpr uint32_t kOlderFirmware = 0x06100809;
// Long enough for every step on a loaded machine; on the virtual clock the
// steps take a few virtual minutes.
constexpr double kStepsLimitSeconds = 3600;

std::string makeTemporaryHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarlin-world-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

}  // namespace

base::Result<std::unique_ptr<DataWorld>> DataWorld::start(WorldOptions options) {
  std::unique_ptr<DataWorld> world(new DataWorld());
  world->processRoot_ = platform::Files::root();
  world->say_ = options.say;
  if (options.startUp.homeFolder.empty()) {
    world->home_ = makeTemporaryHome();
    if (world->home_.empty()) return base::Error{kErrorDomain, 1, "no temporary home folder for the world"};
    world->ownsHome_ = true;
    options.startUp.homeFolder = world->home_;
  } else {
    world->home_ = options.startUp.homeFolder;
  }
  std::string failure;
  const bool ok = runSteps(
      [&](std::string& failed) {
        return world->startUp(options, failed) &&
               (!options.signedIn || world->fill(options.bandBound, options.runRecordedOnce, failed));
      },
      failure);
  if (!ok) return base::Error{kErrorDomain, 2, failure};
  return world;
}

base::Status DataWorld::signInAndFill(bool bandBound) {
  std::string failure;
  if (!runSteps([&](std::string& failed) { return fill(bandBound, false, failed); }, failure)) {
    return base::Error{kErrorDomain, 2, failure};
  }
  return {};
}

bool DataWorld::runSteps(const std::function<bool(std::string& failure)>& steps, std::string& failure) {
  if (!platform::isMainThread()) return steps(failure);
  // The steps wait for replies that the main queue delivers: they run on a
  // queue of their own while this thread pumps.
  static auto* queue = new std::shared_ptr<platform::DispatchQueue>(platform::DispatchQueue::create("devworld.steps"));
  std::atomic<int> outcome{-1};
  std::string failed;
  (*queue)->async([&] { outcome = steps(failed) ? 1 : 0; });
  double waited = 0;
  // The steps hold references to this frame: they are waited out whatever
  // their time, and only then judged.
  for (; outcome < 0; waited += 1) platform::runFor(1);
  failure = waited > kStepsLimitSeconds ? "the world's steps took " + std::to_string(int(waited)) + " s" : failed;
  return outcome == 1 && waited <= kStepsLimitSeconds;
}

bool DataWorld::startUp(const WorldOptions& options, std::string& failure) {
  central_ = platform::ble::SimulatedCentral::create();
  central_->setLatency(options.latencySeconds);
  band_ = blesim::SimulatedBand::create();
  band_->setAdvertisingInterval(0.01);
  if (options.olderFirmware) band_->setFirmwareVersion(kOlderFirmware);
  scale_ = blesim::SimulatedScale::create();
  central_->addPeripheral(band_);
  central_->addPeripheral(scale_);

  app::StartUpOptions startUp = options.startUp;
  startUp.central = central_;
  auto started = Development::startUp(std::move(startUp));
  if (!started.ok()) {
    failure = "start-up failed: " + started.error().message;
    return false;
  }
  development_ = std::move(started.value());
  return true;
}

bool DataWorld::fill(bool bandBound, bool runRecordedOnce, std::string& failure) {
  std::string last;
  Narrator story([&](std::string_view line) {
    last = std::string(line);
    if (say_) say_(line);
  });
  // The laboratory's live log shows what the world did (the application
  // itself starts no live feed).
  KVRealTimeLogger::logger().startSaveLog();
  Stage stage{story, *development_, central_, band_, scale_};
  // The demo user has used the band for the week it holds: the day and
  // week pages reach back to the account's registration.
  development_->cloud().accounts().setRegistrationAge(int64_t{kWeekDays} * 24 * 3600);
  bool ok = signInDemoUser(stage) && completeProfile(stage);
  if (ok && bandBound) {
    ok = bindBand(stage) && synchroniseWeek(stage) && bindScale(stage) && weighOnScale(stage) &&
         (runRecordedOnce ? recordRunOnce(stage) : recordRun(stage)) && uploadRecordedRun(stage);
    firstDay_ = base::Date{stage.firstDay};
    tookKeptRun_ = stage.keptRunTaken;
  }
  if (!ok) failure = "a step failed: " + last;
  return ok;
}

DataWorld::~DataWorld() {
  development_.reset();
  // Late work (a store saving on its queue) would make the home's folders
  // again after the removal: from here on it goes to the process's own root.
  platform::Files::setRoot(processRoot_);
  if (ownsHome_) {
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }
}

}  // namespace devworld

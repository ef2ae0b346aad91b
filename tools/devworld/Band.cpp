#include "devworld/Steps.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/DayBuffer.h"
#include "band/control/BandBindLogic.h"
#include "band/sync/BandLogic.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "blesim/SimulatedBand.h"
#include "devcloud/DevCloud.h"
#include "devworld/Development.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Sync.h"
#include "platform/health/HealthStore.h"

namespace devworld {
namespace {

constexpr double kLimitSeconds = 120;
constexpr uint8_t kWalkStepsPerMinute = 200;
constexpr uint8_t kWalkIntensity = 60;

// What the bind screen would show, and the outcome.
class BindListener : public BandBindDelegate {
 public:
  BindListener() = default;

  void BandBindLogicNeedKnock(BandBindLogic&, const std::shared_ptr<BLEPeripheralModal>&) override { knocked = true; }
  // Told with the outcome.
  void BandBindLogicWaitingServerForBind(BandBindLogic&) override {}
  void BandBindLogicBindedSuccessWith(BandBindLogic&, const std::shared_ptr<BLEPeripheralModal>&) override {
    ok = true;
    done.set();
  }
  void BandBindLogicBindFailWithError(BandBindLogic&, BandBindErrorType code) override {
    error = static_cast<int64_t>(code);
    done.set();
  }

  platform::Event done;
  std::atomic<bool> knocked{false};
  std::atomic<bool> ok{false};
  std::atomic<int64_t> error{0};
};

// `minutes` of brisk walking up to the current minute, as 3-byte band minutes.
base::Bytes briskWalk(int minutes) {
  base::Bytes walk;
  for (int m = 0; m < minutes; ++m)
    walk.insert(walk.end(), {DayBuffer::kWalkCategory, kWalkIntensity, kWalkStepsPerMinute});
  return walk;
}

// The week as a band last synchronised a week ago holds it, the last day cut
// at the current minute; answers the first day and says what it stored in `told`.
base::Date storeBacklog(std::string& told, blesim::SimulatedBand& band, int walkMinutes, int walkEndedMinutesAgo) {
  base::Date now = platform::Clock::current().now();
  base::Date today = base::Calendar::startOfDay(now);
  base::Date first = base::Calendar::dateByAddingDays(today, 1 - kWeekDays);
  base::Bytes minutes;
  for (const std::vector<uint8_t>& day : weekDays()) minutes.insert(minutes.end(), day.begin(), day.end());
  auto upToNow = static_cast<size_t>((now.timeIntervalSince1970() - first.timeIntervalSince1970()) / 60) * 3;
  if (upToNow < minutes.size()) minutes.resize(upToNow);
  const size_t walkEnd = minutes.size() - std::min(minutes.size(), static_cast<size_t>(walkEndedMinutesAgo) * 3);
  const size_t walkFrom = walkEnd - std::min(walkEnd, static_cast<size_t>(walkMinutes) * 3);
  const base::Bytes walk = briskWalk(static_cast<int>((walkEnd - walkFrom) / 3));
  std::copy(walk.begin(), walk.end(), minutes.begin() + static_cast<std::ptrdiff_t>(walkFrom));
  band.storeMinutes(first, minutes);
  auto info = KVBandInfo::defaultBandInfo();
  info->updateLastSyncDate(first);
  info->saveToFile();
  told = base::stringWithFormat(
      "Synchronisation of the %d minutes the band held since %@:", static_cast<int>(minutes.size() / 3),
      base::Calendar::format(first, "yyyy-MM-dd HH:mm"));
  return first;
}

// Two lines for the week (each day in full goes to the log): the steps and
// the nights, oldest first; `last` ends the second.
void tellDays(Narrator& story, const std::string& last) {
  auto days = KVBandDataModel::allModels();
  if (!days) return;
  std::string steps, nights;
  bool uploaded = true;
  for (const KVBandDataModel& day : *days) {
    if (!day.summaryOfBand) continue;
    const KVBandSummary& s = *day.summaryOfBand;
    KVLogger::log(base::stringWithFormat(
        "[Demo]   %@: %lld steps, %lld m, %.0f kcal, slept %lld min (deep %lld, light %lld)%@", day.dateText(),
        static_cast<long long>(s.stepTotalCount), static_cast<long long>(s.stepDistance), s.totalCalories,
        static_cast<long long>(s.sleepDeepCount + s.sleepLightCount), static_cast<long long>(s.sleepDeepCount),
        static_cast<long long>(s.sleepLightCount), std::string(day.state == 2 ? ", uploaded" : "")));
    if (steps.empty()) steps = "  steps a day from " + day.dateText() + ":";
    steps += base::stringWithFormat(" %lld", static_cast<long long>(s.stepTotalCount));
    nights += base::stringWithFormat(" %lld/%lld", static_cast<long long>(s.sleepDeepCount),
                                     static_cast<long long>(s.sleepLightCount));
    uploaded = uploaded && day.state == 2;
  }
  if (steps.empty()) return;
  story.say(steps + (uploaded ? "; every day analysed and uploaded" : "; not every day uploaded"));
  story.say("  nights, deep/light minutes:" + nights + last);
}

}  // namespace

std::vector<std::vector<uint8_t>> weekDays() {
  // Nights from midnight of 5 to 9 hours in light and deep phases; walks
  // (about 105 steps a minute) and runs (about 165) at different hours.
  return {
      DayBuffer::awake().night(0, 479).walk(540, 569, 105).walk(1080, 1109).bytes(),
      DayBuffer::awake().night(0, 359).walk(480, 509, 105).run(720, 749, 165).walk(1080, 1109).bytes(),
      DayBuffer::awake().night(0, 539).walk(600, 659, 110).bytes(),
      DayBuffer::awake().night(0, 419).walk(480, 509, 105).walk(780, 799).walk(1080, 1139, 105).bytes(),
      DayBuffer::awake().night(0, 299).run(420, 479, 170).walk(1080, 1109).bytes(),
      DayBuffer::awake().night(0, 479).walk(480, 509, 105).run(720, 749, 165).walk(1080, 1109).bytes(),
      DayBuffer::awake().night(0, 419).walk(480, 509, 105).run(720, 749, 165).walk(1080, 1109).bytes(),
  };
}

int storeWalkEndingNow(blesim::SimulatedBand& band, int minutes) {
  const base::Date now = platform::Clock::current().now();
  const base::Date start{std::floor(now.timeIntervalSince1970() / 60) * 60 - 60.0 * minutes};
  band.storeMinutes(start, briskWalk(minutes));
  // The band's data since its last synchronisation starts with the walk.
  auto info = KVBandInfo::defaultBandInfo();
  if (info->getLastSyncDate().timeIntervalSinceDate(start) > 0) {
    info->updateLastSyncDate(start);
    info->saveToFile();
  }
  return minutes * kWalkStepsPerMinute;
}

bool bindBand(Stage& stage) {
  auto listener = std::make_shared<BindListener>();
  auto logic = BandBindLogic::initWithDelegate(listener);
  logic->startBindNearestBand();
  if (!listener->done.waitFor(kLimitSeconds) || !listener->ok) {
    stage.story.say(
        base::stringWithFormat("Binding failed with error %lld", static_cast<long long>(listener->error.load())));
    return false;
  }
  // The band's address and device id stay out of the story, which the log repeats.
  stage.story.say(
      base::stringWithFormat("Binding: the band %@; the cloud registered the binding (firmware %@)",
                             std::string(listener->knocked ? "asked for a tap and was tapped" : "bound without a tap"),
                             logic->deviceInfo() ? logic->deviceInfo()->prettyFirmwareVersion() : std::string("?")));
  return true;
}

bool synchroniseWeek(Stage& stage) {
  Narrator& story = stage.story;
  devcloud::DevCloud* cloud = &stage.development.cloud();
  std::string told;
  stage.firstDay =
      storeBacklog(told, *stage.band, stage.walkMinutes, stage.walkEndedMinutesAgo).timeIntervalSince1970();
  story.beginProgress(told);

  auto controller = BandLogic::shareInstance();
  std::atomic<int64_t> outcome{-1};
  platform::Event finished;
  // The progress arrives on the band's queue, one report after another.
  auto progress = controller->syncSignal().subscribeNext([&](const double& percent) { story.progress(percent); });
  auto states = controller->bandStateSignal().subscribeNext([&](const int64_t& state) {
    if (state == kBandStateSyncSucceeded || state == kBandStateSyncFailed) {
      outcome = state;
      finished.set();
    }
  });
  controller->startSyncData();
  if (!finished.waitFor(kLimitSeconds) || outcome != kBandStateSyncSucceeded) {
    story.endProgress(false);
    return false;
  }
  story.endProgress(true);
  // The first run downloads what the cloud holds before it uploads.
  if (!cloud->waitForRequest("/v1/data/band.json", 3)) {
    story.say("  the days were not uploaded");
    return false;
  }
  // The upload's reply marks the days it sent. The first look is a tenth of
  // a second on even when the reply is in by now, so that whether it was
  // (which the threads decide) does not move the rest of the world in time.
  for (int i = 0; i < 100; ++i) {
    platform::Clock::current().sleepFor(0.1);
    auto pending = KVBandDataModel::srvUnsynchronizedModels();
    if (pending && pending->empty()) break;
  }
  using platform::health::InMemoryHealthStore;
  std::string health;
  if (auto store = std::dynamic_pointer_cast<InMemoryHealthStore>(platform::health::HealthStore::device())) {
    health = base::stringWithFormat("; health store: %d samples", static_cast<int>(store->savedSamples().size()));
  }
  tellDays(story, health);
  return true;
}

}  // namespace devworld

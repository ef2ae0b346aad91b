#include "devworld/Steps.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "platform/location/SimulatedLocation.h"
#include "platform/motion/SimulatedMotion.h"
#include "foundation/KVLogger.h"
#include "sport/KVSportDetailDecoder.h"
#include "sport/KVSportPersistenceStack.h"
#include "sport/KVSportRecordManager.h"
#include "sport/KVSportTrackStore.h"
#include "sport/KVSportRunSettings.h"
#include "sport/KVSportTrackManager.h"
#include "sport/algorithm/sensor_algo_log.h"

namespace devworld {
namespace {

constexpr double kStopLimitSeconds = 30;
// A person's run of about 5 km in 28 minutes at 3 m/s, a fix a second, on
// the virtual clock: a loop north, east, south and west from the start, with
// a minute's pause after the first 10 minutes and an underpass on the way
// east (lost-signal fixes after 5 s and 10 s).
constexpr double kMetresPerSecond = 3;
constexpr double kFirstStretchSeconds = 600;
constexpr double kPauseSeconds = 60;
constexpr double kToUnderpassSeconds = 420;
constexpr double kUnderpassSeconds = 12;
constexpr double kSouthSeconds = 360;
constexpr double kWestSeconds = 288;
constexpr double kAfterPauseSeconds = kToUnderpassSeconds + kUnderpassSeconds + kSouthSeconds + kWestSeconds;
constexpr double kOffTheTick = 0.5;

// What the demo tells of the recorder: the prompts and the end of the run.
class RunListener : public KVSportTrackManagerDelegate {
 public:
  void kvSportTrackManagerDidChangeState(KVSportTrackManager&, int64_t state) override {
    static const char* const kPrompts[] = {"start", "pause", "resume"};
    std::lock_guard lock(mutex);
    if (state >= 0 && state <= 2) prompts.push_back(kPrompts[state]);
    if (state == KVSportTrackStateStopped) stopped.set();
  }
  void kvSportTrackManagerDidReachkilometerTimeCostStepSpeedAvgHeartRateLastKilometerTimeConst(
      KVSportTrackManager&, int64_t km, int64_t timeCost, int64_t, int64_t, int64_t) override {
    std::lock_guard lock(mutex);
    prompts.push_back(base::stringWithFormat("km %lld in %lld:%02lld", km, timeCost / 60, timeCost % 60));
  }
  void kvSportTrackManagerDidFailWithError(KVSportTrackManager&, const base::Error& error) override {
    std::lock_guard lock(mutex);
    failure = error.message;
  }

  std::mutex mutex;  // guards prompts and failure
  std::vector<std::string> prompts;
  std::string failure;
  platform::Event stopped;
};

std::string paceText(double secondsPerMetre) {
  const auto perKilometre = static_cast<int64_t>(secondsPerMetre * 1000);
  return base::stringWithFormat("%lld:%02lld /km", perKilometre / 60, perKilometre % 60);
}

}  // namespace

bool recordRun(Stage& stage) {
  auto location = std::dynamic_pointer_cast<platform::location::SimulatedLocationServices>(
      platform::location::LocationServices::device());
  auto motion = std::dynamic_pointer_cast<platform::motion::SimulatedMotionServices>(
      platform::motion::MotionServices::device());
  if (!location || !motion) {
    stage.story.say("Run: the simulated location and motion services are not in place");
    return false;
  }
  location->setAuthorizationStatus(platform::location::AuthorizationStatus::AuthorizedAlways);
  platform::location::Route route;
  route.start = {31.2304, 121.4737};
  route.altitude = 8;
  using Leg = platform::location::RouteLeg;
  route.legs = {{Leg::Kind::Move, kFirstStretchSeconds, kMetresPerSecond, 0},
                {Leg::Kind::StandStill, kPauseSeconds, 0, 0},
                {Leg::Kind::Move, kToUnderpassSeconds, kMetresPerSecond, 90},
                {Leg::Kind::Tunnel, kUnderpassSeconds, kMetresPerSecond, 90},
                {Leg::Kind::Move, kSouthSeconds, kMetresPerSecond, 180},
                {Leg::Kind::Move, kWestSeconds + 60, kMetresPerSecond, 270}};
  location->playRoute(route);
  motion->walk(platform::Clock::current().now(), kFirstStretchSeconds + kPauseSeconds + kAfterPauseSeconds + 60, 2.8);
  KVSportRunSettings::shareInstance()->setVoiceSwitchOn(true);
  // The sign-in opened the signed-in user's run store.
  if (KVSportPersistenceStack::sharedInstance()->storeDirectoryURL().empty()) {
    stage.story.say("Run: no run store is open (nobody signed in)");
    return false;
  }
  // The algorithm's lines go to the log, not to the story.
  sensor_algo_setLogSink([](std::string_view line) { KVLogger::dbg(std::string(line)); });

  auto listener = std::make_shared<RunListener>();
  std::shared_ptr<KVSportTrackManager> recorder;
  const auto onMain = [&](const std::function<void()>& work) { platform::mainQueue().sync(work); };
  platform::Event clock;  // never set: waits on the clock between the runner's moves
  onMain([&] {
    recorder = KVSportTrackManager::create(32, 1, 68.5, 176);
    recorder->setDelegate(listener);
    recorder->start();
  });
  // The runner's moves come half a second off the fixes and the recorder's
  // ticks, which fall on whole seconds from the start: at the same instant
  // their order would be chance, and so would the run's last metres.
  clock.waitFor(kFirstStretchSeconds + kOffTheTick);
  onMain([&] { recorder->pause(); });
  clock.waitFor(kPauseSeconds);
  onMain([&] { recorder->resume(); });
  clock.waitFor(kAfterPauseSeconds);
  // At the finish the runner stops the watch: the pause brings the summary up
  // to date, the stop saves the run.
  onMain([&] {
    recorder->pause();
    recorder->stop();
  });
  if (!listener->stopped.waitFor(kStopLimitSeconds)) {
    stage.story.say("Run: the run was not stored " + listener->failure);
    return false;
  }
  KVSportRunSummaryItem summary;
  KVSportRunDetailItem detail;
  platform::mainQueue().sync([&] {
    summary = recorder->summaryItem();
    detail = *recorder->detailItem();
    recorder.reset();
  });
  stage.story.say(base::stringWithFormat(
      "Run recorded (simulated, with a pause and an underpass): %d m in %d s, %@, %d kcal", summary.dis,
      summary.run_time, paceText(summary.avg_pace), summary.calorie));
  const auto splitTimes = [](const std::optional<std::string>& text) {
    std::string times;
    auto splits = KVSportDetailDecoder::decodeKilometerInfoWithKiloPaceString(text.value_or(""));
    for (const auto& split : splits.value_or(std::vector<base::json>{})) {
      times += base::stringWithFormat(" %lld", split.value("time", int64_t{0}));
    }
    return times.empty() ? std::string(" none") : times;
  };
  const std::string splits = "splits (s) by km:" + splitTimes(detail.kilo_pace) + ", by mile:" + splitTimes(detail.mile_pace);
  auto decoded = KVSportDetailDecoder::decodeDetailTexts(detail, summary);
  if (!decoded.ok()) {
    stage.story.say("  the stored detail does not decode: " + decoded.error().message);
    return false;
  }
  const auto& points = decoded.value().points;
  const auto lost = std::count_if(points.begin(), points.end(), [](const auto& p) { return !p.isValid(); });
  auto pauses = KVSportDetailDecoder::decoderPauseWithPauseString(detail.pause.value_or(""));
  std::string spoken;
  {
    std::lock_guard lock(listener->mutex);
    for (const std::string& prompt : listener->prompts) spoken += (spoken.empty() ? "" : ", ") + prompt;
  }
  stage.story.say(base::stringWithFormat("  %@; %zu points decoded (%ld without position), %zu running segments",
                                         splits, points.size(), static_cast<long>(lost), pauses ? pauses->size() : 0));
  stage.story.say(base::stringWithFormat("  climb %lld m; spoken: %@, stop", decoded.value().climb, spoken));
  return !points.empty() && summary.dis > 0;
}

bool uploadRecordedRun(Stage& stage) {
  KVSportTrackStore store;
  std::optional<KVSportRunSummaryItem> summary;
  store.fetchSummaryWithSyncedCompleteHandler(false, [&](const auto& items, const auto&) {
    if (!items.empty()) summary = items.front();
  });
  std::optional<KVSportRunDetailItem> detail;
  if (summary) detail = store.detailItemFetchByTrackIdSource(summary->trackId, summary->source.value_or(""));
  if (!summary || !detail) {
    stage.story.say("Run: no recorded run waits for upload");
    return false;
  }
  // As the running screen does after a finish: the run goes up, and the
  // totals the run history shows come back with it.
  auto records = KVSportRecordManager::create();
  auto uploaded = std::make_shared<platform::Event>();
  auto failure = std::make_shared<std::optional<base::Error>>();
  records->uploadRunSummaryItemDetailItemCompleteHandle(*summary, *detail,
                                                        [uploaded, failure](const std::optional<base::Error>& error) {
                                                          *failure = error;
                                                          uploaded->set();
                                                        });
  if (!uploaded->waitFor(kStopLimitSeconds) || *failure) {
    stage.story.say("Run: the run did not go up to the run service" +
                    (*failure ? ": " + (*failure)->message : std::string()));
    return false;
  }
  stage.story.say("  uploaded to the run service, the totals read back");
  return true;
}

}  // namespace devworld

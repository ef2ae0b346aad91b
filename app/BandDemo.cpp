/*
 * Binds the simulated band to the user, then fills it with a week of generated minutes and
 * synchronises them through to the cloud. Both public steps start asynchronous work and block the
 * calling thread on an event that a callback sets, giving up after kLimitSeconds. The band comes
 * from simulatedBand(), so exploreBluetooth must have run first. Binding comes before
 * synchronising, because a callback passed to the bind logic makes the shared BandLogic take over
 * the band.
 */
#include "BandDemo.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "BleDemo.h"
#include "Demo.h"
#include "band/control/BandBindLogic.h"
#include "band/sync/BandLogic.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Calendar.h"
#include "devcloud/DevCloud.h"
#include "platform/Clock.h"
#include "platform/Sync.h"
#include "blesim/SimulatedBand.h"
#include "platform/health/HealthStore.h"

namespace demo {
namespace {

constexpr double kLimitSeconds = 120;
constexpr int kBacklogDays = 7;

// What the bind screen would show, and the outcome.
class BindListener : public BandBindDelegate {
 public:
  void BandBindLogicNeedKnock(BandBindLogic&, const std::shared_ptr<BLEPeripheralModal>&) override {
    std::printf("[band] the band asks for a tap to accept the user\n");
  }
  void BandBindLogicWaitingServerForBind(BandBindLogic&) override {
    std::printf("[band] the band accepted the user; registering the binding with the cloud\n");
  }
  void BandBindLogicBindedSuccessWith(BandBindLogic&, const std::shared_ptr<BLEPeripheralModal>&) override {
    // The outcome is written before the event is set, so a waiter woken by done reads the final
    // value.
    ok = true;
    done.set();
  }
  void BandBindLogicBindFailWithError(BandBindLogic&, int64_t code) override {
    error = code;
    done.set();
  }

  platform::Event done;
  std::atomic<bool> ok{false};
  // Stays 0 when no callback arrives, so a time-out is reported as error 0.
  std::atomic<int64_t> error{0};
};

// kBacklogDays of the simulated day, the last one cut at the current minute,
// as a band last synchronised a week ago holds them.
void storeBacklog(blesim::SimulatedBand& band) {
  base::Date now = platform::Clock::current().now();
  base::Date today = base::Calendar::startOfDay(now);
  // 1 - 7 is -6, so the span starts at midnight six days ago and today is its seventh day.
  base::Date first = base::Calendar::dateByAddingDays(today, 1 - kBacklogDays);
  std::vector<uint8_t> day = simulatedDay();
  base::Bytes minutes;
  for (int i = 0; i < kBacklogDays; ++i) minutes.insert(minutes.end(), day.begin(), day.end());
  // The cast drops the partial minute before the multiplication by 3, so the cut falls between two
  // records. At 10:30 that is 6 * 1440 + 630 = 9270 minutes, or 27810 of the 30240 bytes.
  auto upToNow = static_cast<size_t>((now.timeIntervalSince1970() - first.timeIntervalSince1970()) / 60) * 3;
  // The buffer may only shrink: a clock change within the week can make the elapsed time longer
  // than the generated bytes, and resizing upwards would append zero minutes.
  if (upToNow < minutes.size()) minutes.resize(upToNow);
  band.storeMinutes(first, minutes);
  auto info = KVBandInfo::defaultBandInfo();
  // The recorded date is the band's first stored minute, so phone and band agree on where the gap
  // begins.
  info->updateLastSyncDate(first);
  info->saveToFile();
  std::printf("[band] last synchronised %s; the band holds %zu minutes since\n",
              base::Calendar::format(first, "yyyy-MM-dd HH:mm").c_str(), minutes.size() / 3);
}

void printDays() {
  auto days = KVBandDataModel::allModels();
  if (!days) return;
  for (const KVBandDataModel& day : *days) {
    if (!day.summaryOfBand) continue;
    const KVBandSummary& s = *day.summaryOfBand;
    std::printf("[banddata] %s: %lld steps, %lld m, %.0f kcal, sleep %lld min (deep %lld, light %lld)%s\n",
                day.dateText().c_str(), static_cast<long long>(s.stepTotalCount),
                static_cast<long long>(s.stepDistance), s.totalCalories,
                static_cast<long long>(s.sleepDeepCount + s.sleepLightCount),
                static_cast<long long>(s.sleepDeepCount), static_cast<long long>(s.sleepLightCount),
                day.state == 2 ? ", uploaded" : "");
  }
}

}  // namespace

bool bindBand() {
  if (!simulatedBand()) return false;
  // The controller takes over the band once it is bound, as the bind screen hands it on.
  BandBindLogic::setServices(
      {[](const std::shared_ptr<BLEPeripheralModal>&) { BandLogic::shareInstance()->initBandOperRoom(); }, {}, {}});
  auto listener = std::make_shared<BindListener>();
  auto logic = BandBindLogic::initWithDelegate(listener);
  logic->startBindNearestBand();
  // A reported failure wakes the wait just as a success does, so ok is tested besides the
  // time-out.
  if (!listener->done.waitFor(kLimitSeconds) || !listener->ok) {
    std::printf("[band] binding failed with error %lld\n", static_cast<long long>(listener->error.load()));
    return false;
  }
  auto info = KVBandInfo::defaultBandInfo();
  std::printf("[band] bound band %s (device id %s, firmware %s)\n", info->currentPeripheralMACID().c_str(),
              info->currentPeripheralDeviceID().c_str(),
              logic->deviceInfo() ? logic->deviceInfo()->prettyFirmwareVersion().c_str() : "?");
  return true;
}

bool synchroniseBand(devcloud::DevCloud& cloud) {
  auto band = simulatedBand();
  if (!band) return false;
  storeBacklog(*band);

  auto controller = BandLogic::shareInstance();
  // Starts below tenth 0 so that a first report of 0% is printed too.
  std::atomic<int> printedTenth{-1};
  std::atomic<int64_t> outcome{-1};
  platform::Event finished;
  auto progress = controller->syncSignal().subscribeNext([&](const double& percent) {
    int tenth = static_cast<int>(percent / 10);
    // exchange stores the new tenth and returns the previous one: after 25%, a report of 31%
    // prints (3 > 2) and 38% does not (3 > 3).
    if (tenth > printedTenth.exchange(tenth)) std::printf("[band] synchronising: %.0f%%\n", percent);
  });
  auto states = controller->bandStateSignal().subscribeNext([&](const int64_t& state) {
    if (state == kBandStateSyncSucceeded || state == kBandStateSyncFailed) {
      outcome = state;
      finished.set();
    }
  });
  // Started after both subscriptions exist, so that neither early progress nor a quick end is
  // missed.
  controller->startSyncData();
  if (!finished.waitFor(kLimitSeconds) || outcome != kBandStateSyncSucceeded) {
    std::printf("[band] the synchronisation failed\n");
    return false;
  }
  std::printf("[band] synchronised; the days are analysed, exported and sent to the cloud\n");
  // The first run downloads what the cloud holds before it uploads.
  if (!cloud.waitForRequest("/v1/data/band.json", 3)) {
    std::printf("[band] the days were not uploaded\n");
    return false;
  }
  // The upload's reply marks the days it sent.
  for (int i = 0; i < 100; ++i) {
    // Polls up to 100 times, 0.1 s apart, about 10 s. A failed query counts as not finished yet,
    // and running out of tries does not fail the step: the days are printed in whatever state they
    // have.
    auto pending = KVBandDataModel::srvUnsynchronizedModels();
    if (pending && pending->empty()) break;
    platform::Clock::current().sleepFor(0.1);
  }
  printDays();
  // Any other kind of store makes the cast null, and the sample line is left out.
  auto store = std::dynamic_pointer_cast<platform::health::InMemoryHealthStore>(platform::health::HealthStore::device());
  if (store) std::printf("[health] %zu samples written to the health store\n", store->savedSamples().size());
  return true;
}

}  // namespace demo

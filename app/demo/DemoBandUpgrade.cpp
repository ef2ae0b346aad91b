/*
 * Takes the simulated band through a firmware upgrade and, in a separate step, through an
 * unbinding. Both steps drive the shared BandLogic and wait on events that its signal handlers
 * set, so the calling thread blocks until a wanted state comes or the limit passes. The upgrade
 * runs in a fixed order: older firmware set, link dropped, reconnect, upgrade, then the
 * synchronisation after the restart. Subscriptions are made before the action they watch, and
 * results cross from the handlers through atomics or under a mutex.
 */
#include "DemoSteps.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devworld/Development.h"
#include "band/firmware/PeripheralFirmware.h"
#include "band/schedule/KVMainLogic.h"
#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/motion/CoreMotionController.h"
#include "base/Format.h"
#include "blesim/SimulatedBand.h"
#include "devcloud/DevCloud.h"
#include "platform/Clock.h"
#include "platform/Sync.h"

namespace demo {
namespace {

// Holds for one wait, not for a whole step: upgradeBand can wait four times in a row, so up to 480
// seconds.
constexpr double kLimitSeconds = 120;
// One byte for each part of the version, highest first: 0x06, 0x10, 0x08, 0x09 read as 6, 16, 8,
// 9.
constexpr uint32_t kOlderFirmware = 0x06100809;  // 6.16.8.9, before the carried image

// Waits until the controller publishes one of `states`; the state, or -1.
int64_t waitForState(BandLogic& controller, const std::vector<int64_t>& states, const std::function<void()>& start) {
  // -1 means both "nothing yet" and "timed out", so a wanted state must not be negative.
  std::atomic<int64_t> seen{-1};
  platform::Event reached;
  // Subscribed before start() runs, so that a state published during the call is not missed.
  auto watching = controller.bandStateSignal().subscribeNext([&](const int64_t& state) {
    for (int64_t wanted : states) {
      // The first match is kept: a failed connect followed by a later success still returns the
      // failure.
      if (state == wanted && seen.load() < 0) {
        seen = state;
        reached.set();
      }
    }
  });
  start();
  reached.waitFor(kLimitSeconds);
  // The handler refers to this function's locals, so it is detached before they go away.
  watching.unsubscribe();
  return seen.load();
}

}  // namespace

bool upgradeBand(Stage& stage) {
  Narrator& story = stage.story;
  auto controller = BandLogic::shareInstance();
  // The band comes back from a service on an older firmware; the controller
  // learns it when it reconnects.
  stage.band->setFirmwareVersion(kOlderFirmware);
  // Without a link there is no disconnect to wait for. The wait's result is not used; the
  // reconnect below decides.
  if (controller->isConnectedBand()) {
    waitForState(*controller, {kBandStateDisconnected}, [&] { stage.band->dropLink(); });
  }
  // A timeout gives -1, which differs from the connected state and so takes the same exit as a
  // failed connect.
  if (waitForState(*controller, {kBandStateConnected, kBandStateConnectFailed}, [&] { controller->startConnect(); }) !=
      kBandStateConnected) {
    story.say("Firmware: the band did not reconnect");
    return false;
  }
  // Composed before the upgrade starts, because the band's version and the need for an upgrade are
  // different once it has run.
  const std::string offered = base::stringWithFormat(
      "Firmware: the band's %@, the carried %@ %@", KVBandInfo::defaultBandInfo()->prettyBandFirmwareVersion(),
      KVBandFirmwareImageVersion, PeripheralFirmware::isNeedUpgradeZenTrixFw() ? "offered" : "not offered");

  std::mutex mutex;  // guards percents
  std::vector<double> percents;
  std::atomic<int> ended{0};  // 1 completed, 2 failed
  platform::Event finished;
  auto upgrade = controller->fwUpgradeSignal().subscribeNextErrorCompleted(
      [&](const double& percent) {
        std::lock_guard lock(mutex);
        percents.push_back(percent);
      },
      [&](const base::Error&) {
        // Written before the event is set, so the woken thread reads the final outcome.
        ended = 2;
        finished.set();
      },
      [&] {
        ended = 1;
        finished.set();
      });
  // After the restart the controller reconnects and synchronises by itself.
  std::atomic<bool> synchronised{false};
  platform::Event resynchronised;
  auto states = controller->bandStateSignal().subscribeNext([&](const int64_t& state) {
    // A synchronisation that belongs to the reconnect above may still finish here; only one that
    // comes after the upgrade completed counts.
    if (state == kBandStateSyncSucceeded && ended.load() == 1) {
      synchronised = true;
      resynchronised.set();
    }
  });
  controller->startUpgradeFW();
  // On a timeout ended is still 0 and on an error it is 2; both are told as a failed upgrade.
  if (!finished.waitFor(kLimitSeconds) || ended.load() != 1) {
    story.say(offered + "; the upgrade failed");
    return false;
  }
  std::string sent;
  {
    std::lock_guard lock(mutex);
    // The reports must end at exactly 100 and each be a whole number: 41 passes, 41.5 does not. No
    // report at all fails too.
    bool whole = !percents.empty() && percents.back() == 100;
    for (double percent : percents) whole = whole && percent == std::floor(percent);
    sent =
        offered + base::stringWithFormat("; %d pieces sent, %d whole-percent reports to %.0f%%",
                                         static_cast<int>(stage.band->firmwarePacketSizes().size()),
                                         static_cast<int>(percents.size()), percents.empty() ? 0.0 : percents.back());
    if (!whole) {
      story.say(sent);
      return false;
    }
  }
  if (!resynchronised.waitFor(kLimitSeconds) || !synchronised) {
    story.say(sent + "; the band did not come back after its restart");
    return false;
  }
  upgrade.unsubscribe();
  states.unsubscribe();
  const std::string version = KVBandInfo::defaultBandInfo()->prettyBandFirmwareVersion();
  story.say(sent + "; restarted on " + version);
  // Completion alone is not enough: the carried image must also no longer be offered to the
  // restarted band.
  return !PeripheralFirmware::isNeedUpgradeZenTrixFw();
}

bool unbindBand(Stage& stage) {
  Narrator& story = stage.story;
  devcloud::DevCloud* cloud = &stage.development.cloud();
  if (cloud == nullptr) return false;
  // The scheduler, as the application's launch starts it; it listens from a
  // second after its creation.
  auto scheduler = KVMainLogic::shareInstance();
  // Half a second beyond the scheduler's start delay, so that it is already listening when the
  // unbinding publishes its states.
  platform::Clock::current().sleepFor(KVMainLogic::kStartDelay + 0.5);
  auto controller = BandLogic::shareInstance();
  const int64_t outcome = waitForState(*controller, {kBandStateUnbound, kBandStateUnbindFailed},
                                       [&] { controller->startUnbindWithSync(false); });
  // The controller's state must be backed by a request that the cloud has on record.
  if (outcome != kBandStateUnbound || !cloud->lastRequest("/v1/device/unbind.json")) {
    story.say("Unbinding failed");
    return false;
  }
  const bool phone = CoreMotionController::defaultController()->workingOn();
  story.say(
      base::stringWithFormat("Unbinding: the cloud released the band, which forgot the user; bound now: %@; %@",
                             KVBandInfo::defaultBandInfo()->hasBindedBand() ? "yes" : "no",
                             phone ? "the phone's step counter takes over" : "the phone's step counter did not start"));
  // Succeeds only if the phone's counter is running and the band itself holds no user any more.
  return phone && !stage.band->storedUser();
}

}  // namespace demo

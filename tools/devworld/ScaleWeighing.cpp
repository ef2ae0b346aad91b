/*
 * Weighs the owner on the simulated scale through the KVScaleWeightLogic facade and checks that
 * the weighings stored on the scale reach the owner's records. Stored weighings and subscriptions
 * are in place before the application notice and the step onto the scale set things going. The
 * subscriptions set two events, waited for in order: the first stable weight, then the end of the
 * sync.
 */
#include <atomic>
#include <cmath>
#include <memory>

#include <nlohmann/json.hpp>

#include "devworld/Steps.h"
#include "base/Format.h"
#include "blesim/SimulatedScale.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "platform/ui/Application.h"
#include "scalecontrol/KVBodyfatHandler.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "scalecontrol/KVScaleWeightLogic.h"
#include "scalecontrol/ScaleLogic.h"

namespace devworld {
namespace {

constexpr double kLimitSeconds = 120;
// Weighings the scale kept while no phone was near, close to the owner's 68.4 kg.
constexpr double kStoredKg[] = {68.9, 69.3};
constexpr const char* kOwnerBirthday = "1990-05";

// The application object belongs to the main thread.
void postApplicationNotice(platform::ui::Application::Notice notice) {
  // Returns before the notice is delivered; the notice is captured by value because the block runs
  // later.
  platform::mainQueue().async([notice] { platform::ui::Application::sharedApplication().post(notice); });
}

}  // namespace

bool weighOnScale(Stage& stage) {
  const std::string ownerId = KVUserInfo::defaultUserInfo()->getUserId();
  // The owner fills in a birthday first: without one no body composition is computed.
  if (auto owner = KVFamilyMemberHandler::familyMemberWithMemberId(ownerId)) {
    // Starting from the member's own dictionary carries its other entries into the update; just
    // the birthday is replaced.
    base::json dictionary = owner->toMemberDictionary();
    dictionary["birthday"] = kOwnerBirthday;
    (void)KVFamilyMemberHandler::updateFamilyMemberWithMember(dictionary);
  }
  // Counted before the sync, as the base for the check at the end.
  const size_t before = KVBodyfatHandler::bodyfatsWithMemberID(ownerId).size();
  const double now = platform::Clock::current().now().secondsSince1970;
  double hoursAgo = 3;
  // hoursAgo drops after each use: 68.9 kg is dated 3 hours back (10800 s) and 69.3 kg 2 hours, so
  // the array's last entry is the newest.
  for (double kg : kStoredKg) stage.scale->storeWeighing({base::Date{now - 3600 * hoursAgo--}, kg, kOwnerImpedance});

  auto facade = KVScaleWeightLogic::shareLogic();
  // Shared with the callbacks by value, so a callback that still runs after this function returns
  // finds them alive.
  auto liveKg = std::make_shared<std::atomic<float>>(0);
  auto firstStable = std::make_shared<platform::Event>();
  auto synced = std::make_shared<platform::Event>();
  auto failed = std::make_shared<std::atomic<bool>>(false);
  base::Subscription readings =
      facade->scaleRealtimeSignal().subscribeNext([liveKg, firstStable](const ScaleDataModel& m) {
        // Once firstStable is set, further readings are ignored and liveKg keeps the first stable
        // weight.
        if (!m.isStableData || firstStable->isSet()) return;
        liveKg->store(m.kgWeight);
        firstStable->set();
      });
  base::Subscription states = facade->scaleStateSignal().subscribeNext([synced, failed](const int64_t& state) {
    // The flag is never cleared, so a later SyncDone does not undo it. It is stored before synced
    // is set, so the woken thread sees it.
    if (state == ScaleStateSyncFailed || state == ScaleStateNotConnected) failed->store(true);
    if (state == ScaleStateSyncDone || state == ScaleStateSyncFailed) synced->set();
  });

  // The application becomes active: the controller's background scan starts.
  postApplicationNotice(platform::ui::Application::Notice::didBecomeActive);
  stage.scale->stepOn(kOwnerLiveKg, kOwnerImpedance, {.unstableSteps = 2, .interval = 0.2, .holdStable = 5});
  const bool heard = firstStable->waitFor(kLimitSeconds);
  // Skipped when no weight was heard, which saves a second wait of up to 120 seconds.
  const bool read = heard && synced->waitFor(kLimitSeconds);
  // Posted ahead of the checks, so failing paths send it too.
  postApplicationNotice(platform::ui::Application::Notice::willResignActive);
  if (!heard) {
    stage.story.say("Scale: no live weight reached the weighing facade");
    return false;
  }
  const auto records = KVBodyfatHandler::bodyfatsWithMemberID(ownerId);
  // Exactly two more records must exist: 5 before requires 7 now.
  if (!read || failed->load() || records.size() != before + std::size(kStoredKg)) {
    stage.story.say(
        base::stringWithFormat("Scale: the facade showed the live weight %.2f kg; reading the scale's stored "
                               "weighings failed",
                               static_cast<double>(liveKg->load())));
    return false;
  }
  // The newest of the scale's own weighings.
  const KVBodyfat* last = &records.front();
  // A record at 69.28 kg matches 69.3, one at 68.9 does not. With several matches the last in the
  // list wins; with none the first record stays.
  for (const KVBodyfat& r : records)
    if (std::abs(r.weight() - kStoredKg[std::size(kStoredKg) - 1]) < 0.05) last = &r;
  stage.story.say(base::stringWithFormat(
      "Scale: the facade shows the live weight %.2f kg; the controller reads %lld stored weighings, kept for the owner "
      "(%.1f kg, %.1f %% body fat)",
      static_cast<double>(liveKg->load()), static_cast<long long>(std::size(kStoredKg)), last->weight(),
      last->bodyfatPercentage()));
  return true;
}

}  // namespace devworld

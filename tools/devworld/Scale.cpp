/*
 * Binds the simulated scale through ScaleBindLogic and stores the weighing for the user KVUserInfo
 * names. The search starts before the step onto the scale; the listener's callbacks then record
 * what they are given and set events. bindScale blocks on those events in turn, first for an
 * offered scale, then for the bind result, and stores the weighing once both have come.
 */
#include "devworld/Steps.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "base/Format.h"
#include "blesim/SimulatedScale.h"
#include "foundation/LogMask.h"
#include "platform/Sync.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "scale/HTBodyfat.h"
#include "scale/ScaleDataModel.h"
#include "scale/ScaleEnvironment.h"
#include "scalecontrol/KVBodyfatHandler.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "scalecontrol/KVScaleInfo.h"
#include "scalecontrol/ScaleBindLogic.h"

namespace devworld {
namespace {

constexpr double kLimitSeconds = 120;
constexpr double kDemoWeightKg = 68.4;
// The same resistance as kImpedanceAsPacked below: change the two together, or the stored body
// composition no longer matches what the scale was given.
constexpr uint16_t kDemoImpedance = 520;
// 520 ohms as the scale packs it into a reading.
constexpr int64_t kImpedanceAsPacked = 0x005200;
constexpr int64_t kFallbackAge = 30;

// What the bind screen would hear: the offered scale and the result.
class ScaleBindListener : public ScaleBindDelegate {
 public:
  void scaleBindReadyWithModel(const std::shared_ptr<BLEPeripheralModal>& peripheral,
                               const ScaleDataModel& model) override {
    {
      std::lock_guard lock(mutex_);
      offered_ = peripheral;
    }
    kilograms = model.kgWeight;
    // Set last, so that a thread woken by ready finds both the scale and its weight in place.
    ready.set();
  }
  void scaleBindResult(int64_t result) override {
    // The parameter hides the field of the same name, hence this->.
    this->result = result;
    done.set();
  }
  std::shared_ptr<BLEPeripheralModal> offered() const {
    std::lock_guard lock(mutex_);
    return offered_;
  }

  platform::Event ready;
  platform::Event done;
  std::atomic<float> kilograms{0};
  // Stays -1 until a result arrives, so -1 in a failure line means that no callback came.
  std::atomic<int64_t> result{-1};

 private:
  mutable std::mutex mutex_;  // guards offered_
  std::shared_ptr<BLEPeripheralModal> offered_;
};

// The weighing that bound the scale is the owner's, with body composition
// when the profile gives what the calculator needs.
bool storeForOwner(float kilograms) {
  const std::string ownerId = KVUserInfo::defaultUserInfo()->getUserId();
  std::optional<KVFamilyMember> owner = KVFamilyMemberHandler::familyMemberWithMemberId(ownerId);
  // Without a member record for the owner there is no profile to calculate from, and nothing is
  // stored.
  if (!owner) return false;
  ScaleDataModel reading;
  reading.time = platform::Clock::current().now().timeIntervalSince1970();
  reading.kgWeight = kilograms;
  // An age of zero or less is not passed on: 0 is calculated as 30.
  const int64_t age = scale::environment().agesWithBirthday(owner->birthday());
  HTBodyfat calculator;
  std::optional<HTBodyfatModel> figures = calculator.getBodyfatWithWeightHeightSexAgePeopleTyeImpedanceCoefficient(
      kilograms, owner->height() / 100, owner->gender(), age > 0 ? age : kFallbackAge, owner->careerType(),
      kImpedanceAsPacked);
  return KVBodyfatHandler::insertBodyfatWithScaleDataModelBodyfatModelMemberid(reading, figures, ownerId);
}

}  // namespace

bool bindScale(Stage& stage) {
  auto listener = std::make_shared<ScaleBindListener>();
  auto logic = ScaleBindLogic::initWithStatusDelegate({});
  logic->setDelegate(listener);
  logic->startSearchNearestScale();
  stage.scale->stepOn(kDemoWeightKg, kDemoImpedance, {.unstableSteps = 2, .interval = 0.2, .holdStable = 30});
  // A result that arrives without an offer does not end this wait; it shows in the message once
  // the limit has passed.
  if (!listener->ready.waitFor(kLimitSeconds)) {
    stage.story.say(base::stringWithFormat("Scale: no stable weighing was offered (result %lld)",
                                           static_cast<long long>(listener->result.load())));
    return false;
  }
  // Read before binding, because another offer would overwrite kilograms.
  const double offeredKg = listener->kilograms.load();
  logic->bindScale(listener->offered());
  // done is set for every result, good or bad, so the result itself must be compared too.
  if (!listener->done.waitFor(kLimitSeconds) || listener->result != ScaleBindResultBound) {
    stage.story.say(base::stringWithFormat("  binding the scale failed with result %lld",
                                           static_cast<long long>(listener->result.load())));
    return false;
  }
  if (!storeForOwner(listener->kilograms.load())) {
    stage.story.say("  storing the weighing for the owner failed");
    return false;
  }
  // The scale's address and device id are masked: the story is repeated in the log.
  auto info = KVScaleInfo::defaultScaleInfo();
  stage.story.say(
      base::stringWithFormat("Scale: someone steps on it, %.2f kg stable; bound scale %@ (device id %@, "
                             "firmware %@), the weighing is the owner's",
                             offeredKg, foundation::maskedIdentity(info->prettyScaleMacAddr()),
                             foundation::maskedIdentity(info->getScaleDeviceID()), info->prettyScaleFirmwareVersion()));
  return true;
}

}  // namespace devworld

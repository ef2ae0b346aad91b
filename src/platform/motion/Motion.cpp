#include "platform/motion/Motion.h"

#include "base/SharedInstance.h"
#include "platform/motion/SimulatedMotion.h"

namespace platform::motion {

CMStepCounter::~CMStepCounter() = default;
Pedometer::~Pedometer() = default;
MotionManager::~MotionManager() = default;
MotionServices::~MotionServices() = default;

namespace {

// Forgotten between tests like every shared instance: a run's steps or
// fixes in one test are not the next one's.
base::SharedInstance<MotionServices>& deviceSlot() {
  static auto* slot = new base::SharedInstance<MotionServices>([] { return SimulatedMotionServices::create(); });
  return *slot;
}

}  // namespace

std::shared_ptr<MotionServices> MotionServices::device() { return deviceSlot().get(); }

void MotionServices::install(std::shared_ptr<MotionServices> services) { deviceSlot().set(std::move(services)); }

}  // namespace platform::motion

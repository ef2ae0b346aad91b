#include "platform/motion/Motion.h"

#include <mutex>

#include "platform/motion/SimulatedMotion.h"

namespace platform::motion {

CMStepCounter::~CMStepCounter() = default;
Pedometer::~Pedometer() = default;
MotionManager::~MotionManager() = default;
MotionServices::~MotionServices() = default;

namespace {

std::mutex gDeviceMutex;  // guards gDevice
std::shared_ptr<MotionServices> gDevice;

}  // namespace

std::shared_ptr<MotionServices> MotionServices::device() {
  std::lock_guard lock(gDeviceMutex);
  if (!gDevice) gDevice = SimulatedMotionServices::create();
  return gDevice;
}

void MotionServices::install(std::shared_ptr<MotionServices> services) {
  std::lock_guard lock(gDeviceMutex);
  gDevice = std::move(services);
}

}  // namespace platform::motion

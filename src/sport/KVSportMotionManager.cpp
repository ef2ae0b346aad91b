/*
 * Passes accelerometer samples from a private operation queue on to the main queue. Each start
 * remembers the current generation and each stop raises it, so a sample still on its way is
 * dropped.
 */
#include "sport/KVSportMotionManager.h"

#include "platform/Dispatch.h"

using platform::motion::MotionServices;

namespace {

std::shared_ptr<platform::DispatchQueue> makeOperationQueue() {
  return platform::DispatchQueue::create("KVSportMotionManager");
}

}  // namespace

KVSportMotionManager::KVSportMotionManager(std::shared_ptr<MotionServices> services)
    : services_(services ? std::move(services) : MotionServices::device()), operationQueue_(makeOperationQueue()) {}

KVSportMotionManager::~KVSportMotionManager() { stopAccelerometer(); }

platform::motion::MotionManager* KVSportMotionManager::motionManager() {
  if (!motionManager_) {
    auto manager = services_->makeMotionManager();
    // An unavailable manager is not kept, which is why a later call can try again.
    if (!manager->isAccelerometerAvailable()) return nullptr;
    manager->setAccelerometerUpdateInterval(kAccelerometerUpdateInterval);
    motionManager_ = std::move(manager);
  }
  return motionManager_.get();
}

void KVSportMotionManager::startAccelerometerWithUpdateHandler(UpdateHandler handler) {
  if (!operationQueue_) operationQueue_ = makeOperationQueue();
  platform::motion::MotionManager* manager = motionManager();
  if (manager == nullptr) return;
  // The blocks share the counter instead of pointing to this object, so they can still run after
  // it is gone. A feed started at 0 is stopped by raising the counter to 1; its waiting samples
  // compare 1 with 0 and do not reach the handler.
  std::shared_ptr<std::atomic<uint64_t>> generation = generation_;
  const uint64_t started = generation->load();
  manager->startAccelerometerUpdatesToQueue(
      operationQueue_, [generation, started, handler](const std::optional<platform::motion::Acceleration>& sample,
                                                      const std::optional<base::Error>& error) {
        if (error || !sample || !handler) return;
        platform::mainQueue().async([generation, started, handler, s = *sample] {
          if (generation->load() == started) handler(s.x, s.y, s.z);
        });
      });
}

void KVSportMotionManager::stopAccelerometer() {
  generation_->fetch_add(1);
  if (motionManager_) motionManager_->stopAccelerometerUpdates();
  operationQueue_.reset();
  motionManager_.reset();
}

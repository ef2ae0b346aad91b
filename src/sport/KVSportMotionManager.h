#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/motion/Motion.h"

namespace platform {
class DispatchQueue;
}

// The accelerometer feed of a run: 25 samples a second (0.04 s) in g, each
// handed to the handler on the main queue in arrival order. Without an
// accelerometer the feed stays silent. Start and stop on the main thread; a
// stopped feed can start again with a fresh queue and platform manager.
class KVSportMotionManager {
 public:
  using UpdateHandler = std::function<void(double x, double y, double z)>;

  static constexpr double kAccelerometerUpdateInterval = 0.04;

  // On the phone's motion services unless others are given.
  explicit KVSportMotionManager(std::shared_ptr<platform::motion::MotionServices> services = nullptr);
  ~KVSportMotionManager();
  KVSportMotionManager(const KVSportMotionManager&) = delete;
  KVSportMotionManager& operator=(const KVSportMotionManager&) = delete;

  void startAccelerometerWithUpdateHandler(UpdateHandler handler);
  // Stops the updates; samples not yet handed over are dropped.
  void stopAccelerometer();

  // Made on first use; none without an accelerometer (the next call tries
  // again).
  platform::motion::MotionManager* motionManager();
  bool hasOperationQueue() const { return operationQueue_ != nullptr; }

 private:
  std::shared_ptr<platform::motion::MotionServices> services_;
  std::shared_ptr<platform::motion::MotionManager> motionManager_;
  std::shared_ptr<platform::DispatchQueue> operationQueue_;
  // Bumped at every stop, so samples of an earlier start already on their
  // way to the main queue are dropped.
  std::shared_ptr<std::atomic<uint64_t>> generation_ = std::make_shared<std::atomic<uint64_t>>(0);
};

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "base/Date.h"
#include "base/Error.h"

namespace platform {
class DispatchQueue;
}

// The phone's motion services: the step counter of older systems, the
// pedometer, and the accelerometer.
//
// Contract: any thread may call. Answers and updates arrive on the queue the
// call names (for the pedometer: its own serial queue), never on the caller's
// stack. Every query is answered at most once; a query may be answered late or
// not at all (a busy coprocessor), so callers must not wait for it. Handlers
// may run after the object that asked is gone, so they hold what they need.
namespace platform::motion {

inline constexpr const char* kErrorDomain = "platform.motion";
enum ErrorCode : long {
  kErrorNotAvailable = 101,
  kErrorNotAuthorized = 105,
  kErrorQueryFailed = 103,
};

// What the pedometer counted between two dates; distance in metres when the
// phone measures it.
struct PedometerData {
  base::Date startDate;
  base::Date endDate;
  int64_t numberOfSteps = 0;
  std::optional<double> distance;
  bool operator==(const PedometerData&) const = default;
};

using PedometerHandler =
    std::function<void(const std::optional<PedometerData>& data, const std::optional<base::Error>& error)>;
using StepQueryHandler = std::function<void(int64_t numberOfSteps, const std::optional<base::Error>& error)>;
// Steps since the updates started, the time of the update.
using StepUpdateHandler =
    std::function<void(int64_t numberOfSteps, base::Date timestamp, const std::optional<base::Error>& error)>;

// The step counter of systems before version 8.
class CMStepCounter {
 public:
  virtual ~CMStepCounter();
  virtual void queryStepCountStartingFromToToQueue(base::Date from, base::Date to, std::shared_ptr<DispatchQueue> queue,
                                                   StepQueryHandler handler) = 0;
  // An update every `stepCounts` steps counted from now.
  virtual void startStepCountingUpdatesToQueueUpdateOn(std::shared_ptr<DispatchQueue> queue, int64_t stepCounts,
                                                       StepUpdateHandler handler) = 0;
  virtual void stopStepCountingUpdates() = 0;
};

// The pedometer of version 8 on; answers on its own serial queue.
class Pedometer {
 public:
  virtual ~Pedometer();
  virtual void queryPedometerDataFromDateToDate(base::Date from, base::Date to, PedometerHandler handler) = 0;
  // Updates with the steps since `from` whenever the count changes.
  virtual void startPedometerUpdatesFromDate(base::Date from, PedometerHandler handler) = 0;
  virtual void stopPedometerUpdates() = 0;
};

// One accelerometer sample in g; timestamp in seconds of the clock's
// monotonic scale.
struct Acceleration {
  double x = 0;
  double y = 0;
  double z = 0;
  double timestamp = 0;
  bool operator==(const Acceleration&) const = default;
};

using AccelerometerHandler =
    std::function<void(const std::optional<Acceleration>& sample, const std::optional<base::Error>& error)>;

// Samples every accelerometerUpdateInterval seconds between start and stop.
class MotionManager {
 public:
  virtual ~MotionManager();
  virtual void setAccelerometerUpdateInterval(double seconds) = 0;
  virtual double accelerometerUpdateInterval() const = 0;
  virtual bool isAccelerometerAvailable() const = 0;
  virtual void startAccelerometerUpdatesToQueue(std::shared_ptr<DispatchQueue> queue, AccelerometerHandler handler) = 0;
  virtual void stopAccelerometerUpdates() = 0;
};

// The class-level facts and the factories.
class MotionServices {
 public:
  virtual ~MotionServices();

  // The system's major version (17 for "17.2").
  virtual int systemMajorVersion() const = 0;
  // The older step counter's availability.
  virtual bool isStepCounterAvailable() const = 0;
  virtual bool isPedometerStepCountingAvailable() const = 0;
  virtual bool isPedometerDistanceAvailable() const = 0;
  virtual std::shared_ptr<CMStepCounter> makeStepCounter() = 0;
  virtual std::shared_ptr<Pedometer> makePedometer() = 0;
  virtual std::shared_ptr<MotionManager> makeMotionManager() = 0;

  // The phone's services: the installed ones, else a SimulatedMotionServices
  // for the process. Tests install their own (null goes back to a fresh one).
  static std::shared_ptr<MotionServices> device();
  static void install(std::shared_ptr<MotionServices> services);
};

// Forwarding bases: a test overrides just the call it breaks.
class ForwardingCMStepCounter : public CMStepCounter {
 public:
  explicit ForwardingCMStepCounter(std::shared_ptr<CMStepCounter> target) : target_(std::move(target)) {}
  void queryStepCountStartingFromToToQueue(base::Date from, base::Date to, std::shared_ptr<DispatchQueue> queue,
                                           StepQueryHandler handler) override {
    target_->queryStepCountStartingFromToToQueue(from, to, std::move(queue), std::move(handler));
  }
  void startStepCountingUpdatesToQueueUpdateOn(std::shared_ptr<DispatchQueue> queue, int64_t stepCounts,
                                               StepUpdateHandler handler) override {
    target_->startStepCountingUpdatesToQueueUpdateOn(std::move(queue), stepCounts, std::move(handler));
  }
  void stopStepCountingUpdates() override { target_->stopStepCountingUpdates(); }

 protected:
  std::shared_ptr<CMStepCounter> target_;
};

class ForwardingPedometer : public Pedometer {
 public:
  explicit ForwardingPedometer(std::shared_ptr<Pedometer> target) : target_(std::move(target)) {}
  void queryPedometerDataFromDateToDate(base::Date from, base::Date to, PedometerHandler handler) override {
    target_->queryPedometerDataFromDateToDate(from, to, std::move(handler));
  }
  void startPedometerUpdatesFromDate(base::Date from, PedometerHandler handler) override {
    target_->startPedometerUpdatesFromDate(from, std::move(handler));
  }
  void stopPedometerUpdates() override { target_->stopPedometerUpdates(); }

 protected:
  std::shared_ptr<Pedometer> target_;
};

class ForwardingMotionManager : public MotionManager {
 public:
  explicit ForwardingMotionManager(std::shared_ptr<MotionManager> target) : target_(std::move(target)) {}
  void setAccelerometerUpdateInterval(double seconds) override { target_->setAccelerometerUpdateInterval(seconds); }
  double accelerometerUpdateInterval() const override { return target_->accelerometerUpdateInterval(); }
  bool isAccelerometerAvailable() const override { return target_->isAccelerometerAvailable(); }
  void startAccelerometerUpdatesToQueue(std::shared_ptr<DispatchQueue> queue, AccelerometerHandler handler) override {
    target_->startAccelerometerUpdatesToQueue(std::move(queue), std::move(handler));
  }
  void stopAccelerometerUpdates() override { target_->stopAccelerometerUpdates(); }

 protected:
  std::shared_ptr<MotionManager> target_;
};

class ForwardingMotionServices : public MotionServices {
 public:
  explicit ForwardingMotionServices(std::shared_ptr<MotionServices> target) : target_(std::move(target)) {}
  int systemMajorVersion() const override { return target_->systemMajorVersion(); }
  bool isStepCounterAvailable() const override { return target_->isStepCounterAvailable(); }
  bool isPedometerStepCountingAvailable() const override { return target_->isPedometerStepCountingAvailable(); }
  bool isPedometerDistanceAvailable() const override { return target_->isPedometerDistanceAvailable(); }
  std::shared_ptr<CMStepCounter> makeStepCounter() override { return target_->makeStepCounter(); }
  std::shared_ptr<Pedometer> makePedometer() override { return target_->makePedometer(); }
  std::shared_ptr<MotionManager> makeMotionManager() override { return target_->makeMotionManager(); }

 protected:
  std::shared_ptr<MotionServices> target_;
};

}  // namespace platform::motion

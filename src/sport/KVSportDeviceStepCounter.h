#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Date.h"
#include "base/Error.h"
#include "platform/motion/Motion.h"

namespace platform {
class DispatchQueue;
}

// One reading of the phone's step counter; distance in metres, absent with
// the older step counter.
struct KVSportDeviceStepItem {
  base::Date startDate;
  base::Date endDate;
  std::optional<int64_t> numberOfSteps;
  std::optional<double> distance;

  void updateWithPedometerData(const platform::motion::PedometerData& data);
  // "\nstartDate:%@\nendDate:%@\nnumberOfSteps:%@\ndistance:%@\n"; dates as
  // "yyyy-MM-dd HH:mm:ss +0000", absent values as "(null)".
  std::string description() const;
};

// The steps the phone has counted since the run started: the older step
// counter before system 8, the pedometer from 8 on. Handlers run on the
// platform's queues (the counter's own operation queue for the older step
// counter); numberOfSteps may be read from any thread and never decreases
// (answers arriving together never lower it).
class KVSportDeviceStepCounter {
 public:
  using Handler =
      std::function<void(const std::shared_ptr<KVSportDeviceStepItem>& item, const std::optional<base::Error>& error)>;

  static constexpr int64_t kLiveUpdateInterval = 2147483647;  // steps

  // On the phone's motion services unless others are given.
  explicit KVSportDeviceStepCounter(std::shared_ptr<platform::motion::MotionServices> services = nullptr);
  ~KVSportDeviceStepCounter();
  KVSportDeviceStepCounter(const KVSportDeviceStepCounter&) = delete;
  KVSportDeviceStepCounter& operator=(const KVSportDeviceStepCounter&) = delete;

  static bool isStepCountingAvailable();
  static bool isDistanceAvailable();

  // startDate = now. The count is kept: the run's baseline was taken from it.
  void startConfiguration();
  // Live updates from startDate that raise numberOfSteps.
  void startStepCountingUpdates();
  void stopStepCountingUpdates();
  // numberOfSteps at once; the query it starts (startDate to now) may raise
  // it for the next call.
  int64_t queryStepCount();

  // Live updates every `steps` steps; the same item, from startDate, is
  // updated and handed over each time.
  void startStepCountingUpdateOnWithHandler(int64_t steps, Handler handler);
  // One query; a new item with the two dates.
  void queryStepCountStartingFromToWithHandler(base::Date from, base::Date to, Handler handler);

  int64_t numberOfSteps() const { return steps_->load(); }
  base::Date startDate() const;

 private:
  bool olderCounter() const;
  platform::motion::CMStepCounter& stepCounter();
  platform::motion::Pedometer& pedometer();
  std::shared_ptr<platform::DispatchQueue> operationQueue();
  Handler raisingHandler() const;

  std::shared_ptr<platform::motion::MotionServices> services_;
  std::shared_ptr<platform::motion::CMStepCounter> stepCounter_;
  std::shared_ptr<platform::motion::Pedometer> pedometer_;
  std::shared_ptr<platform::DispatchQueue> operationQueue_;
  // Shared with the handlers, which may outlive the counter.
  std::shared_ptr<std::atomic<int64_t>> steps_ = std::make_shared<std::atomic<int64_t>>(0);
  std::atomic<double> startDate_{0};
};

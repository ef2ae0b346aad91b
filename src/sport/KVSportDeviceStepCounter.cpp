/*
 * Counts a run's steps through one of two system interfaces, picked by the system's major version:
 * the older step counter below 8, the pedometer from 8 on. Live updates and one-off queries both
 * fill a KVSportDeviceStepItem and pass it to a handler; for the counter's own use that handler
 * raises one shared atomic, which numberOfSteps reads back. startConfiguration has to come before
 * the live updates and queryStepCount, as both count from the date it sets; without it they would
 * count from 1970.
 */
#include "sport/KVSportDeviceStepCounter.h"

#include <cmath>
#include <ctime>

#include "base/Format.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

using platform::motion::MotionServices;

namespace {

std::string describeDate(base::Date date) {
  // Rounding down puts a time before 1970 in the earlier second: -0.5 becomes -1, shown as
  // 1969-12-31 23:59:59. The conversion must stay in UTC, because the +0000 in the format is fixed
  // text.
  const auto seconds = static_cast<time_t>(std::floor(date.secondsSince1970));
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &utc);
  return text;
}

// Raises the count to `candidate` unless it is already higher: two answers
// arriving together must not let the lower one win.
void raiseTo(std::atomic<int64_t>& count, int64_t candidate) {
  // A failed exchange reloads `current`, so the test runs again against the newer value. With 100
  // stored and 120 and 150 arriving together, once 150 is in, the 120 sees it and gives up.
  int64_t current = count.load();
  while (candidate > current && !count.compare_exchange_weak(current, candidate)) {
  }
}

}  // namespace

void KVSportDeviceStepItem::updateWithPedometerData(const platform::motion::PedometerData& data) {
  startDate = data.startDate;
  endDate = data.endDate;
  numberOfSteps = data.numberOfSteps;
  distance = data.distance;
}

std::string KVSportDeviceStepItem::description() const {
  return base::stringWithFormat("\nstartDate:%@\nendDate:%@\nnumberOfSteps:%@\ndistance:%@\n", describeDate(startDate),
                                describeDate(endDate),
                                numberOfSteps ? std::to_string(*numberOfSteps) : std::string("(null)"),
                                distance ? base::stringWithFormat("%@", *distance) : std::string("(null)"));
}

KVSportDeviceStepCounter::KVSportDeviceStepCounter(std::shared_ptr<MotionServices> services)
    : services_(services ? std::move(services) : MotionServices::device()) {}

KVSportDeviceStepCounter::~KVSportDeviceStepCounter() { stopStepCountingUpdates(); }

bool KVSportDeviceStepCounter::isStepCountingAvailable() {
  auto services = MotionServices::device();
  // The split at 8 has to match olderCounter(), or this would report on an interface that the
  // counter does not use.
  return services->systemMajorVersion() < 8 ? services->isStepCounterAvailable()
                                            : services->isPedometerStepCountingAvailable();
}

bool KVSportDeviceStepCounter::isDistanceAvailable() {
  auto services = MotionServices::device();
  return services->systemMajorVersion() >= 8 && services->isPedometerDistanceAvailable();
}

bool KVSportDeviceStepCounter::olderCounter() const { return services_->systemMajorVersion() < 8; }

platform::motion::CMStepCounter& KVSportDeviceStepCounter::stepCounter() {
  // Made on first use and then kept, so that a stop reaches the same object that was started.
  if (!stepCounter_) stepCounter_ = services_->makeStepCounter();
  return *stepCounter_;
}

platform::motion::Pedometer& KVSportDeviceStepCounter::pedometer() {
  if (!pedometer_) pedometer_ = services_->makePedometer();
  return *pedometer_;
}

std::shared_ptr<platform::DispatchQueue> KVSportDeviceStepCounter::operationQueue() {
  if (!operationQueue_) operationQueue_ = platform::DispatchQueue::create("KVSportDeviceStepCounter");
  return operationQueue_;
}

base::Date KVSportDeviceStepCounter::startDate() const { return base::Date{startDate_.load()}; }

void KVSportDeviceStepCounter::startConfiguration() { startDate_ = platform::Clock::current().now().secondsSince1970; }

KVSportDeviceStepCounter::Handler KVSportDeviceStepCounter::raisingHandler() const {
  std::shared_ptr<std::atomic<int64_t>> steps = steps_;
  return [steps](const std::shared_ptr<KVSportDeviceStepItem>& item, const std::optional<base::Error>& error) {
    // An answer with an error, or without a step count, leaves the total as it is.
    if (!error && item->numberOfSteps) raiseTo(*steps, *item->numberOfSteps);
  };
}

void KVSportDeviceStepCounter::startStepCountingUpdates() {
  // The interval matters to the older counter alone. At 2147483647 steps per update it practically
  // never reports by itself, so there the count rises through queryStepCount.
  startStepCountingUpdateOnWithHandler(kLiveUpdateInterval, raisingHandler());
}

void KVSportDeviceStepCounter::stopStepCountingUpdates() {
  if (olderCounter()) {
    // Tests the member instead of calling stepCounter(), so a stop without a start creates
    // nothing.
    if (stepCounter_) stepCounter_->stopStepCountingUpdates();
    operationQueue_.reset();  // drops what is still queued on it
  } else if (pedometer_) {
    pedometer_->stopPedometerUpdates();
  }
}

int64_t KVSportDeviceStepCounter::queryStepCount() {
  // The answer may come after the return. With 100 counted and an answer of 130 on its way, this
  // call gives 100 and a later one 130.
  queryStepCountStartingFromToWithHandler(startDate(), platform::Clock::current().now(), raisingHandler());
  return numberOfSteps();
}

void KVSportDeviceStepCounter::startStepCountingUpdateOnWithHandler(int64_t steps, Handler handler) {
  // One item serves all updates of this start, so a handler that keeps the pointer sees its values
  // change with the next update.
  auto item = std::make_shared<KVSportDeviceStepItem>();
  item->startDate = startDate();
  if (olderCounter()) {
    stepCounter().startStepCountingUpdatesToQueueUpdateOn(
        operationQueue(), steps,
        [item, handler](int64_t numberOfSteps, base::Date timestamp, const std::optional<base::Error>& error) {
          item->numberOfSteps = numberOfSteps;
          item->endDate = timestamp;
          if (handler) handler(item, error);
        });
  } else {
    pedometer().startPedometerUpdatesFromDate(
        item->startDate, [item, handler](const std::optional<platform::motion::PedometerData>& data,
                                         const std::optional<base::Error>& error) {
          // Without data the item keeps its previous reading and the handler gets it together with
          // the error.
          if (data) item->updateWithPedometerData(*data);
          if (handler) handler(item, error);
        });
  }
}

void KVSportDeviceStepCounter::queryStepCountStartingFromToWithHandler(base::Date from, base::Date to,
                                                                       Handler handler) {
  auto item = std::make_shared<KVSportDeviceStepItem>();
  item->startDate = from;
  item->endDate = to;
  if (olderCounter()) {
    stepCounter().queryStepCountStartingFromToToQueue(
        from, to, operationQueue(), [item, handler](int64_t numberOfSteps, const std::optional<base::Error>& error) {
          item->numberOfSteps = numberOfSteps;
          if (handler) handler(item, error);
        });
  } else {
    pedometer().queryPedometerDataFromDateToDate(
        from, to,
        [item, handler](const std::optional<platform::motion::PedometerData>& data,
                        const std::optional<base::Error>& error) {
          // The pedometer's own dates replace the two that were asked for; the older counter's
          // branch leaves those in place and sets no distance.
          if (data) item->updateWithPedometerData(*data);
          if (handler) handler(item, error);
        });
  }
}

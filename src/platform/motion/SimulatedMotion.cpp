/*
 * Simulates step counters and an accelerometer over a scripted history, driven by Clock and
 * delivered through dispatch queues. The services object holds the shared state under one mutex:
 * step history, prepared query answers, accelerometer script and call counts. The counters and the
 * motion manager it makes refer back to it weakly and go silent once it is gone. A query takes its
 * prepared answer when asked but counts steps when the answer is delivered. Live updates are
 * chains of delayed ticks, each scheduling the next, which end when their UpdateLoop generation is
 * no longer current.
 */
#include "platform/motion/SimulatedMotion.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/Clock.h"
#include "platform/Dispatch.h"

namespace platform::motion {

namespace {

constexpr double kUpdatePeriod = 1.0;  // live step updates look once a second

base::Error notAvailable() { return {kErrorDomain, kErrorNotAvailable, "step counting is not available"}; }

base::Date now() { return Clock::current().now(); }

// Live updates of either counter: a tick a second on `queue` until stopped.
// The generation drops the ticks of an earlier start.
class UpdateLoop {
 public:
  // Starting again replaces the running chain: the caller hands the returned number to its ticks,
  // and those carrying an older number end themselves.
  uint64_t start() {
    std::lock_guard lock(mutex_);
    running_ = true;
    return ++generation_;
  }
  void stop() {
    std::lock_guard lock(mutex_);
    running_ = false;
    ++generation_;
  }
  // Asked at the head of each tick. A tick that has already passed this check still calls its
  // handler once, even if stop() comes in meanwhile.
  bool current(uint64_t generation) const {
    std::lock_guard lock(mutex_);
    return running_ && generation == generation_;
  }

 private:
  mutable std::mutex mutex_;  // guards the two below
  bool running_ = false;
  uint64_t generation_ = 0;
};

class SimulatedStepCounter : public CMStepCounter, public std::enable_shared_from_this<SimulatedStepCounter> {
 public:
  explicit SimulatedStepCounter(std::weak_ptr<SimulatedMotionServices> services) : services_(std::move(services)) {}

  void queryStepCountStartingFromToToQueue(base::Date from, base::Date to, std::shared_ptr<DispatchQueue> queue,
                                           StepQueryHandler handler) override {
    auto services = services_.lock();
    if (!services || !queue || !handler) return;
    // Taken before the availability check, so a query to an unavailable counter is still recorded
    // and still uses up one queued answer.
    const QueryAnswer answer = services->takeQueryAnswer("stepCounter", from, to);
    if (!services->isStepCounterAvailable()) {
      queue->after(0, [handler = std::move(handler)] { handler(0, notAvailable()); });
      return;
    }
    // The handler is dropped uncalled, which plays the query that is never answered.
    if (answer.kind == QueryAnswer::Kind::Never) return;
    std::weak_ptr<SimulatedMotionServices> weak = services_;
    // Steps are counted when the latency has passed, so steps added meanwhile within the range are
    // included.
    queue->after(answer.latency, [weak, answer, from, to, handler = std::move(handler)] {
      auto services = weak.lock();
      if (!services) return;
      if (answer.kind == QueryAnswer::Kind::Fail) return handler(0, answer.error);
      handler(services->stepsBetween(from, to), std::nullopt);
    });
  }

  void startStepCountingUpdatesToQueueUpdateOn(std::shared_ptr<DispatchQueue> queue, int64_t stepCounts,
                                               StepUpdateHandler handler) override {
    auto services = services_.lock();
    if (!services || !queue || !handler) return;
    services->countUpdateStart();
    const uint64_t generation = loop_.start();
    // Counting starts at this moment. The interval is raised to at least 1 because the tick
    // divides by it.
    tick(queue, generation, now(), std::max<int64_t>(stepCounts, 1), 0, std::move(handler));
  }

  void stopStepCountingUpdates() override { loop_.stop(); }

 private:
  // The ticks hold the caller's queue weakly: a queue the caller dropped ends
  // the updates.
  void tick(const std::weak_ptr<DispatchQueue>& queue, uint64_t generation, base::Date from, int64_t every,
            int64_t reported, StepUpdateHandler handler) {
    auto on = queue.lock();
    if (!on) return;
    // A weak reference lets the counter be destroyed while a tick is pending; the tick then finds
    // nothing and the chain ends.
    std::weak_ptr<SimulatedStepCounter> weak = weak_from_this();
    on->after(kUpdatePeriod, [weak, queue, generation, from, every, reported, handler = std::move(handler)]() mutable {
      auto self = weak.lock();
      if (!self || !self->loop_.current(generation)) return;
      auto services = self->services_.lock();
      if (!services) return;
      int64_t next = reported;
      // While counting is unavailable the ticks go on silently and the last report stands, so
      // steps taken meanwhile show up when it returns.
      if (services->isStepCounterAvailable()) {
        const int64_t steps = services->stepsBetween(from, now());
        // Reports when the count passes a multiple of the interval, at most once a tick. With an
        // interval of 10 and nothing reported, 7 steps are silent and 12 are reported as 12; the
        // next report comes at 20 or more, not 22.
        if (steps / every > reported / every) {
          next = steps;
          handler(steps, now(), std::nullopt);
        }
      }
      // Moves the handler on to the next tick, so this must come after the last call to it here.
      self->tick(queue, generation, from, every, next, std::move(handler));
    });
  }

  std::weak_ptr<SimulatedMotionServices> services_;
  UpdateLoop loop_;
};

class SimulatedPedometer : public Pedometer, public std::enable_shared_from_this<SimulatedPedometer> {
 public:
  explicit SimulatedPedometer(std::weak_ptr<SimulatedMotionServices> services)
      : services_(std::move(services)), queue_(DispatchQueue::create("motion.pedometer")) {}

  void queryPedometerDataFromDateToDate(base::Date from, base::Date to, PedometerHandler handler) override {
    auto services = services_.lock();
    if (!services || !handler) return;
    const QueryAnswer answer = services->takeQueryAnswer("pedometer", from, to);
    if (!services->isPedometerStepCountingAvailable()) {
      // Even an immediate refusal goes through the queue, so the handler does not run on the
      // caller's stack.
      queue_->after(0, [handler = std::move(handler)] { handler(std::nullopt, notAvailable()); });
      return;
    }
    if (answer.kind == QueryAnswer::Kind::Never) return;
    std::weak_ptr<SimulatedMotionServices> weak = services_;
    queue_->after(answer.latency, [weak, answer, from, to, handler = std::move(handler)] {
      auto services = weak.lock();
      if (!services) return;
      if (answer.kind == QueryAnswer::Kind::Fail) return handler(std::nullopt, answer.error);
      const int64_t steps = services->stepsBetween(from, to);
      handler(PedometerData{from, to, steps, services->distanceFor(steps)}, std::nullopt);
    });
  }

  void startPedometerUpdatesFromDate(base::Date from, PedometerHandler handler) override {
    auto services = services_.lock();
    if (!services || !handler) return;
    services->countUpdateStart();
    // The initial -1 differs from a count of 0, so the first tick reports even when no step was
    // taken.
    tick(loop_.start(), from, -1, std::move(handler));
  }

  void stopPedometerUpdates() override { loop_.stop(); }

 private:
  void tick(uint64_t generation, base::Date from, int64_t reported, PedometerHandler handler) {
    std::weak_ptr<SimulatedPedometer> weak = weak_from_this();
    queue_->after(kUpdatePeriod, [weak, generation, from, reported, handler = std::move(handler)]() mutable {
      auto self = weak.lock();
      if (!self || !self->loop_.current(generation)) return;
      auto services = self->services_.lock();
      if (!services) return;
      int64_t next = reported;
      if (!services->isPedometerStepCountingAvailable()) {
        // Since -2 also differs from a real count, the first tick after counting returns reports
        // at once, even if the number of steps has not changed.
        if (reported != -2) handler(std::nullopt, notAvailable());
        next = -2;  // told once until it comes back
      } else {
        const base::Date at = now();
        // Counted from the original date each time, so every update carries the whole total rather
        // than the increase.
        const int64_t steps = services->stepsBetween(from, at);
        if (steps != reported) {
          next = steps;
          handler(PedometerData{from, at, steps, services->distanceFor(steps)}, std::nullopt);
        }
      }
      self->tick(generation, from, next, std::move(handler));
    });
  }

  std::weak_ptr<SimulatedMotionServices> services_;
  std::shared_ptr<DispatchQueue> queue_;
  UpdateLoop loop_;
};

class SimulatedMotionManager : public MotionManager, public std::enable_shared_from_this<SimulatedMotionManager> {
 public:
  explicit SimulatedMotionManager(std::weak_ptr<SimulatedMotionServices> services) : services_(std::move(services)) {}

  // The interval is read again whenever a tick is scheduled, so a change leaves the pending sample
  // alone and applies to the one after it.
  void setAccelerometerUpdateInterval(double seconds) override {
    std::lock_guard lock(mutex_);
    interval_ = seconds;
  }
  double accelerometerUpdateInterval() const override {
    std::lock_guard lock(mutex_);
    return interval_;
  }
  bool isAccelerometerAvailable() const override {
    auto services = services_.lock();
    return services && services->accelerometerAvailable();
  }

  void startAccelerometerUpdatesToQueue(std::shared_ptr<DispatchQueue> queue, AccelerometerHandler handler) override {
    auto services = services_.lock();
    if (!services || !queue || !handler) return;
    services->countAccelerometerStart();
    // The start has been counted by now, but without an accelerometer the handler is not called,
    // not even with an error.
    if (!services->accelerometerAvailable()) return;
    tick(queue, loop_.start(), 0, std::move(handler));
  }

  void stopAccelerometerUpdates() override { loop_.stop(); }

 private:
  // Held weakly, as for the step counter.
  void tick(const std::weak_ptr<DispatchQueue>& queue, uint64_t generation, int64_t index,
            AccelerometerHandler handler) {
    auto on = queue.lock();
    if (!on) return;
    std::weak_ptr<SimulatedMotionManager> weak = weak_from_this();
    // Intervals below a millisecond would flood the clock; the platform
    // clamps them too.
    on->after(std::max(accelerometerUpdateInterval(), 0.001),
              [weak, queue, generation, index, handler = std::move(handler)]() mutable {
                auto self = weak.lock();
                if (!self || !self->loop_.current(generation)) return;
                auto services = self->services_.lock();
                if (!services) return;
                // The elapsed time selects within timed segments, while the index, which begins at
                // 0 with each start, selects recorded samples.
                Acceleration sample = services->accelerationAt(services->accelerometerElapsed(), index);
                // Replaces whatever timestamp a recorded sample carried, so delivered times follow
                // the current clock.
                sample.timestamp = Clock::current().monotonicSeconds();
                services->countSample();
                handler(sample, std::nullopt);
                self->tick(queue, generation, index + 1, std::move(handler));
              });
  }

  std::weak_ptr<SimulatedMotionServices> services_;
  mutable std::mutex mutex_;  // guards interval_
  double interval_ = 0.01;
  UpdateLoop loop_;
};

}  // namespace

// The object must be owned by a shared_ptr, because the make functions pass on weak_from_this().
// Without an owner that pointer would be empty and everything they make would stay silent.
std::shared_ptr<SimulatedMotionServices> SimulatedMotionServices::create() {
  return std::shared_ptr<SimulatedMotionServices>(new SimulatedMotionServices());
}

int SimulatedMotionServices::systemMajorVersion() const {
  std::lock_guard lock(mutex_);
  return systemVersion_;
}
bool SimulatedMotionServices::isStepCounterAvailable() const {
  std::lock_guard lock(mutex_);
  return stepsAvailable_;
}
bool SimulatedMotionServices::isPedometerStepCountingAvailable() const {
  std::lock_guard lock(mutex_);
  return stepsAvailable_;
}
bool SimulatedMotionServices::isPedometerDistanceAvailable() const {
  std::lock_guard lock(mutex_);
  return distanceAvailable_;
}
bool SimulatedMotionServices::accelerometerAvailable() const {
  std::lock_guard lock(mutex_);
  return accelerometerAvailable_;
}

std::shared_ptr<CMStepCounter> SimulatedMotionServices::makeStepCounter() {
  return std::make_shared<SimulatedStepCounter>(weak_from_this());
}
std::shared_ptr<Pedometer> SimulatedMotionServices::makePedometer() {
  return std::make_shared<SimulatedPedometer>(weak_from_this());
}
std::shared_ptr<MotionManager> SimulatedMotionServices::makeMotionManager() {
  return std::make_shared<SimulatedMotionManager>(weak_from_this());
}

void SimulatedMotionServices::setSystemMajorVersion(int version) {
  std::lock_guard lock(mutex_);
  systemVersion_ = version;
}
// One switch for both the step counter and the pedometer.
void SimulatedMotionServices::setStepCountingAvailable(bool available) {
  std::lock_guard lock(mutex_);
  stepsAvailable_ = available;
}
void SimulatedMotionServices::setDistanceAvailable(bool available) {
  std::lock_guard lock(mutex_);
  distanceAvailable_ = available;
}
void SimulatedMotionServices::setAccelerometerAvailable(bool available) {
  std::lock_guard lock(mutex_);
  accelerometerAvailable_ = available;
}
void SimulatedMotionServices::setStepLength(double metres) {
  std::lock_guard lock(mutex_);
  stepLength_ = metres;
}

void SimulatedMotionServices::addSteps(base::Date at, int64_t steps) {
  std::lock_guard lock(mutex_);
  const double when = at.secondsSince1970;
  // Keeps the history sorted by time, as the searches in stepsBetween() need. An entry with the
  // same time as others goes after them.
  auto place = std::upper_bound(history_.begin(), history_.end(), when,
                                [](double t, const Counted& entry) { return t < entry.at; });
  // The position is kept as an index because the insertion invalidates the iterator.
  const size_t from = static_cast<size_t>(place - history_.begin());
  history_.insert(place, Counted{when, steps, 0});
  // The running totals from the new entry on (the end alone for a walk).
  for (size_t i = from; i < history_.size(); ++i) {
    // Entries of 3 and 5 steps have totals 3 and 8; putting 2 between them gives 3, 5 and 10.
    history_[i].total = (i == 0 ? 0 : history_[i - 1].total) + history_[i].steps;
  }
}

// Must not hold mutex_, since addSteps() locks it for each entry. Steps may be laid down ahead of
// the clock; stepsBetween() leaves them out until their time comes.
void SimulatedMotionServices::walk(base::Date from, double seconds, double stepsPerSecond) {
  int64_t counted = 0;
  for (int i = 1; i <= static_cast<int>(seconds); ++i) {
    // Rounding the running total instead of each second keeps fractions from being lost: 1.5 steps
    // a second for 4 seconds gives totals 1, 3, 4 and 6, added as 1, 2, 1 and 2. A last partial
    // second adds nothing.
    const auto total = static_cast<int64_t>(std::floor(stepsPerSecond * i));
    addSteps(from.dateByAddingTimeInterval(i), total - counted);
    counted = total;
  }
}

int64_t SimulatedMotionServices::stepsBetween(base::Date from, base::Date to) const {
  // Steps dated later than the current time are not counted, even if the range reaches beyond it.
  const double limit = std::min(to.secondsSince1970, Clock::current().now().secondsSince1970);
  std::lock_guard lock(mutex_);
  // The live counters ask once a second over a whole walk: two searches and
  // the running totals, not a pass over the history.
  const auto after = [&](double t) {
    return std::upper_bound(history_.begin(), history_.end(), t,
                            [](double v, const Counted& entry) { return v < entry.at; });
  };
  // Both searches stop past equal times, so an entry exactly at the start is left out and one
  // exactly at the end is counted. Ranges that meet at a date therefore do not count its steps
  // twice.
  const auto first = after(from.secondsSince1970);
  const auto end = after(limit);
  // Covers an empty history, a range without entries and reversed dates, and ensures that there is
  // an entry before end to read below.
  if (end <= first) return 0;
  const int64_t before = first == history_.begin() ? 0 : std::prev(first)->total;
  // With totals 1, 3, 4 and 6 at seconds 1 to 4, the range from 1 to 3 gives 4 - 1 = 3 steps.
  return std::prev(end)->total - before;
}

void SimulatedMotionServices::setQueryAnswer(QueryAnswer answer) {
  std::lock_guard lock(mutex_);
  defaultAnswer_ = std::move(answer);
}

// Added behind the answers still waiting, and shared by both kinds of counter in the order their
// queries come.
void SimulatedMotionServices::queueQueryAnswers(std::vector<QueryAnswer> answers) {
  std::lock_guard lock(mutex_);
  for (QueryAnswer& a : answers) queuedAnswers_.push_back(std::move(a));
}

QueryAnswer SimulatedMotionServices::takeQueryAnswer(const std::string& kind, base::Date from, base::Date to) {
  std::lock_guard lock(mutex_);
  queries_.push_back({kind, from, to});
  // Queued answers serve one query each; the default then serves every further query without being
  // used up.
  if (queuedAnswers_.empty()) return defaultAnswer_;
  QueryAnswer answer = std::move(queuedAnswers_.front());
  queuedAnswers_.pop_front();
  return answer;
}

void SimulatedMotionServices::playAccelerometerScript(std::vector<AccelerometerSegment> script) {
  std::lock_guard lock(mutex_);
  script_ = std::move(script);
  // Restarts the script's time at zero. The sample index belongs to the running updates and is not
  // reset here.
  scriptOrigin_ = Clock::current().monotonicSeconds();
}

double SimulatedMotionServices::accelerometerElapsed() const {
  std::lock_guard lock(mutex_);
  // Rounded to the microsecond, as the location routes are.
  return std::round((Clock::current().monotonicSeconds() - scriptOrigin_) * 1e6) / 1e6;
}

// Walks the script in order and returns from the first segment that covers the sample. Timed
// segments are matched by elapsed seconds and recorded ones by index, and a recorded segment adds
// nothing to the start time of those after it.
Acceleration SimulatedMotionServices::accelerationAt(double elapsed, int64_t index) const {
  std::lock_guard lock(mutex_);
  const Acceleration gravity{0, -1, 0, 0};
  double start = 0;
  int64_t recordedBefore = 0;
  for (const AccelerometerSegment& s : script_) {
    if (s.kind == AccelerometerSegment::Kind::Recorded) {
      // With recorded segments of 3 and 4 samples, index 5 is past the first and becomes position
      // 2 in the second.
      const int64_t at = index - recordedBefore;
      if (at >= 0 && at < static_cast<int64_t>(s.samples.size())) return s.samples[static_cast<size_t>(at)];
      recordedBefore += static_cast<int64_t>(s.samples.size());
      continue;
    }
    if (elapsed < start + s.seconds) {
      if (s.kind == AccelerometerSegment::Kind::Idle) return gravity;
      const double phase = 2 * M_PI * s.cadence / 2 * (elapsed - start);  // one bounce every two steps
      // At a cadence of 2 the phase makes one turn a second: x and z sway once while y, at twice
      // the phase, moves up and down twice around -1.
      return {0.05 * std::sin(phase), -1 + s.amplitude * std::sin(2 * phase), 0.1 * std::cos(phase), 0};
    }
    start += s.seconds;
  }
  // Past the end of the script, or without one, the phone lies still and feels gravity alone.
  return gravity;
}

std::optional<double> SimulatedMotionServices::distanceFor(int64_t steps) const {
  std::lock_guard lock(mutex_);
  if (!distanceAvailable_) return std::nullopt;
  return static_cast<double>(steps) * stepLength_;
}

// Returns a copy, so the caller can go through it while further queries are recorded.
std::vector<SimulatedMotionServices::QueryRecord> SimulatedMotionServices::queries() const {
  std::lock_guard lock(mutex_);
  return queries_;
}
int SimulatedMotionServices::updateStarts() const {
  std::lock_guard lock(mutex_);
  return updateStarts_;
}
int SimulatedMotionServices::accelerometerStarts() const {
  std::lock_guard lock(mutex_);
  return accelerometerStarts_;
}
int64_t SimulatedMotionServices::samplesDelivered() const {
  std::lock_guard lock(mutex_);
  return samples_;
}
// Counts the calls to start on both counters, including those that replace a running chain, not
// the chains now alive.
void SimulatedMotionServices::countUpdateStart() {
  std::lock_guard lock(mutex_);
  ++updateStarts_;
}
void SimulatedMotionServices::countAccelerometerStart() {
  std::lock_guard lock(mutex_);
  ++accelerometerStarts_;
}
void SimulatedMotionServices::countSample() {
  std::lock_guard lock(mutex_);
  ++samples_;
}

}  // namespace platform::motion

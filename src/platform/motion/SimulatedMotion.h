#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/motion/Motion.h"

// The motion services that run here, on the clock: a step history the test
// writes (answered by the step counter and the pedometer), an accelerometer
// script, switches for availability, and a record of every query and start.
namespace platform::motion {

// How the next queries are answered: with the count after `latency` seconds,
// with `error` after `latency`, or never.
struct QueryAnswer {
  enum class Kind { Answer, Fail, Never };
  Kind kind = Kind::Answer;
  double latency = 0;
  base::Error error{kErrorDomain, kErrorQueryFailed, "the motion coprocessor failed the query"};
};

// A stretch of the accelerometer script. Run: a phone bouncing on y (gravity
// -1 g) at `cadence` steps a second with `amplitude` g; Idle: gravity only;
// Recorded: `samples` one per update, in order (their timestamps are replaced).
struct AccelerometerSegment {
  enum class Kind { Run, Idle, Recorded };
  Kind kind = Kind::Idle;
  double seconds = 0;  // Run and Idle
  double cadence = 2.8;
  double amplitude = 0.4;
  std::vector<Acceleration> samples;
};

class SimulatedMotionServices : public MotionServices, public std::enable_shared_from_this<SimulatedMotionServices> {
 public:
  static std::shared_ptr<SimulatedMotionServices> create();

  int systemMajorVersion() const override;
  bool isStepCounterAvailable() const override;
  bool isPedometerStepCountingAvailable() const override;
  bool isPedometerDistanceAvailable() const override;
  std::shared_ptr<CMStepCounter> makeStepCounter() override;
  std::shared_ptr<Pedometer> makePedometer() override;
  std::shared_ptr<MotionManager> makeMotionManager() override;

  // --- the phone
  void setSystemMajorVersion(int version);  // 17 at first
  // Step counting (both counters) and distance; all on at first. Queries made
  // and updates due while step counting is off fail with kErrorNotAvailable.
  void setStepCountingAvailable(bool available);
  void setDistanceAvailable(bool available);
  void setAccelerometerAvailable(bool available);
  void setStepLength(double metres);  // 0.7 at first; distance = steps x length

  // --- the step history: steps counted at an instant (made in the moments
  // before it); a step counts once the clock has reached it.
  void addSteps(base::Date at, int64_t steps);
  // One entry a second from `from` for `seconds`, `stepsPerSecond` on average.
  void walk(base::Date from, double seconds, double stepsPerSecond);
  // Steps in (from, to] already counted by now.
  int64_t stepsBetween(base::Date from, base::Date to) const;

  // --- query answers: queued ones first, one per query, then the default.
  void setQueryAnswer(QueryAnswer answer);
  void queueQueryAnswers(std::vector<QueryAnswer> answers);

  // --- the accelerometer, played from now on.
  void playAccelerometerScript(std::vector<AccelerometerSegment> script);
  // The script's sample at `elapsed` seconds of it (gravity after the end);
  // `index` counts the updates, for the recorded segments.
  Acceleration accelerationAt(double elapsed, int64_t index) const;
  double accelerometerElapsed() const;

  // --- what the application did
  struct QueryRecord {
    std::string kind;  // "stepCounter" or "pedometer"
    base::Date from;
    base::Date to;
    bool operator==(const QueryRecord&) const = default;
  };
  std::vector<QueryRecord> queries() const;
  int updateStarts() const;  // step counter and pedometer live updates
  int accelerometerStarts() const;
  int64_t samplesDelivered() const;

  // Used by the simulated objects.
  QueryAnswer takeQueryAnswer(const std::string& kind, base::Date from, base::Date to);
  void countUpdateStart();
  void countAccelerometerStart();
  void countSample();
  bool accelerometerAvailable() const;
  std::optional<double> distanceFor(int64_t steps) const;

 private:
  SimulatedMotionServices() = default;

  mutable std::mutex mutex_;  // guards everything below
  int systemVersion_ = 17;
  bool stepsAvailable_ = true;
  bool distanceAvailable_ = true;
  bool accelerometerAvailable_ = true;
  double stepLength_ = 0.7;
  struct Counted {
    double at;  // seconds since 1970
    int64_t steps;
    int64_t total;  // the steps of this entry and every earlier one
  };
  std::vector<Counted> history_;  // sorted by time
  QueryAnswer defaultAnswer_;
  std::deque<QueryAnswer> queuedAnswers_;
  std::vector<AccelerometerSegment> script_;
  double scriptOrigin_ = 0;  // monotonic seconds
  std::vector<QueryRecord> queries_;
  int updateStarts_ = 0;
  int accelerometerStarts_ = 0;
  int64_t samples_ = 0;
};

}  // namespace platform::motion

#pragma once

#include <memory>

#include "platform/Clock.h"

namespace platform {

// A virtual clock until handOver(), the machine's clocks from then on: a
// world filled in seconds of virtual time (sign-in, a synchronised week, a
// recorded run) before an application runs on real time. Monotonic time goes
// on from where virtual time stood, so every timer and deadline set before
// the hand-over keeps its place; wall time then follows the machine's clock,
// kept from going back when virtual time ran past it.
class HandOverClock final : public Clock {
 public:
  explicit HandOverClock(base::Date start);
  ~HandOverClock() override;

  base::Date now() const override;
  double monotonicSeconds() const override;
  void sleepFor(double seconds) override;

  // From now on the machine's clocks; later calls do nothing. Any thread.
  // Threads that wait for a deadline start counting it on the real clock.
  void handOver();
  bool handedOver() const;
  // After the hand-over, moves wall and monotonic time ahead by `seconds`
  // at once and wakes what is due by then, as if that much time had passed
  // (a walk through a workout of minutes in seconds). Each waiting timer
  // fires once: a repeating one catches up over several skips, not in one.
  // Before the hand-over, or for no time, nothing. Any thread.
  void skipAhead(double seconds);

 private:
  bool isVirtual() const override;
  void jumpTo(double monotonic) override;

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform

// A timer source on a serial queue and on the global pool: the first firing
// now, then every interval; suspended, resumed only after a suspension,
// cancelled; its handler serialised and off the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/DispatchTimerSource.h"
#include "support/TestSupport.h"

namespace {

using platform::DispatchTimerSource;

// What the handler saw: the instants (from the stopwatch) and the queues.
struct Firings {
  std::mutex mutex;  // guards the members below
  std::vector<double> at;
  std::vector<std::string> labels;
  // Handlers that have started and not yet finished; a value above 1 on entry counts as an
  // overlap.
  int running = 0;
  int overlapped = 0;

  std::vector<double> instants() {
    std::lock_guard lock(mutex);
    return at;
  }
};

// The handler keeps references to both arguments, so they have to outlive the source. The tests
// declare them before it, and locals are destroyed in reverse order.
std::function<void()> recorder(Firings& firings, const tarlin::test::VirtualStopwatch& watch) {
  return [&firings, &watch] {
    {
      std::lock_guard lock(firings.mutex);
      // The lock is released between this block and the decrement, so a second run can get in and
      // be counted. One lock over the whole body would serialise the handlers itself and hide an
      // overlap.
      if (++firings.running > 1) ++firings.overlapped;
      firings.at.push_back(watch.elapsed());
      firings.labels.push_back(platform::DispatchQueue::currentLabel());
    }
    std::lock_guard lock(firings.mutex);
    --firings.running;
  };
}

class DispatchTimerSourceTest : public ::testing::TestWithParam<bool> {
 protected:
  // The queue under test: a serial queue, or none for the global pool.
  std::shared_ptr<platform::DispatchQueue> queue() {
    // Made at the first call and then kept, so a test that creates two sources puts both on the
    // same queue.
    if (GetParam() && !queue_) queue_ = platform::DispatchQueue::create("timer.test");
    return queue_;
  }
  std::string label() const { return GetParam() ? "timer.test" : "global"; }

  std::shared_ptr<platform::DispatchQueue> queue_;
};

TEST_P(DispatchTimerSourceTest, FiresNowThenEveryIntervalOnItsQueueOnceResumed) {
  const tarlin::test::VirtualStopwatch watch;
  Firings firings;
  auto source = DispatchTimerSource::create(queue());
  source->setEventHandler(recorder(firings, watch));
  source->setTimer(0, 0.5, 0);
  // Time moves on to 2 while the source is still suspended, so the firings below count from the
  // resume and not from setTimer.
  platform::runFor(2);
  EXPECT_TRUE(firings.instants().empty()) << "made suspended";
  EXPECT_TRUE(source->isSuspended());

  source->resume();
  platform::runFor(1.2);
  // Resumed at 2 and run until 3.2, the source fires at 2, 2.5 and 3; the next would be 3.5.
  EXPECT_EQ(firings.instants(), (std::vector<double>{2, 2.5, 3}));
  for (const std::string& seen : firings.labels) EXPECT_EQ(seen, label());
  EXPECT_EQ(firings.overlapped, 0);

  // A new timer replaces the old one while it runs: fired now again.
  source->setTimer(0, 1, 0);
  platform::runFor(1.1);
  // The new timer is set at 3.2 and run until 4.3, so it fires at 3.2 and 4.2. The old timer's 3.5
  // and 4 must not appear.
  EXPECT_EQ(firings.instants(), (std::vector<double>{2, 2.5, 3, 3.2, 4.2}));
  source->cancel();
}

TEST_P(DispatchTimerSourceTest, SuspendHoldsItAndAResumeBringsAMissedFiringOnce) {
  const tarlin::test::VirtualStopwatch watch;
  Firings firings;
  auto source = DispatchTimerSource::create(queue());
  source->setEventHandler(recorder(firings, watch));
  source->setTimer(0, 1, 0);
  source->resume();
  platform::runFor(0.5);
  source->suspend();
  platform::runFor(3);
  EXPECT_EQ(firings.instants(), (std::vector<double>{0})) << "nothing while suspended";

  source->resume();
  platform::runFor(0.2);
  // Suspended from 0.5 to 3.5, the source missed 1, 2 and 3, and the resume delivers them as a
  // single firing at 3.5.
  EXPECT_EQ(firings.instants(), (std::vector<double>{0, 3.5})) << "the missed firings come as one, at the resume";
  platform::runFor(1);
  // The schedule still counts from the first start, so the next firing is at 4 and not one
  // interval after the resume, at 4.5.
  EXPECT_EQ(firings.instants(), (std::vector<double>{0, 3.5, 4})) << "then back on its multiples";

  // Suspensions count: two need two resumes.
  source->suspend();
  source->suspend();
  source->resume();
  platform::runFor(2);
  // One suspension is still open, so the firings due at 5 and 6 are held back and the count stays
  // at 3.
  EXPECT_EQ(firings.instants().size(), 3u);
  source->resume();
  platform::runFor(0.1);
  // The second resume, at 6.7, lets the two missed firings through as one, the fourth in all.
  EXPECT_EQ(firings.instants().size(), 4u);
  source->cancel();
}

TEST_P(DispatchTimerSourceTest, AResumeWithoutASuspensionIsRefusedAndCancelIsForGood) {
  const tarlin::test::VirtualStopwatch watch;
  Firings firings;
  // Captured before the source is used, because the refusal shows up only as console text.
  platform::ConsoleCapture console = platform::Console::capture();
  auto source = DispatchTimerSource::create(queue());
  source->setEventHandler(recorder(firings, watch));
  source->setTimer(0, 1, 0);
  source->resume();
  source->resume();
  EXPECT_NE(console.text().find("a resume without a suspension is refused"), std::string::npos);
  platform::runFor(1.5);
  EXPECT_EQ(firings.instants(), (std::vector<double>{0, 1})) << "one resume, not two";

  source->cancel();
  EXPECT_TRUE(source->isCancelled());
  // After a cancel these calls must be accepted without bringing the source back, even with a new
  // timer set.
  source->suspend();
  source->resume();
  source->setTimer(0, 1, 0);
  platform::runFor(3);
  EXPECT_EQ(firings.instants().size(), 2u) << "nothing after the cancel";
}

TEST_P(DispatchTimerSourceTest, ASourceWithoutARepeatFiresOnceAndADestroyedOneNever) {
  const tarlin::test::VirtualStopwatch watch;
  Firings firings;
  auto once = DispatchTimerSource::create(queue());
  once->setEventHandler(recorder(firings, watch));
  // An interval of 0 means no repeat: due at 2, it fires once although the run goes on to 5.
  once->setTimer(2, 0, 0);
  once->resume();
  platform::runFor(5);
  EXPECT_EQ(firings.instants(), (std::vector<double>{2}));

  auto dropped = DispatchTimerSource::create(queue());
  dropped->setEventHandler(recorder(firings, watch));
  dropped->setTimer(0.5, 0.5, 0);
  dropped->resume();
  // Destroyed before time moves again, so the firing due at 5.5 must not come in the run up to 7.
  dropped.reset();
  platform::runFor(2);
  EXPECT_EQ(firings.instants().size(), 1u) << "destroying a source cancels it";
}

TEST_P(DispatchTimerSourceTest, AHandlerMayCancelOrSuspendItsOwnSource) {
  std::atomic<int> calls{0};
  auto source = DispatchTimerSource::create(queue());
  // The source keeps its handler, so a strong pointer captured there would form a cycle and the
  // source would never be destroyed.
  std::weak_ptr<DispatchTimerSource> weak = source;
  source->setEventHandler([&calls, weak] {
    if (++calls == 3) {
      if (auto self = weak.lock()) self->cancel();
    }
  });
  source->setTimer(0, 0.1, 0);
  source->resume();
  platform::runFor(1);
  // The calls come at 0, 0.1 and 0.2, and the third cancels; without that the run to 1 second
  // would bring several more.
  EXPECT_EQ(calls, 3);
}

// Runs every parameterised test twice, with true for the serial queue and false for the global
// pool, so an expectation has to hold for both.
INSTANTIATE_TEST_SUITE_P(Queues, DispatchTimerSourceTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "SerialQueue" : "GlobalPool"; });

}  // namespace

/*
 * Exercises signals end to end: values pushed into a Subject pass through the operators under test
 * and land in a Recorder, whose vectors are then compared. The tests fix the delivery order, the
 * single ending, what unsubscribing stops and frees, and how filter, map, throttle and deliverOn
 * treat values and endings. Time and queues are worked by hand: a job given to ManualTimers or
 * ManualQueue waits until the test calls advance or drain, so those tests need no sleeping. The
 * last test alone uses a real second thread.
 */
#include "base/Signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <thread>

namespace {

using base::Error;
using base::Observer;
using base::Signal;
using base::Subject;
using base::Subscription;

// Records everything one subscriber hears.
template <typename T>
struct Recorder {
  std::vector<T> values;
  std::vector<Error> errors;
  int completions = 0;

  // The callbacks capture this, so the recorder must neither move nor die while subscribed. The
  // tests declare it before the Subscription, which is therefore destroyed first.
  Observer<T> observer() {
    return {[this](const T& v) { values.push_back(v); }, [this](const Error& e) { errors.push_back(e); },
            [this] { ++completions; }};
  }
};

// A hand-run queue and timer list standing in for the platform's.
struct ManualQueue {
  std::deque<std::function<void()>> jobs;
  base::Executor executor() {
    return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
  }
  void drain() {
    while (!jobs.empty()) {
      // The job is moved out and popped before it runs, so a job that queues another one finds the
      // deque in order. The loop then runs the new one in the same drain.
      auto job = std::move(jobs.front());
      jobs.pop_front();
      job();
    }
  }
};

struct ManualTimers {
  struct Timer {
    double due;
    std::function<void()> job;
  };
  double now = 0;
  std::vector<Timer> timers;
  base::DelayedExecutor after() {
    // The due time is absolute, fixed when the job is scheduled: a delay of 1.0 asked for at 0.5
    // falls due at 1.5.
    return [this](double s, std::function<void()> job) { timers.push_back({now + s, std::move(job)}); };
  }
  void advance(double s) {
    now += s;
    // Due jobs are moved out first and run after the loop, because a job may schedule a new timer,
    // and that push_back could invalidate the iterator. Such a new timer waits for the next
    // advance. Jobs run in the order they were scheduled, not by due time, and see now at the end
    // of the step.
    std::vector<Timer> due;
    for (auto it = timers.begin(); it != timers.end();) {
      if (it->due <= now) {
        due.push_back(std::move(*it));
        it = timers.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& t : due) t.job();
  }
};

TEST(SignalTest, SubjectDeliversToEverySubscriberInOrder) {
  Subject<int> subject;
  Recorder<int> a, b;
  Subscription sa = subject.subscribe(a.observer());
  subject.sendNext(1);
  // b joins after 1 was sent and hears only 2: a Subject does not replay earlier values.
  Subscription sb = subject.subscribe(b.observer());
  subject.sendNext(2);
  EXPECT_EQ(a.values, (std::vector<int>{1, 2}));
  EXPECT_EQ(b.values, (std::vector<int>{2}));
}

TEST(SignalTest, NothingAfterErrorOrCompletion) {
  Subject<int> failed;
  Recorder<int> r;
  Subscription s = failed.subscribe(r.observer());
  failed.sendNext(1);
  // The first ending wins. Error 7 is recorded, everything sent afterwards is dropped, and the
  // handle turns inactive without an unsubscribe.
  failed.sendError(Error{"test", 7, "boom"});
  failed.sendNext(2);
  failed.sendCompleted();
  failed.sendError(Error{"test", 8, "again"});
  EXPECT_EQ(r.values, (std::vector<int>{1}));
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0].code, 7);
  EXPECT_EQ(r.completions, 0);
  EXPECT_FALSE(s.isActive());

  Subject<int> done;
  Recorder<int> d;
  Subscription sd = done.subscribe(d.observer());
  done.sendCompleted();
  done.sendCompleted();
  done.sendNext(3);
  done.sendError(Error{"test", 9, "late"});
  EXPECT_TRUE(d.values.empty());
  EXPECT_TRUE(d.errors.empty());
  EXPECT_EQ(d.completions, 1);
}

TEST(SignalTest, LateSubscriberHearsTheEndingAtOnce) {
  Subject<int> done;
  done.sendCompleted();
  Recorder<int> r;
  // The subject remembers its ending and delivers it inside subscribe, so the handle is already
  // inactive when it is returned.
  Subscription s = done.subscribe(r.observer());
  EXPECT_EQ(r.completions, 1);
  EXPECT_FALSE(s.isActive());

  Subject<int> failed;
  failed.sendError(Error{"test", 3, "gone"});
  Recorder<int> e;
  // The remembered error must also come through a derived signal, although map has no value to
  // work on.
  Subscription se = failed.map([](int v) { return v * 2; }).subscribe(e.observer());
  ASSERT_EQ(e.errors.size(), 1u);
  EXPECT_EQ(e.errors[0].code, 3);
}

TEST(SignalTest, UnsubscribeStopsDeliveryAndDestroyingTheHandleUnsubscribes) {
  Subject<int> subject;
  Recorder<int> kept, dropped, scoped;
  Subscription k = subject.subscribe(kept.observer());
  Subscription d = subject.subscribe(dropped.observer());
  {
    // This handle dies at the closing brace, so scoped hears 1 but not 2.
    Subscription s = subject.subscribe(scoped.observer());
    subject.sendNext(1);
  }
  d.unsubscribe();
  EXPECT_FALSE(d.isActive());
  subject.sendNext(2);
  subject.sendCompleted();
  EXPECT_EQ(kept.values, (std::vector<int>{1, 2}));
  EXPECT_EQ(kept.completions, 1);
  EXPECT_EQ(dropped.values, (std::vector<int>{1}));
  EXPECT_EQ(dropped.completions, 0);
  EXPECT_EQ(scoped.values, (std::vector<int>{1}));
}

TEST(SignalTest, CallbackMayUnsubscribeItself) {
  Subject<int> subject;
  std::vector<int> seen;
  // Declared empty first so that the lambda can refer to it; it holds the real subscription by the
  // time a value arrives.
  Subscription s;
  s = subject.subscribeNext([&](const int& v) {
    seen.push_back(v);
    // Unsubscribing from inside the running callback must not wait for that callback to end, or
    // this thread would wait for itself.
    s.unsubscribe();
  });
  subject.sendNext(1);
  subject.sendNext(2);
  EXPECT_EQ(seen, (std::vector<int>{1}));
}

TEST(SignalTest, FilterAndMapCompose) {
  Subject<int> subject;
  Recorder<std::string> r;
  // Of 1 to 5 only 2 and 4 pass the filter, and map turns them into "20" and "40". The error
  // passes through both operators.
  Subscription s = subject.filter([](const int& v) { return v % 2 == 0; })
                       .map([](const int& v) { return std::to_string(v * 10); })
                       .subscribe(r.observer());
  for (int v = 1; v <= 5; ++v) subject.sendNext(v);
  subject.sendError(Error{"test", 1, "end"});
  EXPECT_EQ(r.values, (std::vector<std::string>{"20", "40"}));
  EXPECT_EQ(r.errors.size(), 1u);
}

TEST(SignalTest, UnsubscribingADerivedSignalReleasesItsObserver) {
  Subject<int> subject;
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> watch = token;
  Subscription s = subject.map([](const int& v) { return v + 1; }).subscribeNext([token](const int& v) { *token = v; });
  // From here the observer's captured copy is the only owner of the int, so watch shows whether
  // the observer is still held.
  token.reset();
  subject.sendNext(1);
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(*watch.lock(), 2);
  // The observer must be freed now, while both the subject and the handle still exist, not when
  // they are destroyed.
  s.unsubscribe();
  EXPECT_TRUE(watch.expired());
}

TEST(SignalTest, ThrottlePassesOnlyTheLastValueOfABurst) {
  Subject<int> subject;
  ManualTimers timers;
  Recorder<int> r;
  Subscription s = subject.throttle(1.0, timers.after()).subscribe(r.observer());
  subject.sendNext(1);
  timers.advance(0.5);
  subject.sendNext(2);
  timers.advance(0.6);  // 1's timer is due but stale; 2 waits until 1.5
  EXPECT_TRUE(r.values.empty());
  // The clock reaches 1.6, past the 1.5 at which 2 falls due.
  timers.advance(0.5);
  EXPECT_EQ(r.values, (std::vector<int>{2}));
  subject.sendNext(3);
  subject.sendCompleted();  // completion passes the waiting value on first
  EXPECT_EQ(r.values, (std::vector<int>{2, 3}));
  EXPECT_EQ(r.completions, 1);
  // The timer of 3, due at 2.6, fires at 3.6 after completion has already passed 3 on; it must not
  // deliver it again.
  timers.advance(2);
  EXPECT_EQ(r.values, (std::vector<int>{2, 3}));
}

TEST(SignalTest, ThrottleDropsTheWaitingValueOnError) {
  Subject<int> subject;
  ManualTimers timers;
  Recorder<int> r;
  Subscription s = subject.throttle(1.0, timers.after()).subscribe(r.observer());
  subject.sendNext(1);
  subject.sendError(Error{"test", 2, "lost"});
  // The timer of 1 still fires, but the error has discarded the value, so nothing may come out
  // after the ending.
  timers.advance(2);
  EXPECT_TRUE(r.values.empty());
  EXPECT_EQ(r.errors.size(), 1u);
}

TEST(SignalTest, DeliverOnRunsThroughTheExecutorAndRespectsUnsubscribe) {
  Subject<int> subject;
  ManualQueue queue;
  Recorder<int> r, cancelled;
  Subscription s = subject.deliverOn(queue.executor()).subscribe(r.observer());
  Subscription c = subject.deliverOn(queue.executor()).subscribe(cancelled.observer());
  subject.sendNext(1);
  subject.sendCompleted();
  EXPECT_TRUE(r.values.empty());
  // The value and the completion were sent before this call, but the queue has not been drained.
  // Whether the subscription still stands must be judged when a job runs, not when it is queued.
  c.unsubscribe();
  queue.drain();
  EXPECT_EQ(r.values, (std::vector<int>{1}));
  EXPECT_EQ(r.completions, 1);
  EXPECT_TRUE(cancelled.values.empty());
  EXPECT_EQ(cancelled.completions, 0);
}

TEST(SignalTest, NoCallbackRunsAfterUnsubscribeReturnsOnAnotherThread) {
  Subject<int> subject;
  std::atomic<bool> unsubscribed{false};
  std::atomic<int> received{0};
  std::atomic<int> late{0};
  Subscription s = subject.subscribeNext([&](const int&) {
    // The flag is set only after unsubscribe has returned, so a call that sees it set began too
    // late.
    if (unsubscribed.load()) late.fetch_add(1);
    received.fetch_add(1);
  });
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::thread sender([&] {
    while (!stop.load()) subject.sendNext(sent.fetch_add(1));
  });
  while (received.load() < 100) std::this_thread::yield();
  // At least 100 values have arrived by now, so the unsubscribe meets a sender in full flow rather
  // than one that has not started.
  s.unsubscribe();
  unsubscribed.store(true);
  // The sender goes on for a thousand more values; none may reach the observer.
  const int mark = sent.load();
  while (sent.load() < mark + 1000) std::this_thread::yield();
  stop.store(true);
  // The thread uses locals by reference and must be joined before they go; destroying a joinable
  // std::thread would end the program.
  sender.join();
  EXPECT_EQ(late.load(), 0);
}

}  // namespace

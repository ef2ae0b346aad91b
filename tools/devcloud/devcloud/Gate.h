#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace devcloud {

// Holds handler threads until the test opens it, so a test can answer a
// request late without sleeping: the handler calls wait(), the test waits for
// the arrival with waitForArrivals(), checks what it needs and calls open().
// Thread-safe. Once open it stays open; DevCloud::stop() opens every gate the
// cloud made, so a stop never waits on a forgotten gate.
class Gate {
 public:
  // Blocks the calling thread until the gate is open.
  void wait();
  void open();
  bool isOpen() const;
  // Threads that have called wait() so far (held or already let through).
  std::size_t arrivals() const;
  // Blocks until at least `count` threads have called wait(). The limit is a
  // safety net against a test that would otherwise hang, not a timing; false
  // when it ran out.
  bool waitForArrivals(std::size_t count, std::chrono::milliseconds limit = std::chrono::milliseconds(30000));

 private:
  mutable std::mutex mutex_;  // guards open_ and arrivals_
  std::condition_variable changed_;
  bool open_ = false;
  std::size_t arrivals_ = 0;
};

}  // namespace devcloud

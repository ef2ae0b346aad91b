#pragma once

#include <atomic>
#include <cstdint>

#include "platform/Sync.h"

// Tells its holder whether an element sent with a receipt was written. The
// stream signals it once: success when the write completes, failure when the
// element is dropped or the connection ends first. Thread safe.
class XMPPElementReceipt {
 public:
  XMPPElementReceipt() = default;

  void signalSuccess();
  void signalFailure();
  // True when the element was written. Waits up to `timeout` seconds of clock
  // time for the signal; a negative time-out does not wait.
  bool wait(double timeout);

 private:
  // 0 pending; 1 failed; 3 written (bit 1 signalled, bit 2 success).
  std::atomic<uint32_t> atomicFlags_{0};
  platform::Semaphore semaphore_{0};
};

/*
 * Both signals set the flags before raising the semaphore, so a waiter that wakes finds the
 * outcome: 3 passes the > 1 test, 1 does not.
 */
#include "push/XMPPElementReceipt.h"

void XMPPElementReceipt::signalSuccess() {
  atomicFlags_.fetch_or(3);
  semaphore_.signal();
}

void XMPPElementReceipt::signalFailure() {
  atomicFlags_.fetch_or(1);
  semaphore_.signal();
}

bool XMPPElementReceipt::wait(double timeout) {
  if (uint32_t flags = atomicFlags_.fetch_or(0); flags != 0) return flags > 1;
  if (timeout < 0) return false;
  if (!semaphore_.waitFor(timeout)) return false;
  return atomicFlags_.fetch_or(0) > 1;
}

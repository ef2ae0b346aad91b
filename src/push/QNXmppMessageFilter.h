#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

// Remembers the ids of the latest messages handed to the application, so a
// message that arrives twice (as a remote notification and over the long
// connection, or repeated by the service) is handed over once. In memory only.
// Any thread: one select() is one step with respect to any other.
class QNXmppMessageFilter {
 public:
  static constexpr std::size_t kCapacity = 21;

  static QNXmppMessageFilter& sharedSingleton();

  // True when the id was seen before (a repeat does not make it younger). A
  // new non-empty id is recorded, the oldest dropped first once 21 are held;
  // an empty id answers false and is never recorded.
  bool select(const std::string& messageId);

 private:
  std::mutex mutex_;             // guards ids_
  std::deque<std::string> ids_;  // oldest first
};

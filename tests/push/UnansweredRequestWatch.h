#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/HttpTransport.h"

namespace pushtest {

// Forwards to a transport and ends every request still unanswered `limit` of
// real time after it was started: the request is cancelled (its completion
// gets the transport's cancellation error) and noted. Virtual time stands
// still while a request is in flight, so without this a server that never
// answers would hold runUntilIdle for good. The limit is a safety net, not a
// timing: a loopback answer takes a small part of it.
//
// Thread-safe; the watch runs on a thread of its own, outside the test's
// world, and stops with the object.
class UnansweredRequestWatch : public platform::net::ForwardingHttpTransport {
 public:
  UnansweredRequestWatch(std::shared_ptr<platform::net::HttpTransport> target, std::chrono::milliseconds limit);
  ~UnansweredRequestWatch() override;
  UnansweredRequestWatch(const UnansweredRequestWatch&) = delete;
  UnansweredRequestWatch& operator=(const UnansweredRequestWatch&) = delete;

  std::shared_ptr<platform::net::HttpTask> dataTask(platform::net::HttpRequest request, Completion completion) override;

  // "<method> <url>" of every request ended unanswered since the last call, in order.
  std::vector<std::string> takeUnanswered();
  // Ends every request in flight now, as if its limit had passed: a test
  // that holds a request at the server ends it once the server has it,
  // however long the way there took.
  void endInFlight();

 private:
  struct Core;
  static void watch(const std::shared_ptr<Core>& core);
  // Notes and removes the requests in flight whose deadline is before
  // `now`; their tasks, to be cancelled without the lock.
  static std::vector<std::shared_ptr<platform::net::HttpTask>> takeOverdue(Core& core,
                                                                           std::chrono::steady_clock::time_point now);

  std::shared_ptr<Core> core_;
  std::thread watcher_;
};

}  // namespace pushtest

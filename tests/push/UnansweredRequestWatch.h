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

  std::shared_ptr<platform::net::HttpTask> dataTask(platform::net::HttpRequest request,
                                                    Completion completion) override;

  // "<method> <url>" of every request ended unanswered since the last call, in order.
  std::vector<std::string> takeUnanswered();

 private:
  struct Core;
  static void watch(const std::shared_ptr<Core>& core);

  std::shared_ptr<Core> core_;
  std::thread watcher_;
};

}  // namespace pushtest

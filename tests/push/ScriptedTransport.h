#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "base/Error.h"
#include "platform/net/HttpTransport.h"

namespace pushtest {

// A transport that answers each request with the next scripted outcome at
// once, feeding a 2xx body through the request's body sink as the real one
// does, and records every request. With an empty script it forwards to the
// target (when one is given), so a test can fail the first few attempts of a
// real exchange.
class ScriptedTransport : public platform::net::HttpTransport {
 public:
  using Outcome = std::variant<platform::net::HttpResponse, base::Error>;

  explicit ScriptedTransport(std::shared_ptr<platform::net::HttpTransport> target = nullptr)
      : target_(std::move(target)) {}

  void push(Outcome outcome);
  static Outcome reply(std::string body, long status = 200);
  static Outcome failure(long urlCode);

  std::vector<platform::net::HttpRequest> requests() const;

  std::shared_ptr<platform::net::HttpTask> dataTask(platform::net::HttpRequest request, Completion completion) override;

 private:
  std::shared_ptr<platform::net::HttpTransport> target_;
  mutable std::mutex mutex_;  // guards script_, requests_, next_
  std::deque<Outcome> script_;
  std::vector<platform::net::HttpRequest> requests_;
  uint64_t next_ = 1;
};

}  // namespace pushtest

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/Error.h"
#include "platform/net/HttpTypes.h"

namespace platform::net {

// One request handed to a transport: created suspended, so the caller can
// register it before any answer can arrive, then started with resume().
// Every member may be called from any thread.
class HttpTask {
 public:
  using Control = std::function<void(uint64_t taskIdentifier)>;

  HttpTask(uint64_t taskIdentifier, HttpRequest request, Control resume, Control cancel);
  HttpTask(const HttpTask&) = delete;
  HttpTask& operator=(const HttpTask&) = delete;

  // Unique within its transport, counting from 1.
  uint64_t taskIdentifier() const { return taskIdentifier_; }
  const HttpRequest& originalRequest() const { return request_; }
  std::string taskDescription() const;
  void setTaskDescription(std::string description);

  // Starts the request; later calls do nothing.
  void resume();
  // Ends the request with kURLErrorCancelled unless it has already ended.
  // Cancelling a task that was never resumed ends it too.
  void cancel();

 private:
  const uint64_t taskIdentifier_;
  const HttpRequest request_;
  const Control resume_;
  const Control cancel_;
  mutable std::mutex mutex_;  // guards description_ and resumed_
  std::string description_;
  bool resumed_ = false;
};

// A session of HTTP requests with its own settings (time-out, connections per
// host) and its own delivery queue.
//
// Contract: every task's completion is called exactly once, on the session's
// delivery queue, with the response or a transport error (domain
// kURLErrorDomain: time-out, cancellation, no connection). Any HTTP status is
// a response, not an error. Tasks may be created, resumed and cancelled from
// any thread. Destroying the session cancels what is still running; those
// completions are still delivered.
class HttpTransport {
 public:
  using Completion = std::function<void(const HttpResponse& response, const std::optional<base::Error>& error)>;

  virtual ~HttpTransport();
  virtual std::shared_ptr<HttpTask> dataTask(HttpRequest request, Completion completion) = 0;
};

// Forwards to another transport; a test overrides dataTask to refuse one
// request, rewrite an answer or count what is sent.
class ForwardingHttpTransport : public HttpTransport {
 public:
  explicit ForwardingHttpTransport(std::shared_ptr<HttpTransport> target) : target_(std::move(target)) {}
  std::shared_ptr<HttpTask> dataTask(HttpRequest request, Completion completion) override;

 protected:
  HttpTransport& target() { return *target_; }

 private:
  std::shared_ptr<HttpTransport> target_;
};

}  // namespace platform::net

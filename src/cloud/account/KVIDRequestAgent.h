#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::net {
class HttpTask;
}
class KVIDBaseRequest;

// The ID service client's table of running requests: request id -> (data
// task, request). It keeps a request alive until its reply has been handled.
// A request id is the task's description (the request's class name) followed
// by the task's number. Thread safe: starting threads and the reply queue
// reach it.
class KVIDRequestAgent {
 public:
  std::vector<std::string> allRequestIds() const;
  // Files both under a new id and answers it; "" when either is missing.
  std::string requestIdWithDataTaskRequest(const std::shared_ptr<platform::net::HttpTask>& dataTask,
                                           const std::shared_ptr<KVIDBaseRequest>& request);
  std::shared_ptr<platform::net::HttpTask> dataTaskWithRequestId(const std::string& requestId) const;
  std::shared_ptr<KVIDBaseRequest> requestWithRequestId(const std::string& requestId) const;
  void removeRequestId(const std::string& requestId);

 private:
  struct Entry {
    std::shared_ptr<platform::net::HttpTask> task;
    std::shared_ptr<KVIDBaseRequest> request;
  };

  mutable std::mutex mutex_;  // guards requestPool_
  std::map<std::string, Entry> requestPool_;
};

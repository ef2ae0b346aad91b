#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/Date.h"

namespace platform::net {
class HttpTask;
}
class WSBaseRequest;

// The pools of the e-mail account engine's running requests, keyed by request
// id (the task's description, the request's class name, followed by the task's
// number): the request, its data task, and the date it started. An id is
// removed from the request and task pools once its reply has been routed; its
// start date stays while the request object lives, for the start check.
//
// The start check: a request object may start again only when more than its
// requestTTL seconds have passed since its previous start (other objects of the
// same class or address are not held back). With the default requestTTL of
// 2^63 s a request object starts once.
//
// Thread safe: calling threads and the main thread reach it.
class WSRequestAgent {
 public:
  std::vector<std::string> allRequestIds() const;
  // False when the request started too recently to start again; an expired
  // start date is forgotten.
  bool shouldLoadDataTaskRequest(const std::shared_ptr<platform::net::HttpTask>& dataTask,
                                 const std::shared_ptr<WSBaseRequest>& request);
  // Files task, request and now under a new id and answers it; "" when either is missing.
  std::string requestIdWithDataTaskRequest(const std::shared_ptr<platform::net::HttpTask>& dataTask,
                                           const std::shared_ptr<WSBaseRequest>& request);
  // Removes the id from the task and request pools; "" or an unknown id does nothing.
  void removeRequestId(const std::string& requestId);
  std::shared_ptr<platform::net::HttpTask> dataTaskWithRequestId(const std::string& requestId) const;
  std::shared_ptr<WSBaseRequest> requestWithRequestId(const std::string& requestId) const;

  // The request id a task is filed under.
  static std::string requestIdOfTask(const platform::net::HttpTask& dataTask);

 private:
  // Drops the start dates of request objects that are gone (they cannot start again).
  void forgetEndedRequestsLocked();

  mutable std::mutex mutex_;  // guards every pool below
  std::map<std::string, std::shared_ptr<WSBaseRequest>> requestPool_;
  std::map<std::string, std::shared_ptr<platform::net::HttpTask>> taskPool_;
  std::map<std::string, base::Date> lastUpdateDatePool_;
  // Each request object's last start, by request id.
  std::map<std::weak_ptr<WSBaseRequest>, std::string, std::owner_less<std::weak_ptr<WSBaseRequest>>> lastStart_;
};

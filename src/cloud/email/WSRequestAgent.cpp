/*
 * Tracks running requests and decides whether a request object may start again. A start passes
 * shouldLoadDataTaskRequest first, then requestIdWithDataTaskRequest files the task, the request
 * and the time under one id; removeRequestId later drops the first two. The start time is reached
 * in two steps, from the request object through lastStart_ to its id and from there to the date,
 * so those two maps have to change together under mutex_.
 */
#include "cloud/email/WSRequestAgent.h"

#include "cloud/email/WSBaseRequest.h"
#include "platform/net/HttpTransport.h"
#include "platform/Clock.h"

std::string WSRequestAgent::requestIdOfTask(const platform::net::HttpTask& dataTask) {
  // Computed from the task alone, so a finished task leads back to its request: description
  // "Login" and number 7 give "Login7". Both parts must stay unchanged while the task is filed.
  return dataTask.taskDescription() + std::to_string(dataTask.taskIdentifier());
}

std::vector<std::string> WSRequestAgent::allRequestIds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> ids;
  for (const auto& [id, request] : requestPool_) ids.push_back(id);
  return ids;
}

bool WSRequestAgent::shouldLoadDataTaskRequest(const std::shared_ptr<platform::net::HttpTask>& dataTask,
                                               const std::shared_ptr<WSBaseRequest>& request) {
  if (!dataTask || !request) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  forgetEndedRequestsLocked();
  auto last = lastStart_.find(request);
  if (last == lastStart_.end()) return true;
  auto date = lastUpdateDatePool_.find(last->second);
  if (date == lastUpdateDatePool_.end()) return true;
  double since = platform::Clock::current().now().timeIntervalSinceDate(date->second);
  // The limit itself still refuses: with a requestTTL of 5, a restart after 5.0 seconds is held
  // back and one after 5.1 passes.
  if (since <= request->requestTTL()) return false;
  lastUpdateDatePool_.erase(date);
  lastStart_.erase(last);
  return true;
}

std::string WSRequestAgent::requestIdWithDataTaskRequest(const std::shared_ptr<platform::net::HttpTask>& dataTask,
                                                         const std::shared_ptr<WSBaseRequest>& request) {
  if (!dataTask || !request) return {};
  std::string id = requestIdOfTask(*dataTask);
  std::lock_guard<std::mutex> lock(mutex_);
  taskPool_[id] = dataTask;
  requestPool_[id] = request;
  // Once lastStart_ points to the new id, nothing would lead to the old date any more, so it is
  // erased first. Erasing before the write below also keeps the new date if both ids are equal.
  if (auto previous = lastStart_.find(request); previous != lastStart_.end()) {
    lastUpdateDatePool_.erase(previous->second);
  }
  lastUpdateDatePool_[id] = platform::Clock::current().now();
  lastStart_[request] = id;
  return id;
}

void WSRequestAgent::removeRequestId(const std::string& requestId) {
  if (requestId.empty()) return;
  // Released after the lock: the pool may hold the last reference to either.
  std::shared_ptr<platform::net::HttpTask> task;
  std::shared_ptr<WSBaseRequest> request;
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto it = taskPool_.find(requestId); it != taskPool_.end()) {
    // Moving the pointer out first means the erase cannot run the task's destructor while mutex_
    // is held.
    task = std::move(it->second);
    taskPool_.erase(it);
  }
  if (auto it = requestPool_.find(requestId); it != requestPool_.end()) {
    request = std::move(it->second);
    requestPool_.erase(it);
  }
}

std::shared_ptr<platform::net::HttpTask> WSRequestAgent::dataTaskWithRequestId(const std::string& requestId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = taskPool_.find(requestId);
  return it == taskPool_.end() ? nullptr : it->second;
}

std::shared_ptr<WSBaseRequest> WSRequestAgent::requestWithRequestId(const std::string& requestId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = requestPool_.find(requestId);
  return it == requestPool_.end() ? nullptr : it->second;
}

void WSRequestAgent::forgetEndedRequestsLocked() {
  for (auto it = lastStart_.begin(); it != lastStart_.end();) {
    if (it->first.expired()) {
      // The date goes first, because the id that finds it is stored in the entry erased next.
      lastUpdateDatePool_.erase(it->second);
      it = lastStart_.erase(it);
    } else {
      ++it;
    }
  }
}

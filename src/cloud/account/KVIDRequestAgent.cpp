/*
 * Keeps running requests in one map, guarded by one mutex. Lookups return shared pointers, so what
 * a caller has fetched stays alive even when another thread removes the entry meanwhile.
 */
#include "cloud/account/KVIDRequestAgent.h"

#include "platform/net/HttpTransport.h"

std::vector<std::string> KVIDRequestAgent::allRequestIds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> ids;
  for (const auto& [id, entry] : requestPool_) ids.push_back(id);
  return ids;
}

std::string KVIDRequestAgent::requestIdWithDataTaskRequest(const std::shared_ptr<platform::net::HttpTask>& dataTask,
                                                           const std::shared_ptr<KVIDBaseRequest>& request) {
  if (!dataTask || !request) return {};
  // For example, description "KVIDLoginRequest" and number 7 give "KVIDLoginRequest7".
  std::string id = dataTask->taskDescription() + std::to_string(dataTask->taskIdentifier());
  std::lock_guard<std::mutex> lock(mutex_);
  // An entry already filed under the same id is replaced.
  requestPool_[id] = Entry{dataTask, request};
  return id;
}

std::shared_ptr<platform::net::HttpTask> KVIDRequestAgent::dataTaskWithRequestId(const std::string& requestId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = requestPool_.find(requestId);
  // An unknown id answers null, as after removal.
  return it == requestPool_.end() ? nullptr : it->second.task;
}

std::shared_ptr<KVIDBaseRequest> KVIDRequestAgent::requestWithRequestId(const std::string& requestId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = requestPool_.find(requestId);
  return it == requestPool_.end() ? nullptr : it->second.request;
}

void KVIDRequestAgent::removeRequestId(const std::string& requestId) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Erasing an id that is not in the map does nothing, so repeated removal is harmless.
  requestPool_.erase(requestId);
}

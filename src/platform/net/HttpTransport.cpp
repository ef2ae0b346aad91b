/*
 * Implements header lookup and replacement over an ordered field list, and the task handle that
 * starts and cancels a request. The task does no networking: it passes its identifier to the two
 * callbacks its transport supplied.
 */
#include "platform/net/HttpTransport.h"

#include <strings.h>

#include <utility>

namespace platform::net {

namespace {

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::optional<std::string> headerValue(const HttpHeaders& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (sameName(key, name)) return value;
  }
  return std::nullopt;
}

// Setting "a" to 9 in A:1, b:2, a:3 gives a:9, b:2: the first match takes the new spelling and
// value, later ones are erased.
void setHeaderValue(HttpHeaders& headers, const std::string& name, const std::string& value) {
  bool placed = false;
  for (auto it = headers.begin(); it != headers.end();) {
    if (!sameName(it->first, name)) {
      ++it;
    } else if (!placed) {
      it->first = name;
      it->second = value;
      placed = true;
      ++it;
    } else {
      it = headers.erase(it);
    }
  }
  if (!placed) headers.emplace_back(name, value);
}

HttpTask::HttpTask(uint64_t taskIdentifier, HttpRequest request, Control resume, Control cancel)
    : taskIdentifier_(taskIdentifier),
      request_(std::move(request)),
      resume_(std::move(resume)),
      cancel_(std::move(cancel)) {}

std::string HttpTask::taskDescription() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return description_;
}

void HttpTask::setTaskDescription(std::string description) {
  std::lock_guard<std::mutex> lock(mutex_);
  description_ = std::move(description);
}

void HttpTask::resume() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (resumed_) return;
    resumed_ = true;
  }
  // Runs after the lock is released, because the mutex is not recursive and the callback may use
  // the task's description or resume().
  if (resume_) resume_(taskIdentifier_);
}

void HttpTask::cancel() {
  // Keeps no flag here, so repeated calls all reach the transport's callback.
  if (cancel_) cancel_(taskIdentifier_);
}

HttpTransport::~HttpTransport() = default;

std::shared_ptr<HttpTask> ForwardingHttpTransport::dataTask(HttpRequest request, Completion completion) {
  return target_->dataTask(std::move(request), std::move(completion));
}

}  // namespace platform::net

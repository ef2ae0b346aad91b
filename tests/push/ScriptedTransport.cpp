/*
 * Queues outcomes and plays them back in order, one per request. dataTask records the request and
 * takes the front outcome in one locked step, but the answer itself is given later, when the
 * returned task is started. Completions, sinks and the target are called with the mutex released,
 * so they may call back into this object.
 */
#include "ScriptedTransport.h"

#include "platform/net/HttpTypes.h"

namespace pushtest {

void ScriptedTransport::push(Outcome outcome) {
  std::lock_guard lock(mutex_);
  script_.push_back(std::move(outcome));
}

ScriptedTransport::Outcome ScriptedTransport::reply(std::string body, long status) {
  platform::net::HttpResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

ScriptedTransport::Outcome ScriptedTransport::failure(long urlCode) {
  return base::Error{platform::net::kURLErrorDomain, urlCode, "scripted failure"};
}

std::vector<platform::net::HttpRequest> ScriptedTransport::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::shared_ptr<platform::net::HttpTask> ScriptedTransport::dataTask(platform::net::HttpRequest request,
                                                                     Completion completion) {
  std::optional<Outcome> outcome;
  uint64_t id;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    id = next_++;
    if (!script_.empty()) {
      outcome = std::move(script_.front());
      script_.pop_front();
    }
  }
  if (!outcome && target_) return target_->dataTask(std::move(request), std::move(completion));
  // With neither a script nor a target, the request ends as a refused connection instead of
  // hanging.
  if (!outcome) outcome = failure(platform::net::kURLErrorCannotConnectToHost);
  // Captures copies, because request is moved into the task below while the answer still needs its
  // sink.
  auto answer = [request, completion, outcome = *outcome](uint64_t) {
    if (const auto* error = std::get_if<base::Error>(&outcome)) {
      completion(platform::net::HttpResponse{}, *error);
      return;
    }
    platform::net::HttpResponse response = std::get<platform::net::HttpResponse>(outcome);
    if (request.bodySink && response.status >= 200 && response.status < 300) {
      std::string body = std::move(response.body);
      response.body.clear();
      // A 150000-byte body reaches the sink as pieces of 65536, 65536 and 18928 bytes; an empty
      // body never calls it.
      for (size_t at = 0; at < body.size(); at += 65536) {
        if (!request.bodySink(response.status, response.headers, std::string_view(body).substr(at, 65536))) {
          completion(platform::net::HttpResponse{},
                     base::Error{platform::net::kURLErrorDomain, platform::net::kURLErrorUnknown, "sink refused"});
          return;
        }
      }
    }
    completion(response, std::nullopt);
  };
  return std::make_shared<platform::net::HttpTask>(id, std::move(request), answer, nullptr);
}

}  // namespace pushtest

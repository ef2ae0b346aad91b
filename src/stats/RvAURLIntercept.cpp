#include "stats/RvAURLIntercept.h"

#include <strings.h>

#include <atomic>
#include <mutex>

#include "base/SharedInstance.h"
#include "platform/Clock.h"
#include "stats/RvStatSDKController.h"

namespace {

double nowSeconds() { return platform::Clock::current().now().secondsSince1970; }

// One intercepted load: started with resume, measured once when it ends.
struct Load {
  platform::net::HttpRequest request;
  platform::net::HttpTransport::Completion completion;
  platform::net::HttpTransport* transport = nullptr;
  std::mutex mutex;  // guards inner and started
  std::shared_ptr<platform::net::HttpTask> inner;
  bool started = false;
  double start = 0;

  void startLoading(std::shared_ptr<Load> self) {
    std::shared_ptr<platform::net::HttpTask> task;
    {
      std::lock_guard lock(mutex);
      if (started) return;
      started = true;
      start = nowSeconds();
      platform::net::HttpRequest copy = request;
      platform::net::setHeaderValue(copy.headers, kRvAURLMarkerHeader, "");
      inner = task = transport->dataTask(
          std::move(copy), [self](const platform::net::HttpResponse& response,
                                  const std::optional<base::Error>& error) { self->finished(response, error); });
    }
    task->resume();
  }

  void cancel(std::shared_ptr<Load> self) {
    // A load cancelled before it started still ends through the transport,
    // so its completion arrives where the caller expects it.
    startLoading(self);
    std::shared_ptr<platform::net::HttpTask> task;
    {
      std::lock_guard lock(mutex);
      task = inner;
    }
    if (task) task->cancel();
  }

  void finished(const platform::net::HttpResponse& response, const std::optional<base::Error>& error) {
    const double end = nowSeconds();
    const int64_t status = error ? 0 : response.status;
    platform::net::HttpTransport::Completion done = std::move(completion);
    completion = nullptr;
    if (done) done(response, error);
    RvStatSDKController::shareRvStatSDKSingletion()->setNetworkWithURLStartTimeStateCodeDesc(
        RvAURLIntercept::recordedURL(request.url), start, end - start, status, std::nullopt);
  }
};

std::atomic<uint64_t> nextTaskIdentifier{1};

}  // namespace

std::shared_ptr<RvAURLIntercept> RvAURLIntercept::shared() {
  static auto* slot = new base::SharedInstance<RvAURLIntercept>();
  return slot->get();
}

bool RvAURLIntercept::canInitWithRequestStatic(const platform::net::HttpRequest& request) {
  const std::string& url = request.url;
  const size_t colon = url.find(':');
  if (colon == std::string::npos) return false;
  const std::string scheme = url.substr(0, colon);
  if (::strcasecmp(scheme.c_str(), "http") != 0 && ::strcasecmp(scheme.c_str(), "https") != 0) return false;
  return !platform::net::headerValue(request.headers, kRvAURLMarkerHeader).has_value();
}

bool RvAURLIntercept::canInitWithRequest(const platform::net::HttpRequest& request) const {
  return canInitWithRequestStatic(request);
}

std::shared_ptr<platform::net::HttpTask> RvAURLIntercept::taskForRequest(
    platform::net::HttpTransport& transport, platform::net::HttpRequest request,
    platform::net::HttpTransport::Completion completion) {
  auto load = std::make_shared<Load>();
  load->request = request;
  load->completion = std::move(completion);
  load->transport = &transport;
  return std::make_shared<platform::net::HttpTask>(
      nextTaskIdentifier.fetch_add(1), std::move(request), [load](uint64_t) { load->startLoading(load); },
      [load](uint64_t) { load->cancel(load); });
}

std::string RvAURLIntercept::recordedURL(const std::string& url) {
  std::string kept = url.substr(0, url.find_first_of("?#"));
  const size_t authority = kept.find("://");
  if (authority == std::string::npos) return kept;
  const size_t hostStart = authority + 3;
  const size_t pathStart = kept.find('/', hostStart);
  const size_t at = kept.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
  if (at != std::string::npos && at >= hostStart) kept.erase(hostStart, at + 1 - hostStart);
  return kept;
}

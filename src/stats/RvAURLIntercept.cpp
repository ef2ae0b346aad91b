#include "stats/RvAURLIntercept.h"

#include <strings.h>

#include <atomic>
#include <mutex>

#include "base/SharedInstance.h"
#include "platform/Clock.h"
#include "stats/RvStatSDKController.h"

namespace {

double interceptNowSeconds() { return platform::Clock::current().now().secondsSince1970; }

// One intercepted load: the task's resume is the loading system's
// startLoading; the inner connection's answer comes back through the
// connection callbacks, which pass it on to the client (the requester's
// completion); the end of the load, finished, failed or cancelled, is
// stopLoading, which measures it once.
class Interceptor : public std::enable_shared_from_this<Interceptor> {
 public:
  Interceptor(platform::net::HttpTransport& transport, platform::net::HttpRequest request,
              platform::net::HttpTransport::Completion client)
      : transport_(transport), request_(std::move(request)), client_(std::move(client)) {}

  void startLoading() {
    std::shared_ptr<platform::net::HttpTask> connection;
    {
      std::lock_guard lock(mutex_);
      if (started_) return;
      started_ = true;
      nStart_ = interceptNowSeconds();
      platform::net::HttpRequest copy = request_;
      platform::net::setHeaderValue(copy.headers, kRvAURLMarkerHeader, "");
      objConnection_ = connection =
          transport_.dataTask(std::move(copy), [self = shared_from_this()](const platform::net::HttpResponse& response,
                                                                           const std::optional<base::Error>& error) {
            if (error) {
              self->connectionDidFailWithError(*error);
            } else {
              self->connectionDidReceiveResponse(response);
              self->connectionDidReceiveData(response.body);
              self->connectionDidFinishLoading();
            }
            self->stopLoading();
          });
    }
    connection->resume();
  }

  void stopLoading() {
    std::shared_ptr<platform::net::HttpTask> connection;
    {
      std::lock_guard lock(mutex_);
      if (stopped_) return;
      stopped_ = true;
      connection = std::move(objConnection_);
      nEnd_ = interceptNowSeconds();
    }
    // Its completion already ran, or ends the load as cancelled.
    if (connection) connection->cancel();
    RvStatSDKController::shareRvStatSDKSingletion()->setNetworkWithURLStartTimeStateCodeDesc(
        RvAURLIntercept::recordedURL(request_.url), nStart_, nEnd_ - nStart_, nStateCode_, std::nullopt);
  }

  // A cancel before the start still ends through the transport, so the
  // client hears of it where it expects.
  void cancel() {
    startLoading();
    std::shared_ptr<platform::net::HttpTask> connection;
    {
      std::lock_guard lock(mutex_);
      connection = objConnection_;
    }
    if (connection) connection->cancel();
  }

 private:
  // The inner connection's callbacks: each passes its part on to the client.
  void connectionDidReceiveResponse(const platform::net::HttpResponse& response) {
    nStateCode_ = response.status;
    received_ = response;
    received_.body.clear();
  }
  void connectionDidReceiveData(const std::string& data) { received_.body += data; }
  void connectionDidFinishLoading() { tellClient(received_, std::nullopt); }
  // The status stays as it was.
  void connectionDidFailWithError(const base::Error& error) { tellClient(platform::net::HttpResponse{}, error); }

  void tellClient(const platform::net::HttpResponse& response, const std::optional<base::Error>& error) {
    platform::net::HttpTransport::Completion client = std::move(client_);
    client_ = nullptr;
    if (client) client(response, error);
  }

  platform::net::HttpTransport& transport_;
  const platform::net::HttpRequest request_;
  // Touched only by the inner connection's completion, one at a time.
  platform::net::HttpTransport::Completion client_;
  platform::net::HttpResponse received_;
  int64_t nStateCode_ = 0;

  std::mutex mutex_;  // guards the fields below
  std::shared_ptr<platform::net::HttpTask> objConnection_;
  bool started_ = false;
  bool stopped_ = false;
  double nStart_ = 0;
  double nEnd_ = 0;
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

platform::net::HttpRequest RvAURLIntercept::canonicalRequestForRequest(
    const platform::net::HttpRequest& request) const {
  return request;
}

std::shared_ptr<platform::net::HttpTask> RvAURLIntercept::taskForRequest(
    platform::net::HttpTransport& transport, platform::net::HttpRequest request,
    platform::net::HttpTransport::Completion completion) {
  auto interceptor = std::make_shared<Interceptor>(transport, request, std::move(completion));
  return std::make_shared<platform::net::HttpTask>(
      nextTaskIdentifier.fetch_add(1), std::move(request), [interceptor](uint64_t) { interceptor->startLoading(); },
      [interceptor](uint64_t) { interceptor->cancel(); });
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

/*
 * Fetches images with GET requests over an HTTP transport and turns each reply into either the
 * body or an error for the caller's completion. Both load methods end in loadWithHeaders, which
 * builds the request, hands the transport a completion and starts the task. At start-up one loader
 * is registered for both web schemes.
 */
#include "platform/net/WebImageHttpLoader.h"

#include <utility>

#include "platform/net/CurlHttpTransport.h"
#include "platform/Dispatch.h"
#include "platform/web/WebImageDownloader.h"

namespace platform::net {

namespace {
constexpr const char* kSessionLabel = "net.webimage";
}  // namespace

WebImageHttpLoader::WebImageHttpLoader(std::shared_ptr<HttpTransport> transport, size_t maxBytes)
    : transport_(std::move(transport)), maxBytes_(maxBytes) {}

void WebImageHttpLoader::load(const std::string& url, Completion done) { loadWithHeaders(url, {}, std::move(done)); }

void WebImageHttpLoader::loadWithHeaders(const std::string& url, const Headers& headers, Completion done) {
  HttpRequest request;
  request.method = "GET";
  request.headers = headers;
  request.url = url;
  request.maxBodyBytes = maxBytes_;
  // The address is captured by value, since the reply may come after the caller's string is gone.
  auto task = transport_->dataTask(std::move(request), [url, done = std::move(done)](
                                                           const HttpResponse& response,
                                                           const std::optional<base::Error>& error) {
    // A transport error is passed on before the status is looked at; without one, a status such as
    // 304 still counts as a failure.
    if (error) {
      done(*error);
    } else if (response.status < 200 || response.status > 299) {
      done(base::Error{platform::web::kErrorDomain, platform::web::kErrorBadStatus,
                       "HTTP status " + std::to_string(response.status) + " for " + platform::web::addressForLog(url)});
    } else {
      done(response.body);
    }
  });
  task->resume();
}

void WebImageHttpLoader::registerAtStartUp() {
  CurlHttpTransport::Settings settings;
  settings.label = kSessionLabel;
  settings.deliveryQueue = platform::DispatchQueue::create(std::string(kSessionLabel) + ".delivery");
  // One loader serves both schemes, so they share a session and its delivery queue.
  auto loader = std::make_shared<WebImageHttpLoader>(std::make_shared<CurlHttpTransport>(std::move(settings)));
  platform::web::WebImageDownloader::shared().setLoader("http", loader);
  platform::web::WebImageDownloader::shared().setLoader("https", loader);
}

}  // namespace platform::net

#include "cloud/network/KVNetworkApiClient.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "cloud/http/CurlHttpTransport.h"

namespace {

constexpr size_t kDownloadChunk = 64 * 1024;
constexpr long kFileWriteUnknownError = 512;

struct SharedClient {
  std::mutex mutex;  // guards client
  std::shared_ptr<KVNetworkApiClient> client;
};

SharedClient& shared() {
  static auto* s = new SharedClient;
  return *s;
}

std::shared_ptr<cloud::HttpTransport> makeSession() {
  cloud::CurlHttpTransport::Settings settings;
  settings.label = "kv.network.api";
  settings.timeoutSeconds = 60;
  return std::make_shared<cloud::CurlHttpTransport>(std::move(settings));
}

bool bodyInQuery(const std::string& method) { return method == "GET" || method == "HEAD" || method == "DELETE"; }

base::Error writeError(const std::string& path, int error) {
  return base::Error{KVJSONResponseSerializer::kCocoaErrorDomain, kFileWriteUnknownError,
                     base::stringWithFormat("cannot write the download to %@: %s", path, std::strerror(error))};
}

// The body into the file from its start, one chunk at a time, with the
// fraction after each chunk. The part written stays when a write fails.
std::optional<base::Error> writeDownload(const std::string& path, const std::string& body, double expected,
                                         const KVNetworkApiClient::DownloadProgress& progress) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return writeError(path, errno);
  size_t written = 0;
  while (written < body.size()) {
    size_t chunk = std::min(kDownloadChunk, body.size() - written);
    if (std::fwrite(body.data() + written, 1, chunk, file) != chunk || std::fflush(file) != 0) {
      int error = errno;
      std::fclose(file);
      return writeError(path, error);
    }
    written += chunk;
    if (progress) progress(static_cast<float>(static_cast<double>(written) / expected));
  }
  if (std::fclose(file) != 0) return writeError(path, errno);
  return std::nullopt;
}

double announcedLength(const cloud::HttpResponse& response) {
  std::optional<std::string> length = cloud::headerValue(response.headers, "Content-Length");
  if (!length) return static_cast<double>(response.body.size());
  char* end = nullptr;
  double value = std::strtod(length->c_str(), &end);
  // No usable announcement: the body itself is the whole.
  if (end == length->c_str() || !(value > 0)) return static_cast<double>(response.body.size());
  return value;
}

}  // namespace

std::shared_ptr<KVNetworkApiClient> KVNetworkApiClient::sharedClient() {
  SharedClient& s = shared();
  std::lock_guard lock(s.mutex);
  if (!s.client) s.client = std::make_shared<KVNetworkApiClient>(makeSession());
  return s.client;
}

void KVNetworkApiClient::resetSharedClient(std::shared_ptr<cloud::HttpTransport> transport) {
  std::shared_ptr<KVNetworkApiClient> old;
  SharedClient& s = shared();
  std::lock_guard lock(s.mutex);
  old.swap(s.client);
  if (transport) s.client = std::make_shared<KVNetworkApiClient>(std::move(transport));
}

KVNetworkApiClient::KVNetworkApiClient(std::shared_ptr<cloud::HttpTransport> transport)
    : transport_(std::move(transport)) {}

cloud::HttpRequest KVNetworkApiClient::requestWithMethod(const std::string& method, const std::string& url,
                                                         const base::json& parameters, cloud::HttpHeaders headers) {
  cloud::HttpRequest request;
  request.method = method;
  std::string query = cloud::network::detail::queryString(parameters);
  if (bodyInQuery(method)) {
    request.url = cloud::network::detail::urlWithQuery(url, query);
  } else {
    request.url = url;
    if (!cloud::headerValue(headers, "Content-Type")) {
      headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    }
    request.body = std::move(query);
  }
  request.headers = std::move(headers);
  return request;
}

cloud::HttpRequest KVNetworkApiClient::multipartFormRequest(
    const std::string& url, const base::json& parameters,
    const std::optional<cloud::network::detail::MultipartFile>& file, cloud::HttpHeaders headers) {
  std::string boundary = cloud::network::detail::makeBoundary();
  cloud::HttpRequest request;
  request.method = "POST";
  request.url = url;
  cloud::setHeaderValue(headers, "Content-Type", "multipart/form-data; boundary=" + boundary);
  request.headers = std::move(headers);
  request.body = cloud::network::detail::multipartBody(boundary, parameters, file);
  return request;
}

std::shared_ptr<cloud::HttpTask> KVNetworkApiClient::dataTaskWithRequest(cloud::HttpRequest request,
                                                                         Completion completion) {
  KVJSONResponseSerializer serializer = serializer_;
  auto task = transport_->dataTask(
      std::move(request), [serializer, completion = std::move(completion)](const cloud::HttpResponse& response,
                                                                           const std::optional<base::Error>& error) {
        if (!completion) return;
        if (error) {
          completion(base::json(), error);
          return;
        }
        base::Result<base::json> parsed = serializer.responseObjectForResponse(response);
        if (parsed.ok()) {
          completion(parsed.value(), std::nullopt);
        } else {
          completion(base::json(), parsed.error());
        }
      });
  task->resume();
  return task;
}

std::shared_ptr<cloud::HttpTask> KVNetworkApiClient::downloadTaskWithRequest(cloud::HttpRequest request,
                                                                             std::string savePath,
                                                                             DownloadProgress progress,
                                                                             DownloadCompletion completion) {
  auto task = transport_->dataTask(
      std::move(request),
      [savePath = std::move(savePath), progress = std::move(progress), completion = std::move(completion)](
          const cloud::HttpResponse& response, const std::optional<base::Error>& error) {
        std::optional<base::Error> failure = error;
        if (!failure && (response.status < 200 || response.status > 299)) {
          failure = base::Error{cloud::kURLErrorDomain, cloud::kURLErrorBadServerResponse,
                                base::stringWithFormat("Request failed: status %ld", response.status)};
        }
        if (!failure) failure = writeDownload(savePath, response.body, announcedLength(response), progress);
        if (completion) completion(failure);
      });
  task->resume();
  return task;
}

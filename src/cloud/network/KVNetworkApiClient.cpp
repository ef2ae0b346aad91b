/*
 * Builds requests and runs them on an HTTP transport, either as JSON exchanges or as downloads
 * into a file. Parameters become a query, a form body or a multipart body depending on the
 * request. A JSON exchange passes its response through the serializer before the completion sees
 * it. A download hands its chunks to a DownloadFile, shared by the transport's body sink and the
 * final callback, which decides whether the file is finished, discarded or left as it is. Both
 * kinds of task are already started when they are returned.
 */
#include "cloud/network/KVNetworkApiClient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "platform/net/CurlHttpTransport.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"

namespace {

constexpr long kFileWriteUnknownError = 512;

std::shared_ptr<platform::net::HttpTransport> makeSession();

// The holder is allocated once and not deleted, so threads still running while the program exits
// do not meet a destroyed object.
base::SharedInstance<KVNetworkApiClient>& shared() {
  static auto* s =
      new base::SharedInstance<KVNetworkApiClient>([] { return std::make_shared<KVNetworkApiClient>(makeSession()); });
  return *s;
}

std::shared_ptr<platform::net::HttpTransport> makeSession() {
  platform::net::CurlHttpTransport::Settings settings;
  settings.label = "kv.network.api";
  settings.timeoutSeconds = 60;
  return std::make_shared<platform::net::CurlHttpTransport>(std::move(settings));
}

// The comparison is exact, so a method in lowercase would have its parameters sent in the body.
bool bodyInQuery(const std::string& method) { return method == "GET" || method == "HEAD" || method == "DELETE"; }

base::Error writeError(const std::string& path, int error) {
  return base::Error{KVJSONResponseSerializer::kCocoaErrorDomain, kFileWriteUnknownError,
                     base::stringWithFormat("cannot write the download to %@: %s", path, std::strerror(error))};
}

// Writes a download's body into its file as the chunks arrive (on the
// transport's thread), replacing the file from its start at the first chunk;
// what was written stays when the transfer or a write fails.
class DownloadFile {
 public:
  DownloadFile(std::string path, KVNetworkApiClient::DownloadProgress progress)
      : path_(std::move(path)), progress_(std::move(progress)) {}
  // Closes the file of a transfer that ended without finish, keeping what was written.
  ~DownloadFile() { close(); }

  // Answering false refuses the chunk. The first error stays, so later chunks are refused too
  // instead of leaving a gap in the file.
  bool write(const platform::net::HttpHeaders& headers, std::string_view chunk) {
    std::lock_guard lock(mutex_);
    if (error_) return false;
    // The file is opened with the first chunk and not earlier, so a request that fails before any
    // body arrives leaves an existing file untouched.
    if (file_ == nullptr) {
      expected_ = announcedLength(headers);
      if (!open()) return false;
    }
    // Flushing after each chunk makes a full disk show up here, with its errno, and not only when
    // the file is closed.
    if (std::fwrite(chunk.data(), 1, chunk.size(), file_) != chunk.size() || std::fflush(file_) != 0) {
      error_ = writeError(path_, errno);
      return false;
    }
    received_ += chunk.size();
    if (progress_ && expected_ > 0) {
      // 250 bytes of an announced 1000 give 0.25. The block takes its own copy of the callback, as
      // it may run after this object is gone.
      float fraction = static_cast<float>(static_cast<double>(received_) / expected_);
      platform::mainQueue().async([progress = progress_, fraction] { progress(fraction); });
    }
    return true;
  }

  // After a successful reply: an empty body still replaces the file; without
  // an announced length the whole is reported once at the end.
  std::optional<base::Error> finish() {
    std::lock_guard lock(mutex_);
    if (error_) return error_;
    if (file_ == nullptr && !open()) return error_;
    if (!close()) return error_;
    // The exact opposite of the test in write, so a download reports either per chunk or once
    // here, not both.
    if (progress_ && !(expected_ > 0)) progress_(1.0f);
    return std::nullopt;
  }

  // Removes what was written of a reply that turned out too long.
  void discard() {
    std::lock_guard lock(mutex_);
    // No open file means no chunk was stored, so whatever is at the path is not this download's
    // and must stay.
    if (file_ == nullptr) return;
    close();
    std::remove(path_.c_str());
  }

  // The file's own failure, which explains a refused chunk better than the transport can.
  std::optional<base::Error> error() const {
    std::lock_guard lock(mutex_);
    return error_;
  }

 private:
  // 0 stands for an unknown length: no header, or one that does not start with a number.
  static double announcedLength(const platform::net::HttpHeaders& headers) {
    std::optional<std::string> length = platform::net::headerValue(headers, "Content-Length");
    if (!length) return 0;
    char* end = nullptr;
    double value = std::strtod(length->c_str(), &end);
    return end == length->c_str() ? 0 : value;
  }

  bool open() {
    // A download is the user's alone, as every store is.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, platform::Files::kPrivateFileMode);
    // The mode given to open applies only to a new file and is narrowed by the umask; fchmod sets
    // it on a file that already existed as well.
    if (fd >= 0 && ::fchmod(fd, platform::Files::kPrivateFileMode) == 0) file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
      // errno is read before the descriptor is closed, because close may change it.
      error_ = writeError(path_, errno);
      if (fd >= 0) ::close(fd);
    }
    return file_ != nullptr;
  }

  // Except in the destructor, the caller holds the mutex. The pointer is cleared even when fclose
  // fails, since the stream must not be used again, and an earlier error is kept as the real
  // cause.
  bool close() {
    if (file_ == nullptr) return true;
    bool ok = std::fclose(file_) == 0;
    if (!ok && !error_) error_ = writeError(path_, errno);
    file_ = nullptr;
    return ok;
  }

  const std::string path_;
  const KVNetworkApiClient::DownloadProgress progress_;
  mutable std::mutex mutex_;  // guards the fields below
  std::FILE* file_ = nullptr;
  double expected_ = 0;
  uint64_t received_ = 0;
  std::optional<base::Error> error_;
};

}  // namespace

std::shared_ptr<KVNetworkApiClient> KVNetworkApiClient::sharedClient() { return shared().get(); }

void KVNetworkApiClient::resetSharedClient(std::shared_ptr<platform::net::HttpTransport> transport) {
  shared().set(transport ? std::make_shared<KVNetworkApiClient>(std::move(transport)) : nullptr);
}

KVNetworkApiClient::KVNetworkApiClient(std::shared_ptr<platform::net::HttpTransport> transport)
    : transport_(std::move(transport)) {}

platform::net::HttpRequest KVNetworkApiClient::requestWithMethod(const std::string& method, const std::string& url,
                                                                 const base::json& parameters,
                                                                 platform::net::HttpHeaders headers) {
  platform::net::HttpRequest request;
  request.method = method;
  std::string query = cloud::detail::queryString(parameters);
  if (bodyInQuery(method)) {
    request.url = cloud::detail::urlWithQuery(url, query);
  } else {
    request.url = url;
    // A type set by the caller wins; the form type is only the default.
    if (!platform::net::headerValue(headers, "Content-Type")) {
      headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    }
    request.body = std::move(query);
  }
  request.headers = std::move(headers);
  return request;
}

platform::net::HttpRequest KVNetworkApiClient::multipartFormRequest(
    const std::string& url, const base::json& parameters, const std::optional<cloud::detail::MultipartFile>& file,
    platform::net::HttpHeaders headers) {
  std::string boundary = cloud::detail::makeBoundary();
  platform::net::HttpRequest request;
  request.method = "POST";
  request.url = url;
  // Replaces any type the caller gave: the receiver can split the body only with the same boundary
  // the body was built with.
  platform::net::setHeaderValue(headers, "Content-Type", "multipart/form-data; boundary=" + boundary);
  request.headers = std::move(headers);
  request.body = cloud::detail::multipartBody(boundary, parameters, file);
  return request;
}

std::shared_ptr<platform::net::HttpTask> KVNetworkApiClient::dataTaskWithRequest(platform::net::HttpRequest request,
                                                                                 Completion completion) {
  // The callback holds its own copy, so it does not depend on this client still existing when the
  // reply comes.
  KVJSONResponseSerializer serializer = serializer_;
  auto task = transport_->dataTask(
      std::move(request), [serializer, completion = std::move(completion)](const platform::net::HttpResponse& response,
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

std::shared_ptr<platform::net::HttpTask> KVNetworkApiClient::downloadTaskWithRequest(platform::net::HttpRequest request,
                                                                                     std::string savePath,
                                                                                     size_t maxBytes,
                                                                                     DownloadProgress progress,
                                                                                     DownloadCompletion completion) {
  // Owned by both the sink and the completion, so the file object lasts until the transport lets
  // go of the two.
  auto file = std::make_shared<DownloadFile>(std::move(savePath), std::move(progress));
  request.maxBodyBytes = maxBytes;
  request.bodySink = [file](long, const platform::net::HttpHeaders& headers, std::string_view chunk) {
    return file->write(headers, chunk);
  };
  auto task = transport_->dataTask(
      std::move(request), [file, completion = std::move(completion)](const platform::net::HttpResponse& response,
                                                                     const std::optional<base::Error>& error) {
        // A reply longer than the caller expects is not the file asked for.
        if (error && error->domain == platform::net::kURLErrorDomain &&
            error->code == platform::net::kURLErrorDataLengthExceedsMaximum) {
          file->discard();
        }
        // When the file refused a chunk, the transport's error is merely the consequence, so the
        // file's own error is reported in its place.
        std::optional<base::Error> failure = error ? file->error().value_or(*error) : std::optional<base::Error>();
        if (!failure && (response.status < 200 || response.status > 299)) {
          failure = base::Error{platform::net::kURLErrorDomain, platform::net::kURLErrorBadServerResponse,
                                base::stringWithFormat("Request failed: status %ld", response.status)};
        }
        // Reached only with a complete reply of a successful status. Closing can still fail, and
        // that failure then becomes the result.
        if (!failure) failure = file->finish();
        if (completion) completion(failure);
      });
  task->resume();
  return task;
}

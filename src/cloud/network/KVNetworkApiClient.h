#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Error.h"
#include "base/Json.h"
#include "platform/net/HttpTransport.h"
#include "cloud/network/KVJSONResponseSerializer.h"
#include "cloud/network/detail/FormEncoding.h"

// The one HTTP client of the makers' cloud: its own libcurl session (60 s per
// request, no base URL, so every request carries an absolute URL), its form
// encoder and its JSON reply parser.
//
// Headers are not kept here: each request layer hands over the full header
// list of the request it builds, so requests built at the same moment on two
// threads cannot see each other's values.
//
// Threads: any thread may build and start requests. Completions, progress and
// results run on the main queue. A transport failure, a status outside
// 200-299 and a reply that does not parse all reach the completion as errors.
class KVNetworkApiClient {
 public:
  using Completion = std::function<void(const base::json& responseObject, const std::optional<base::Error>& error)>;
  using DownloadProgress = std::function<void(float fraction)>;
  using DownloadCompletion = std::function<void(const std::optional<base::Error>& error)>;

  static std::shared_ptr<KVNetworkApiClient> sharedClient();
  // Tests: the next sharedClient() is a new client over `transport` (null: a
  // new libcurl session).
  static void resetSharedClient(std::shared_ptr<platform::net::HttpTransport> transport = nullptr);

  explicit KVNetworkApiClient(std::shared_ptr<platform::net::HttpTransport> transport);

  // The form encoder: GET, HEAD and DELETE carry the parameters in the query
  // string; POST, PUT and PATCH in a form body with the Content-Type
  // "application/x-www-form-urlencoded" unless `headers` name one.
  static platform::net::HttpRequest requestWithMethod(const std::string& method, const std::string& url,
                                                      const base::json& parameters, platform::net::HttpHeaders headers);
  // A multipart POST: every parameter as a form field, then the file part
  // when there is one; the Content-Type names the boundary.
  static platform::net::HttpRequest multipartFormRequest(const std::string& url, const base::json& parameters,
                                                         const std::optional<cloud::detail::MultipartFile>& file,
                                                         platform::net::HttpHeaders headers);

  // Starts the request; the completion gets the parsed reply (null for an
  // empty body) or the error.
  std::shared_ptr<platform::net::HttpTask> dataTaskWithRequest(platform::net::HttpRequest request,
                                                               Completion completion);

  // Starts a transfer whose body replaces the file at `savePath` from its
  // start. `maxBytes` is what the caller expects at most (a firmware image's
  // announced size, a media file's declared length): a reply announcing more
  // is refused before a byte is written, and one that runs past it is refused
  // and its file removed, both with kURLErrorDataLengthExceedsMaximum.
  // `progress` follows each chunk written with bytes so far divided by the
  // length the server announced (the body's length when it announced none);
  // then the completion, with an error for a transport failure, a status
  // outside 200-299 (the file is then left alone) or a failed write (the part
  // written stays).
  std::shared_ptr<platform::net::HttpTask> downloadTaskWithRequest(platform::net::HttpRequest request,
                                                                   std::string savePath, size_t maxBytes,
                                                                   DownloadProgress progress,
                                                                   DownloadCompletion completion);

  const KVJSONResponseSerializer& responseSerializer() const { return serializer_; }

 private:
  std::shared_ptr<platform::net::HttpTransport> transport_;
  KVJSONResponseSerializer serializer_;
};

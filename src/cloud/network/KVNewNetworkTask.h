#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Error.h"
#include "base/Json.h"
#include "platform/net/HttpTransport.h"

// The request layer of the application host's endpoints that answer with
// plain JSON: GET and DELETE with the parameters in the query, raw JSON
// bodies with POST, PUT and PATCH, image uploads with PUT and file downloads.
// The completion hands over the parsed reply, or the error unchanged.
//
// Each request but downloads first gets a fresh app token. When none can be
// had the request is not sent (never with a stored, expired or earlier
// token): the completion gets the token's error. Requests may be started on
// any thread; completions of sent requests run on the main queue, token
// failures where the token handler answered. A request that is not sent
// always gets its completion. Headers are built per request.
class KVNewNetworkTask {
 public:
  using Completion = std::function<void(const base::json& responseObject, const std::optional<base::Error>& error)>;
  using TaskPtr = std::shared_ptr<platform::net::HttpTask>;

  virtual ~KVNewNetworkTask();

  TaskPtr GETParametersNeedAppTokenCompeletion(const std::string& url, const std::optional<base::json>& parameters,
                                               bool needAppToken, Completion completion);
  TaskPtr DELETEParametersNeedAppTokenCompeletion(const std::string& url, const std::optional<base::json>& parameters,
                                                  bool needAppToken, Completion completion);
  // The common body of the two above; the started task when the token was at
  // hand at once, else nothing.
  TaskPtr renewApptokenWithMethodUrlParametersNeedAppTokenCompeletion(const std::string& method, const std::string& url,
                                                                      const std::optional<base::json>& parameters,
                                                                      bool needAppToken, Completion completion);
  // The body is exactly `raw`; the parameters (the caller's with "r", "t" and
  // "userid") travel in the query string.
  TaskPtr postParametersRawCompeletion(const std::string& url, const std::optional<base::json>& parameters,
                                       const std::string& raw, Completion completion);
  TaskPtr putParametersRawCompeletion(const std::string& url, const std::optional<base::json>& parameters,
                                      const std::string& raw, Completion completion);
  TaskPtr patchParametersRawCompeletion(const std::string& url, const std::optional<base::json>& parameters,
                                        const std::string& raw, Completion completion);
  // PUTs the file's bytes to the upload address with an empty Content-Type.
  // A file that cannot be read is not sent: the completion gets the error.
  TaskPtr UploadImageWithPathPostUrlCompeletion(const std::string& path, const std::string& url, Completion completion);
  // A plain request (no token, headers or parameters) streamed into the file
  // at `savePath`; progress, success and failure run on the main queue.
  // `completion` gets the started transfer at once, to keep or cancel. A
  // reply longer than `maxBytes` (what the caller expects: a firmware image's
  // size, a media file's declared length) fails and leaves no file behind.
  void downloadFileURLSavePathSuccessFailureProgressCompeletion(const std::string& url, const std::string& savePath,
                                                                size_t maxBytes, std::function<void()> success,
                                                                std::function<void(const base::Error&)> failure,
                                                                std::function<void(float)> progress,
                                                                std::function<void(const TaskPtr&)> completion);

  static void commonSuccessHandleInTaskResponse(const Completion& completion, const TaskPtr& task,
                                                const base::json& responseObject);
  // Writes "ERROR: %@" to the console, then hands the error over.
  static void commonFailedHandleInTaskError(const Completion& completion, const TaskPtr& task,
                                            const base::Error& error);

  // The headers of a request, in the order sent: those of the envelope layer,
  // then "Content-Type" "application/json", then "apptoken" with a token.
  static platform::net::HttpHeaders setClientHeaderWithApptoken(const std::optional<std::string>& appToken);
  // Adds "r", "t" (whole seconds) and "userid"; nothing for null or a non-object.
  static void addCommonParameters(base::json* parameters);
  static std::string md5(const std::string& text);

 private:
  TaskPtr sendWithToken(const std::string& method, const std::string& url, const std::optional<base::json>& parameters,
                        std::optional<std::string> raw, Completion completion);
};

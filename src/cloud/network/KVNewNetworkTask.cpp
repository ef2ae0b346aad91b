/*
 * Sends token-bearing JSON requests and image uploads, and starts plain file downloads. The GET,
 * DELETE and raw-body calls meet in sendWithToken, which like the image upload goes through
 * withAppToken: the request is built only once the account layer has answered with a token.
 * Replies then pass through replyHandler to one of the two common handlers, which call the
 * caller's completion. Downloads skip the token and report through their own callbacks. The class
 * has no fields; what a pending request needs is held by the closures passed along.
 */
#include "cloud/network/KVNewNetworkTask.h"

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "cloud/account/KVAccountSDK.h"
#include "cloud/network/KVBaseNetworkTask.h"
#include "cloud/network/KVNetworkApiClient.h"
#include "cloud/network/KVNetworkCommon.h"
#include "cloud/network/detail/FormEncoding.h"
#include "cloud/network/detail/TaskSlot.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"

namespace {

using cloud::detail::TaskSlot;

constexpr const char* kAccountLocalDomain = "ID System Local Error";
// Reported for every failed read of the image file, not only for a missing one.
constexpr long kFileReadNoSuchFileError = 260;

// Missing parameters, and ones that are not an object, become an empty object. addCommonParameters
// ignores non-objects, so without this step "r", "t" and "userid" would be left out.
base::json newTaskParametersOrEmpty(const std::optional<base::json>& parameters) {
  return parameters && parameters->is_object() ? *parameters : base::json::object();
}

// The error a request that never went out hands to its completion.
base::Error tokenError(const KVIDErrorItemPtr& item) {
  // Prefers the account layer's own error, so the caller sees the real cause. The local error
  // covers an answer that has neither a token nor a usable error.
  if (item && item->error()) return *item->error();
  return base::Error{kAccountLocalDomain, KVIDResponseStatusLocalError, "no app token"};
}

// Queues the completion instead of calling it directly, so a caller on the main queue gets its
// null task back before the completion runs.
void answerLater(const KVNewNetworkTask::Completion& completion, base::Error error) {
  platform::mainQueue().async([completion, error = std::move(error)] {
    KVNewNetworkTask::commonFailedHandleInTaskError(completion, nullptr, error);
  });
}

// Turns the client's single callback into a call of one of the two common handlers. The error
// decides: when there is one, the reply is dropped. The handlers get a null task, because the task
// does not exist yet when this closure is made.
KVNetworkApiClient::Completion replyHandler(KVNewNetworkTask::Completion completion) {
  return [completion = std::move(completion)](const base::json& reply, const std::optional<base::Error>& error) {
    if (error) {
      KVNewNetworkTask::commonFailedHandleInTaskError(completion, nullptr, *error);
    } else {
      KVNewNetworkTask::commonSuccessHandleInTaskResponse(completion, nullptr, reply);
    }
  };
}

// Asks for the app token and runs `send` with it; on a token failure the
// request is not sent and the completion gets the token's error.
KVNewNetworkTask::TaskPtr withAppToken(KVNewNetworkTask::Completion completion,
                                       std::function<KVNewNetworkTask::TaskPtr(const std::string& appToken)> send) {
  // The slot is shared because the token may arrive either during the call below or after this
  // function has returned. In the first case the task is already in the slot when it is read at
  // the end; in the second the closure keeps the slot alive and the caller has no task to cancel.
  auto slot = std::make_shared<TaskSlot>();
  KVAccountSDK::getAppTokenEventHandler([slot, completion = std::move(completion), send = std::move(send)](
                                            const KVIDAppTokenItemPtr& token, const KVIDErrorItemPtr& error) {
    // An error wins even if a token came with it. The inner check is needed since a missing token
    // can arrive without an error to describe.
    if (error || !token) {
      if (error) KVLogger::errWithFormat("\nKVAccountSDK GetToken Error:%@\n", error->description());
      // Runs right where the token handler answered, not through answerLater, so the completion
      // may be called before the request method returns.
      KVNewNetworkTask::commonFailedHandleInTaskError(completion, nullptr, tokenError(error));
      return;
    }
    slot->set(send(token->appToken()));
  });
  return slot->get();
}

}  // namespace

KVNewNetworkTask::~KVNewNetworkTask() = default;

KVNewNetworkTask::TaskPtr KVNewNetworkTask::GETParametersNeedAppTokenCompeletion(
    const std::string& url, const std::optional<base::json>& parameters, bool needAppToken, Completion completion) {
  return renewApptokenWithMethodUrlParametersNeedAppTokenCompeletion("GET", url, parameters, needAppToken,
                                                                     std::move(completion));
}

KVNewNetworkTask::TaskPtr KVNewNetworkTask::DELETEParametersNeedAppTokenCompeletion(
    const std::string& url, const std::optional<base::json>& parameters, bool needAppToken, Completion completion) {
  return renewApptokenWithMethodUrlParametersNeedAppTokenCompeletion("DELETE", url, parameters, needAppToken,
                                                                     std::move(completion));
}

KVNewNetworkTask::TaskPtr KVNewNetworkTask::renewApptokenWithMethodUrlParametersNeedAppTokenCompeletion(
    const std::string& method, const std::string& url, const std::optional<base::json>& parameters, bool needAppToken,
    Completion completion) {
  // needAppToken only controls this early login check. With false the request still goes through
  // sendWithToken and asks for a token, so it can still end with a token error.
  if (needAppToken && !KVAccountSDK::isLogin()) {
    platform::Console::write("Not logged in");
    answerLater(completion, base::Error{kAccountLocalDomain, KVIDResponseStatusLoginInvalid, "Not logged in"});
    return nullptr;
  }
  // No body is passed, so GET and DELETE carry their parameters in the query alone.
  return sendWithToken(method, url, parameters, std::nullopt, std::move(completion));
}

KVNewNetworkTask::TaskPtr KVNewNetworkTask::postParametersRawCompeletion(const std::string& url,
                                                                         const std::optional<base::json>& parameters,
                                                                         const std::string& raw,
                                                                         Completion completion) {
  // There is no login check on the raw-body calls; without a login, the outcome is whatever the
  // token request answers.
  return sendWithToken("POST", url, parameters, raw, std::move(completion));
}

KVNewNetworkTask::TaskPtr KVNewNetworkTask::putParametersRawCompeletion(const std::string& url,
                                                                        const std::optional<base::json>& parameters,
                                                                        const std::string& raw, Completion completion) {
  return sendWithToken("PUT", url, parameters, raw, std::move(completion));
}

KVNewNetworkTask::TaskPtr KVNewNetworkTask::patchParametersRawCompeletion(const std::string& url,
                                                                          const std::optional<base::json>& parameters,
                                                                          const std::string& raw,
                                                                          Completion completion) {
  return sendWithToken("PATCH", url, parameters, raw, std::move(completion));
}

// Shared path of all JSON requests. The parameters are copied before the token is asked for, so
// the caller may change or drop its own while the answer is pending. The closure is mutable and
// good for one run only: it adds to its parameters and moves the raw body out.
KVNewNetworkTask::TaskPtr KVNewNetworkTask::sendWithToken(const std::string& method, const std::string& url,
                                                          const std::optional<base::json>& parameters,
                                                          std::optional<std::string> raw, Completion completion) {
  base::json params = newTaskParametersOrEmpty(parameters);
  return withAppToken(
      completion, [method, url, params, raw = std::move(raw), completion](const std::string& appToken) mutable {
        // Done after the token has arrived, so "t" is the time the request is built, not the time
        // the caller asked, however long the token took.
        addCommonParameters(&params);
        platform::net::HttpRequest request;
        request.method = method;
        request.url = cloud::detail::urlWithQuery(url, cloud::detail::queryString(params));
        request.headers = setClientHeaderWithApptoken(appToken);
        // Raw bodies go exactly as given; the parameters ride in the query, as
        // their GET and DELETE twins send them.
        request.body = std::move(raw);
        return KVNetworkApiClient::sharedClient()->dataTaskWithRequest(std::move(request), replyHandler(completion));
      });
}

KVNewNetworkTask::TaskPtr KVNewNetworkTask::UploadImageWithPathPostUrlCompeletion(const std::string& path,
                                                                                  const std::string& url,
                                                                                  Completion completion) {
  // The whole file is read into memory before the token is requested. An unreadable file therefore
  // costs no token request, and later changes to the file do not alter what is sent.
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in || in.bad()) {
    // An empty PUT would replace the photo with nothing and report success.
    answerLater(completion, base::Error{KVJSONResponseSerializer::kCocoaErrorDomain, kFileReadNoSuchFileError,
                                        base::stringWithFormat("cannot read the image at %@", path)});
    return nullptr;
  }
  return withAppToken(completion, [url, bytes = std::move(bytes), completion](const std::string& appToken) {
    platform::net::HttpRequest request;
    request.method = "PUT";
    // The upload address is used as given; unlike in sendWithToken, no common parameters are added
    // to it.
    request.url = url;
    request.headers = setClientHeaderWithApptoken(appToken);
    // Has to come after the headers are built, since setClientHeaderWithApptoken puts
    // "application/json" there, which does not describe image bytes.
    platform::net::setHeaderValue(request.headers, "Content-Type", "");
    request.body = bytes;
    return KVNetworkApiClient::sharedClient()->dataTaskWithRequest(std::move(request), replyHandler(completion));
  });
}

void KVNewNetworkTask::downloadFileURLSavePathSuccessFailureProgressCompeletion(
    const std::string& url, const std::string& savePath, size_t maxBytes, std::function<void()> success,
    std::function<void(const base::Error&)> failure, std::function<void(float)> progress,
    std::function<void(const TaskPtr&)> completion) {
  platform::net::HttpRequest request;
  request.method = "GET";
  request.url = url;
  TaskPtr task = KVNetworkApiClient::sharedClient()->downloadTaskWithRequest(
      std::move(request), savePath, maxBytes, std::move(progress),
      [success = std::move(success), failure = std::move(failure)](const std::optional<base::Error>& error) {
        // Just one of the two callbacks runs for a finished transfer, and either may be empty.
        if (error) {
          if (failure) failure(*error);
        } else if (success) {
          success();
        }
      });
  // Unlike the completions of the other requests, this one marks the start and not the end; the
  // outcome goes only to success or failure.
  if (completion) completion(task);
}

void KVNewNetworkTask::commonSuccessHandleInTaskResponse(const Completion& completion, const TaskPtr&,
                                                         const base::json& responseObject) {
  if (completion) completion(responseObject, std::nullopt);
}

void KVNewNetworkTask::commonFailedHandleInTaskError(const Completion& completion, const TaskPtr&,
                                                     const base::Error& error) {
  // The console line is written even when the completion is empty, so a failure nobody listens for
  // still leaves a trace.
  platform::Console::write(base::stringWithFormat("ERROR: %@", error.toString()));
  // The reply is JSON null here. A successful empty body also gives null, so callers must look at
  // the error to tell the two apart.
  if (completion) completion(base::json(), error);
}

platform::net::HttpHeaders KVNewNetworkTask::setClientHeaderWithApptoken(const std::optional<std::string>& appToken) {
  // The envelope layer is called without a token because this layer adds its own under "apptoken".
  // The lines below append and do not replace, so a name already in the list would then be there
  // twice.
  platform::net::HttpHeaders headers = KVBaseNetworkTask::setClientHeaderWithApptoken(std::nullopt);
  headers.emplace_back("Content-Type", "application/json");
  // Only an absent token leaves the header out; an empty string still adds it with an empty value.
  if (appToken) headers.emplace_back("apptoken", *appToken);
  return headers;
}

// Assigns by key, so a caller's own "r", "t" or "userid" is overwritten. The device identifier
// goes out only as its MD5 digest.
void KVNewNetworkTask::addCommonParameters(base::json* parameters) {
  if (parameters == nullptr || !parameters->is_object()) return;
  (*parameters)["r"] = md5(KVAccountSDK::uniqueDeviceIdentifier());
  (*parameters)["t"] = KVNetworkCommon::currentTimeSecondsString();
  (*parameters)["userid"] = KVUserInfo::defaultUserInfo()->getUserId();
}

std::string KVNewNetworkTask::md5(const std::string& text) { return KVBaseNetworkTask::md5(text); }

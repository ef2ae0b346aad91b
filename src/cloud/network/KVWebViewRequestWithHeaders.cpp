/*
 * Turns a URL into a GET request for a web view: it asks for the app token, then puts the token
 * and the public parameters into the headers. The handler works on its own copy of the URL, so a
 * later call that changes the stored one leaves a pending request alone. Nothing in the handler
 * refers to this object.
 */
#include "cloud/network/KVWebViewRequestWithHeaders.h"

#include <nlohmann/json.hpp>

#include "cloud/account/KVAccountSDK.h"
#include "cloud/network/KVBaseNetworkTask.h"
#include "foundation/KVLogger.h"

void KVWebViewRequestWithHeaders::getRequestWithParametersWithURLStringSuccessError(
    const std::string& urlString, std::function<void(const platform::net::HttpRequest&)> success,
    std::function<void()> error) {
  setUrlString(urlString);
  KVAccountSDK::getAppTokenEventHandler([urlString, success = std::move(success), error = std::move(error)](
                                            const KVIDAppTokenItemPtr& token, const KVIDErrorItemPtr& failure) {
    if (failure || !token) {
      if (failure) KVLogger::errWithFormat("\nKVAccountSDK GetToken Error:%@\n", failure->description());
      if (error) error();
      return;
    }
    base::json fields = base::json::object();
    KVBaseNetworkTask::addPublicParameterToDict(&fields);
    platform::net::HttpRequest request;
    request.method = "GET";
    request.url = urlString;
    request.headers.emplace_back("apptoken", token->appToken());
    // get<std::string> throws on a value that is not text, so the public parameters have to be
    // strings.
    for (const auto& [name, value] : fields.items()) request.headers.emplace_back(name, value.get<std::string>());
    if (success) success(request);
  });
}

std::string KVWebViewRequestWithHeaders::urlString() const {
  std::lock_guard lock(mutex_);
  return urlString_;
}

void KVWebViewRequestWithHeaders::setUrlString(const std::string& urlString) {
  std::lock_guard lock(mutex_);
  urlString_ = urlString;
}

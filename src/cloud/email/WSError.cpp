/*
 * Carries a failure as domain, code and optional JSON details, and turns it into text for users or
 * the console. The details and the failed reply sit behind shared pointers to const data, so
 * copying an error is cheap and copies cannot alter each other. Missing details read as an empty
 * object, which lets the text getters search without a null check.
 */
#include "cloud/email/WSError.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "cloud/email/detail/SecretMask.h"

namespace cloud {

namespace {

// Allocated once and never freed, so references returned by userInfo() stay valid even during
// static destruction at exit.
const base::json& emptyObject() {
  static const base::json* empty = new base::json(base::json::object());
  return *empty;
}

}  // namespace

WSError::WSError(std::string domain, long code) : domain_(std::move(domain)), code_(code) {}

WSError::WSError(std::string domain, long code, const base::json& userInfo) : domain_(std::move(domain)), code_(code) {
  // Anything other than a filled object leaves the pointer null.
  if (userInfo.is_object() && !userInfo.empty()) userInfo_ = std::make_shared<const base::json>(userInfo);
}

WSError WSError::fromError(const base::Error& error) {
  base::json userInfo = base::json::object();
  // An empty message is left out, so localizedDescription() falls back to the generic sentence
  // instead of returning an empty text.
  if (!error.message.empty()) userInfo[kLocalizedDescriptionKey] = error.message;
  return WSError(error.domain, error.code, userInfo);
}

const base::json& WSError::userInfo() const { return userInfo_ ? *userInfo_ : emptyObject(); }

std::string WSError::localizedDescription() const {
  const base::json& info = userInfo();
  // A value that is not a string is treated as absent. Domain "D" with code 7 and no text gives
  // "(D error 7.)" at the end of the generic sentence.
  if (auto it = info.find(kLocalizedDescriptionKey); it != info.end() && it->is_string()) {
    return it->get<std::string>();
  }
  return base::stringWithFormat("The operation couldn\u2019t be completed. (%@ error %ld.)", domain_, code_);
}

std::optional<std::string> WSError::localizedFailureReason() const {
  const base::json& info = userInfo();
  if (auto it = info.find(kLocalizedFailureReasonKey); it != info.end() && it->is_string()) {
    return it->get<std::string>();
  }
  return std::nullopt;
}

// Only this object gets the new reply; copies made earlier keep the one they had.
void WSError::setResponse(platform::net::HttpResponse response) {
  response_ = std::make_shared<const platform::net::HttpResponse>(std::move(response));
}

std::string WSError::description() const {
  std::string text =
      base::stringWithFormat("Error Domain=%@ Code=%ld UserInfo=%@", domain_, code_, detail::maskSecrets(userInfo()));
  if (response_) {
    text += base::stringWithFormat(" { URL: %@ } { Status Code: %ld, Headers %@ } { Body: %@ }",
                                   detail::maskSecretsInUrl(response_->url), response_->status,
                                   detail::maskedHeaders(response_->headers), detail::maskedBody(response_->body));
  }
  return text;
}

}  // namespace cloud

/*
 * Implements the requests of an e-mail account service on top of KVUSRequestTask: each class
 * supplies a path, a method and parameters, then judges the reply. Sign-up and sign-in refuse to
 * follow redirects, because their outcome, a token or an error code, is read from the query of the
 * redirect's address. They therefore handle a successful reply in the error branch. The other four
 * leave the judgement to judgeStatusReply. Each handler reports its outcome first and calls the
 * base handler last, with the unchanged arguments.
 */
#include "cloud/email/KVUSAccountRequestTasks.h"

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "cloud/email/KVUSAuthToken.h"
#include "cloud/email/KVUSLoginTool.h"
#include "cloud/email/NSErrorWebServie.h"

namespace {

constexpr const char* kMarketing = "ZenTrix";
constexpr const char* kRedirectionState = "REDIRECTION";
constexpr const char* kClientId = "KorVa";
constexpr const char* kTokenKind = "access";
constexpr long kSeeOther = 303;
constexpr long kBadRequest = 400;

// The service answers a sign-up or sign-in that it accepts with an access
// token; a redirect without one is not a success.
bool carriesAccess(const base::json& query) {
  // A member that is missing, not text or empty counts as no token, so the caller reports an error
  // instead of building a token from it.
  auto it = query.find("access");
  return it != query.end() && it->is_string() && !it->get_ref<const std::string&>().empty();
}

// at() throws when the member is missing, so callers test contains("error") first. A code that is
// not text gives an empty string.
std::string errorCodeText(const base::json& query) {
  const base::json& code = query.at("error");
  return code.is_string() ? code.get<std::string>() : std::string();
}

// The "code" of a 400 reply's body: a number, or a text read as one; else the status.
long codeOfBadRequest(const base::json& body, long long (*integerValueOf)(std::string_view)) {
  // The checks run from the most to the least direct reading. {"code": 12} gives 12, a fraction
  // such as 12.7 is cut to 12, and a body that is an array, or whose code is null, keeps 400.
  if (!body.is_object()) return kBadRequest;
  auto it = body.find("code");
  if (it == body.end()) return kBadRequest;
  if (it->is_number_integer()) return it->get<long>();
  if (it->is_number()) return static_cast<long>(it->get<double>());
  if (it->is_string()) return static_cast<long>(integerValueOf(it->get_ref<const std::string&>()));
  return kBadRequest;
}

// The status serves twice, as the error's code and as the key to its sign-in message.
cloud::WSError loginStatusError(long status) {
  return cloud::WSError(
      kKVUSHTTPErrorDomain, status,
      base::json{{cloud::kLocalizedDescriptionKey, KVUSLoginTool::errorMessageWithLoginCode(status)}});
}

}  // namespace

// --- sign-up

KVUSRegisterRequestTask::KVUSRegisterRequestTask() : KVUSRequestTask("KVUSRegisterRequestTask") {}

// The address check uses this same path; the request method tells the two apart.
std::string KVUSRegisterRequestTask::apiName() const { return pathWithEmail("registrations/%@"); }

uint64_t KVUSRegisterRequestTask::requestMethod() const { return WSRequestMethodPOST; }

// Following the redirect would lose the address whose query holds the token or the error code; the
// handler reads it from the error instead.
bool KVUSRegisterRequestTask::shouldPerformHTTPRedirection() const { return false; }

std::optional<cloud::WSError> KVUSRegisterRequestTask::requestLocalCheckParameterValidity() {
  // The base check goes first, so its error wins over a missing name or password.
  if (auto invalid = KVUSRequestTask::requestLocalCheckParameterValidity()) return invalid;
  if (!name_) return NSErrorWebServie::wsLocalParamErrorkey("name");
  if (!password_) return NSErrorWebServie::wsLocalParamErrorkey("password");
  return std::nullopt;
}

void KVUSRegisterRequestTask::requestParameterConfiguration() {
  KVUSRequestTask::requestParameterConfiguration();
  // Must stay a reference: writes to a copy would not reach the request's own dictionary.
  base::json& parameters = parameterDictionary();
  // The fallback keeps this defined when the parameters are built with the name unset, since
  // reading an empty optional is undefined.
  parameters["name"] = name_.value_or("");
  parameters["password"] = password_.value_or("");
  parameters["marketing"] = kMarketing;
  parameters["subscriptions"] = "marketing";
  parameters["state"] = kRedirectionState;
  parameters["client_id"] = kClientId;
  parameters["token"] = kTokenKind;
  parameters["redirect_uri"] = redirectAddress();
}

void KVUSRegisterRequestTask::handlerResponseObjectErrorUrlResponse(
    const std::optional<base::Bytes>& responseObject, const std::optional<cloud::WSError>& error,
    const std::optional<platform::net::HttpResponse>& urlResponse) {
  // No error means the service did not redirect, so even a status of 200 is reported as a failure;
  // without any response the status is 0.
  if (!error) {
    // A sign-up succeeds only through the redirect.
    dispatchError(cloud::WSError(kKVUSHTTPErrorDomain, urlResponse ? urlResponse->status : 0));
  } else if (std::optional<std::string> location = redirectLocationOf(*error)) {
    base::json query = redirectQueryOf(*location);
    // Tested before the token, so a query that carries both is treated as a refusal.
    if (query.contains("error")) {
      dispatchError(cloud::WSError(kKVUSRedirectErrorDomain, static_cast<long>(integerValueOf(errorCodeText(query)))));
    } else if (carriesAccess(query)) {
      // The address is saved only here, after a token has been found, so a refused sign-up leaves
      // no trace of it. The result is stored before success is dispatched, so that it is already
      // in place for whoever is told.
      KVUSLoginTool::saveAccount(email());
      setResultObject(KVUSAuthToken::initWithDictionary(query));
      dispatchSuccess();
    } else {
      // The redirect came to the right address but brought neither an error nor a usable token.
      dispatchError(cloud::WSError(kKVUSHTTPErrorDomain, kSeeOther));
    }
  } else if (const platform::net::HttpResponse* failed = error->response()) {
    if (failed->status == kBadRequest) {
      base::json body = base::parseJson(failed->body);
      // Text that is not JSON comes back as a discarded value, which must be sorted out before its
      // members are read or it is stored in the error.
      if (body.is_discarded()) {
        dispatchError(cloud::WSError(kKVUSHTTPErrorDomain, kBadRequest));
      } else {
        dispatchError(cloud::WSError(kKVUSHTTPErrorDomain, codeOfBadRequest(body, &integerValueOf),
                                     base::json{{"ErrorInfo", body}}));
      }
    } else {
      // A 303 elsewhere than the redirect address ends here too, with its status.
      dispatchError(cloud::WSError(kKVUSHTTPErrorDomain, failed->status));
    }
  } else {
    // There is neither a redirect nor a response to judge, so the error is passed on as it came.
    dispatchError(*error);
  }
  KVUSRequestTask::handlerResponseObjectErrorUrlResponse(responseObject, error, urlResponse);
}

// --- sign-in

KVUSLoginRequestTask::KVUSLoginRequestTask() : KVUSRequestTask("KVUSLoginRequestTask") {}

std::string KVUSLoginRequestTask::apiName() const { return pathWithEmail("registrations/%@/tokens"); }

uint64_t KVUSLoginRequestTask::requestMethod() const { return WSRequestMethodPOST; }

// As for the sign-up, the handler needs the redirect's own address.
bool KVUSLoginRequestTask::shouldPerformHTTPRedirection() const { return false; }

void KVUSLoginRequestTask::requestParameterConfiguration() {
  // The base class contributes its parameters first; the ones below join them in the same
  // dictionary.
  KVUSRequestTask::requestParameterConfiguration();
  base::json& parameters = parameterDictionary();
  parameters["state"] = kRedirectionState;
  parameters["client_id"] = kClientId;
  parameters["token"] = kTokenKind;
  parameters["redirect_uri"] = redirectAddress();
  parameters["password"] = password_;
}

// Takes the same branches as the sign-up handler, with two differences: its own errors carry a
// message looked up by code, and a 400 reply gets no special treatment, so its body is not read.
void KVUSLoginRequestTask::handlerResponseObjectErrorUrlResponse(
    const std::optional<base::Bytes>& responseObject, const std::optional<cloud::WSError>& error,
    const std::optional<platform::net::HttpResponse>& urlResponse) {
  if (!error) {
    dispatchError(loginStatusError(urlResponse ? urlResponse->status : 0));
  } else if (std::optional<std::string> location = redirectLocationOf(*error)) {
    base::json query = redirectQueryOf(*location);
    if (query.contains("error")) {
      // The code from the query picks the message too. An error of "3", for instance, is reported
      // as code 3 with the text errorMessageWithLoginCode gives for 3.
      long code = static_cast<long>(integerValueOf(errorCodeText(query)));
      dispatchError(cloud::WSError(
          kKVUSServerErrorDomain, code,
          base::json{{cloud::kLocalizedDescriptionKey, KVUSLoginTool::errorMessageWithLoginCode(code)}}));
    } else if (carriesAccess(query)) {
      setResultObject(KVUSAuthToken::initWithDictionary(query));
      dispatchSuccess();
    } else {
      // A redirect without a token is reported under its own status, 303, with the message for
      // that number.
      dispatchError(loginStatusError(kSeeOther));
    }
  } else if (const platform::net::HttpResponse* failed = error->response()) {
    dispatchError(loginStatusError(failed->status));
  } else {
    dispatchError(*error);
  }
  KVUSRequestTask::handlerResponseObjectErrorUrlResponse(responseObject, error, urlResponse);
}

// --- address check

KVUSCheckEmailRequestTask::KVUSCheckEmailRequestTask() : KVUSRequestTask("KVUSCheckEmailRequestTask") {}

std::string KVUSCheckEmailRequestTask::apiName() const { return pathWithEmail("registrations/%@"); }

void KVUSCheckEmailRequestTask::handlerResponseObjectErrorUrlResponse(
    const std::optional<base::Bytes>& responseObject, const std::optional<cloud::WSError>& error,
    const std::optional<platform::net::HttpResponse>& urlResponse) {
  // The last argument is true only for this request; the confirmation, change and reset handlers
  // pass false.
  judgeStatusReply(error, urlResponse, true);
  KVUSRequestTask::handlerResponseObjectErrorUrlResponse(responseObject, error, urlResponse);
}

// --- confirmation mail

KVUSConfirmRequestTask::KVUSConfirmRequestTask() : KVUSRequestTask("KVUSConfirmRequestTask") {}

std::string KVUSConfirmRequestTask::apiName() const { return pathWithEmail("registrations/%@/confirmation"); }

void KVUSConfirmRequestTask::requestParameterConfiguration() {
  KVUSRequestTask::requestParameterConfiguration();
  parameterDictionary()["marketing"] = kMarketing;
}

void KVUSConfirmRequestTask::handlerResponseObjectErrorUrlResponse(
    const std::optional<base::Bytes>& responseObject, const std::optional<cloud::WSError>& error,
    const std::optional<platform::net::HttpResponse>& urlResponse) {
  judgeStatusReply(error, urlResponse, false);
  KVUSRequestTask::handlerResponseObjectErrorUrlResponse(responseObject, error, urlResponse);
}

// --- password change

KVUSChangePasswordRequestTask::KVUSChangePasswordRequestTask() : KVUSRequestTask("KVUSChangePasswordRequestTask") {}

// The password reset uses this same path, so POST here and DELETE there decide which of the two
// the service performs.
std::string KVUSChangePasswordRequestTask::apiName() const { return pathWithEmail("registrations/%@/password"); }

uint64_t KVUSChangePasswordRequestTask::requestMethod() const { return WSRequestMethodPOST; }

// Fields are checked in the order old, changed, confirmed, and the first empty one is reported
// under the name it is sent by. The two new texts are not compared with each other here.
std::optional<cloud::WSError> KVUSChangePasswordRequestTask::requestLocalCheckParameterValidity() {
  if (auto invalid = KVUSRequestTask::requestLocalCheckParameterValidity()) return invalid;
  if (oldPassword_.empty()) return NSErrorWebServie::wsLocalParamErrorkey("old");
  if (changePassword_.empty()) return NSErrorWebServie::wsLocalParamErrorkey("reset");
  if (confirmPassword_.empty()) return NSErrorWebServie::wsLocalParamErrorkey("new");
  return std::nullopt;
}

void KVUSChangePasswordRequestTask::requestParameterConfiguration() {
  KVUSRequestTask::requestParameterConfiguration();
  base::json& parameters = parameterDictionary();
  parameters["old"] = oldPassword_;
  // The parameter names differ from the field names: the changed password travels as "reset" and
  // its confirmation as "new". Swapping them would also break the match with the names in the
  // validity check.
  parameters["reset"] = changePassword_;
  parameters["new"] = confirmPassword_;
}

void KVUSChangePasswordRequestTask::handlerResponseObjectErrorUrlResponse(
    const std::optional<base::Bytes>& responseObject, const std::optional<cloud::WSError>& error,
    const std::optional<platform::net::HttpResponse>& urlResponse) {
  judgeStatusReply(error, urlResponse, false);
  KVUSRequestTask::handlerResponseObjectErrorUrlResponse(responseObject, error, urlResponse);
}

// --- password reset

KVUSResetPasswordRequestTask::KVUSResetPasswordRequestTask() : KVUSRequestTask("KVUSResetPasswordRequestTask") {}

std::string KVUSResetPasswordRequestTask::apiName() const { return pathWithEmail("registrations/%@/password"); }

// Without DELETE this request would share both path and method with another one, or fall back to
// the base class's method.
uint64_t KVUSResetPasswordRequestTask::requestMethod() const { return WSRequestMethodDELETE; }

void KVUSResetPasswordRequestTask::requestParameterConfiguration() {
  KVUSRequestTask::requestParameterConfiguration();
  parameterDictionary()["marketing"] = kMarketing;
}

void KVUSResetPasswordRequestTask::handlerResponseObjectErrorUrlResponse(
    const std::optional<base::Bytes>& responseObject, const std::optional<cloud::WSError>& error,
    const std::optional<platform::net::HttpResponse>& urlResponse) {
  // Judged by status alone, as for the confirmation and the change; no result object is set here.
  judgeStatusReply(error, urlResponse, false);
  KVUSRequestTask::handlerResponseObjectErrorUrlResponse(responseObject, error, urlResponse);
}

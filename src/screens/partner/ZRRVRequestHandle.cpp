/*
 * Carries the server calls of a phone sign-in. A login makes the passport client that the one-time
 * code check and the profile request then reuse, so both depend on an earlier login. Form requests
 * pass through one parameter check, one sender and one reply reader, which turns a body into
 * either a reply or an error before the completion runs on the main queue. The profile completion
 * waits in a member until a passport request callback takes it out.
 */
#include "screens/partner/ZRRVRequestHandle.h"

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "cloud/account/KVIDNetWorkTool.h"
#include "platform/Dispatch.h"
#include "platform/graphics/AttributedString.h"
#include "platform/net/HttpTransport.h"
#include "screens/partner/ZRRVErrorTool.h"
#include "social/PartnerNetwork.h"

namespace {

using social::PartnerError;

// Cut out of form replies wherever it occurs before they are parsed; profile replies are parsed as
// they come.
constexpr const char* kMarker = "&&&START&&&";
// The domain and code under which Foundation reports malformed JSON.
constexpr const char* kJsonErrorDomain = "NSCocoaErrorDomain";
constexpr long kJsonErrorCode = 3840;

PartnerError describedError(const std::string& domain, long code, const std::string& description) {
  return PartnerError(domain, code, {{PartnerError::kLocalizedDescriptionKey, description}});
}

// No "code" (read as 0), or one that is a whole number.
bool hasWholeCodeOrNone(const base::json& reply) {
  // Both reply paths ask this before comparing the code with 0, so an unreadable code ends as a
  // structure error and is never weighed as success.
  auto code = reply.find("code");
  return code == reply.end() || social::replyCodeOf(*code).has_value();
}

PartnerError structureError() {
  return describedError(ZRRVRequestHandle::kUnknownErrorDomain, ZRRVRequestHandle::kStructureErrorCode,
                        "service returns structure errors");
}

PartnerError jsonError(const std::string& problem) {
  return describedError(
      kJsonErrorDomain, kJsonErrorCode,
      "The data couldn\u2019t be read because it isn\u2019t in the correct format. (" + problem + ")");
}

// Decides whether fields go into the address or the body. The match is exact, in capitals; any
// other method gets a body.
bool isQueryMethod(const std::string& method) { return method == "GET" || method == "DELETE"; }

}  // namespace

// --- native login

void ZRRVRequestHandle::loginWithAccountPasswordVerifyCode(const std::string& account, const std::string& password,
                                                           const std::string& verifyCode) {
  // shared_from_this needs the handle to be owned by a shared_ptr already, otherwise it throws.
  // The passport is given a weak pointer because the handle owns the passport, and a strong one
  // could keep both alive.
  account_ = account;
  std::weak_ptr<RPSessionDelegate> self = shared_from_this();
  qnPassport_ = QNPassport::initWithUserIdSidAndDelegate(account, kPassportSid, self);
  if (!verifyCode.empty()) {
    qnPassport_->loginWithPasswordEncryptedOrNotAndVerifyCode(password, false, verifyCode);
  } else {
    qnPassport_->loginWithPasswordEncryptedOrNot(password, false);
  }
}

// Before the first login there is no client: the code is dropped and the delegate hears nothing.
void ZRRVRequestHandle::checkOTPCodeTrustDevice(const std::string& code, bool trustDevice) {
  if (qnPassport_) qnPassport_->checkOTPCodeTrustOrNot(code, trustDevice);
}

// Claims every session callback except the one for an invalid or expired session.
bool ZRRVRequestHandle::implements(RPSessionDelegate::Callback callback) const {
  return callback != RPSessionDelegate::Callback::passSessionInvalidOrExpired;
}

void ZRRVRequestHandle::passportDidLogin(QNPassport&) {
  if (auto listener = delegate.lock()) listener->requestHandleDidSuccess(*this);
}

// Sorts the error at once but reports it on a later main queue turn. Absent keys fall back to the
// unknown type and an empty message.
void ZRRVRequestHandle::passportFailedWithError(QNPassport&, const PartnerError& error) {
  const base::json classified = ZRRVErrorTool::errorDictionaryWithError(error);
  const uint64_t type = classified.value(ZRRVErrorTool::kErrorCodeKey, uint64_t{ZRRVErrorTypeUnknown});
  const std::string message = classified.value(ZRRVErrorTool::kErrorMessageKey, "");
  // Held weakly, so a handle released before that turn reports nothing. The delegate is looked up
  // inside the block: whoever is set by then hears the failure.
  std::weak_ptr<ZRRVRequestHandle> weak = weak_from_this();
  platform::mainQueue().async([weak, type, message, error] {
    auto self = weak.lock();
    if (!self) return;
    if (auto listener = self->delegate.lock())
      listener->requestHandleFailedWithTypeErrorMessageError(*self, type, message, error);
  });
}

// --- form requests

std::string ZRRVRequestHandle::percentEscapedStringFromString(const std::string& string) {
  return KVIDNetWorkTool::percentEscapedStringFromString(string);
}

// Joins the escaped fields in their given order. For GET on "/a?x=1" with k = "v" and a field
// "flag" without a value, the address becomes "/a?x=1&k=v&flag"; a POST keeps the address and
// sends "k=v&flag" as its body.
platform::net::HttpRequest ZRRVRequestHandle::requestWithMethodUrlStringParameters(const std::string& method,
                                                                                   const std::string& urlString,
                                                                                   const Fields& parameters) {
  platform::net::HttpRequest request;
  request.method = method;
  request.url = urlString;
  std::string query;
  for (const auto& [key, value] : parameters) {
    if (!query.empty()) query += "&";
    query += percentEscapedStringFromString(key);
    // A value that is present but empty still writes the equals sign, "k=", unlike a missing one.
    if (value) query += "=" + percentEscapedStringFromString(*value);
  }
  if (isQueryMethod(method)) {
    // An address that already has a query is extended with "&"; a second "?" would not start a new
    // one.
    if (!query.empty()) request.url += (urlString.find('?') == std::string::npos ? "?" : "&") + query;
    return request;
  }
  request.body = query;
  if (!platform::net::headerValue(request.headers, "Content-Type")) {
    request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  }
  return request;
}

std::pair<std::optional<base::json>, std::optional<PartnerError>> ZRRVRequestHandle::formReply(
    const std::string& body) {
  // Text that is not UTF-8 reads as nothing.
  std::string text = platform::graphics::validUtf8(body) == body ? body : std::string();
  // The search resumes at the same position because the erase has moved the following text there.
  for (size_t at = text.find(kMarker); at != std::string::npos; at = text.find(kMarker, at)) {
    text.erase(at, std::string_view(kMarker).size());
  }
  // Tested before parsing, so an empty body, one holding just the marker and one that is not UTF-8
  // give a structure error instead of a JSON error.
  if (text.empty()) return {std::nullopt, structureError()};
  std::string problem;
  base::json reply = base::parseJson(text, &problem);
  if (reply.is_discarded()) return {std::nullopt, jsonError(problem)};
  if (!reply.is_object()) return {std::nullopt, structureError()};
  // A "code" that is no whole number says nothing of success: refused as the passport refuses it.
  if (!hasWholeCodeOrNone(reply)) return {std::nullopt, structureError()};
  // replyCode takes an error, so the reply is wrapped in a throwaway one as its details.
  const long code = ZRRVErrorTool::replyCode(PartnerError("", 0, reply));
  if (code != 0) {
    // A reply without its "reason" still fails, under the module's own domain.
    auto reason = reply.find("reason");
    // The server's reason becomes the error domain: {"code":5,"reason":"busy"} gives domain "busy"
    // and code 5, with the whole reply kept as the details.
    const bool named = reason != reply.end() && reason->is_string() && !reason->get<std::string>().empty();
    return {std::nullopt, PartnerError(named ? reason->get<std::string>() : kUnknownErrorDomain, code, reply)};
  }
  return {std::move(reply), std::nullopt};
}

std::shared_ptr<platform::net::HttpTask> ZRRVRequestHandle::loadWithURLMethodParamsCompleteHandler(
    const std::string& url, const std::string& method, const Fields& params, FormCompletion completion) {
  // Transport failures and read replies both end here, so the completion has one way out, on the
  // main queue. Nothing captures the handle, so a request in flight still completes after the
  // handle is gone.
  auto finish = [completion](std::optional<base::json> reply, std::optional<PartnerError> error) {
    platform::mainQueue().async([completion, reply = std::move(reply), error = std::move(error)] {
      if (!completion) return;
      if (error) {
        completion(std::nullopt, error, ZRRVErrorTool::errorMessageWithError(*error));
      } else {
        completion(reply, std::nullopt, std::nullopt);
      }
    });
  };
  auto task = social::PartnerNetwork::sessionTransport()->dataTask(
      requestWithMethodUrlStringParameters(method, url, params),
      [finish](const platform::net::HttpResponse& response, const std::optional<base::Error>& failure) {
        if (failure) {
          finish(std::nullopt, PartnerError::fromError(*failure));
          return;
        }
        auto [reply, error] = formReply(response.body);
        finish(std::move(reply), std::move(error));
      });
  task->resume();
  return task;
}

// Common gate of the three form posts. A missing parameter is answered before this call returns,
// while a server reply comes on a later main queue turn, so callers must be ready for both.
void ZRRVRequestHandle::checkedForm(const std::string& url, const Fields& params, bool ready, const char* missing,
                                    FormCompletion completion) {
  if (!completion) return;
  if (!ready) {
    const PartnerError error = describedError(kParameterErrorDomain, kParameterErrorCode, missing);
    completion(std::nullopt, error, ZRRVErrorTool::errorMessageWithError(error));
    return;
  }
  loadWithURLMethodParamsCompleteHandler(url, "POST", params, std::move(completion));
}

void ZRRVRequestHandle::checkSMSQuotaWithPhoneNumberCompleteHandler(const std::string& phoneNumber,
                                                                    FormCompletion completion) {
  checkedForm(social::PartnerNetwork::hosts().account + "/pass/sms/quota",
              {{"userId", "-1L"}, {"contentType", "4000002"}, {"address", phoneNumber}}, !phoneNumber.empty(),
              "phoneNumber require can not nil", std::move(completion));
}

// Just the number is required here; an empty icode is still sent, leaving the refusal to the
// server.
void ZRRVRequestHandle::sendPhoneTicketPhoneNumberCompleteHandler(const std::string& icode,
                                                                  const std::string& phoneNumber,
                                                                  FormCompletion completion) {
  checkedForm(social::PartnerNetwork::hosts().account + "/pass/sendPhoneTicket",
              {{"phone", phoneNumber}, {"icode", icode}}, !phoneNumber.empty(), "phoneNumber require can not nil",
              std::move(completion));
}

// All three values must be present. The SMS code travels as "ticket", and "@phone" is a literal
// part of the path, not a slot for the number.
void ZRRVRequestHandle::registerAccountWithPhoneNumberPasswordSmsCodeCompleteHandler(const std::string& phoneNumber,
                                                                                     const std::string& password,
                                                                                     const std::string& smsCode,
                                                                                     FormCompletion completion) {
  checkedForm(social::PartnerNetwork::hosts().accountApi + "/pass/user/full/@phone",
              {{"phone", phoneNumber}, {"password", password}, {"ticket", smsCode}},
              !phoneNumber.empty() && !password.empty() && !smsCode.empty(),
              "phoneNumber\u3001password\u3001code require can not nil", std::move(completion));
}

// --- the profile

std::string ZRRVRequestHandle::profileAddress() const { return social::PartnerNetwork::hosts().open + kProfilePath; }

// True means the request was handed to the passport. The checks run in order: no completion, then
// missing parameters (told at once), then no login yet (told on a later turn).
bool ZRRVRequestHandle::getProfileWithAccessTokenClientIdCompleteHandler(const std::string& accessToken,
                                                                         const std::string& clientId,
                                                                         ProfileCompletion completion) {
  if (!completion) return false;
  if (accessToken.empty() || clientId.empty()) {
    completion(std::nullopt,
               describedError(kProfileParameterErrorDomain, kParameterErrorCode,
                              "accessToken\u3001clientId \u5fc5\u586b\u53c2\u6570\u4e0d\u80fd\u4e3a\u7a7a"));
    return false;
  }
  if (!qnPassport_) {
    // No login made a passport client: the session is missing, said later as
    // the passport says it.
    platform::mainQueue().async([completion] {
      completion(std::nullopt, PartnerError(QNPassport::kErrorDomain, QNPassport::kErrorTokenExpired,
                                            {{PartnerError::kLocalizedDescriptionKey, "Token expired"}}));
    });
    return false;
  }
  // Stored before the request goes out, so a callback arriving during the call already finds it.
  getProfileBlock_ = std::move(completion);
  qnPassport_->requestWithURLParamsHttpMethodDelegateNeedSignatureCoder(
      profileAddress(), {{"clientId", clientId}, {"token", accessToken}}, "GET", shared_from_this(), true, nullptr);
  return true;
}

// Asks for the raw text and failures alone, since this class parses the reply itself.
bool ZRRVRequestHandle::implements(QNPassportRequestDelegate::Callback callback) const {
  return callback == QNPassportRequestDelegate::Callback::didLoadRawResponse ||
         callback == QNPassportRequestDelegate::Callback::didFailWithError;
}

void ZRRVRequestHandle::finishProfile(const std::optional<base::json>& data, const std::optional<PartnerError>& error) {
  // Called once: a failed reply is reported a second time by its request.
  ProfileCompletion completion = std::move(getProfileBlock_);
  // A moved-from std::function has no specified state, so it is emptied explicitly. Doing this
  // before the call makes hasPendingProfile false inside the completion, which may then start
  // another profile request.
  getProfileBlock_ = nullptr;
  if (completion) completion(data, error);
}

// Judges the reply as formReply does, but without removing the marker. Refusals go through
// requestDidFailWithError, which also compares the address.
void ZRRVRequestHandle::requestDidLoadRawResponse(QNPassportRequest& request, const std::string& data) {
  std::string problem;
  base::json reply = base::parseJson(data, &problem);
  if (reply.is_discarded()) {
    requestDidFailWithError(&request, jsonError(problem));
    return;
  }
  if (!reply.is_object() || !hasWholeCodeOrNone(reply)) {
    requestDidFailWithError(&request, structureError());
    return;
  }
  const long code = ZRRVErrorTool::replyCode(PartnerError("", 0, reply));
  if (code != 0) {
    // Unlike form replies, the domain is fixed here; a "reason" stays within the attached reply.
    requestDidFailWithError(&request, PartnerError(kServerErrorDomain, code, reply));
    return;
  }
  // Replies to other addresses must not end the pending profile.
  if (request.url() != profileAddress()) return;
  // A successful reply without "data" completes with neither data nor error, whereas "data": null
  // arrives as a JSON null.
  auto found = reply.find("data");
  finishProfile(found != reply.end() ? std::optional<base::json>(*found) : std::nullopt, std::nullopt);
}

void ZRRVRequestHandle::requestDidFailWithError(QNPassportRequest* request, const PartnerError& error) {
  // Without a request the passport found no session: the pending profile ends.
  if (request != nullptr && request->url() != profileAddress()) return;
  finishProfile(std::nullopt, error);
}

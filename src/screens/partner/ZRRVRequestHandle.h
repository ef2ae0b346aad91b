#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Json.h"
#include "platform/net/HttpTypes.h"
#include "social/PartnerError.h"
#include "social/QNPassport.h"

namespace platform::net {
class HttpTask;
}

class ZRRVRequestHandle;

// The screen shown during a sign-in hears the outcome of its login here.
class ZRRVRequestHandleDelegate {
 public:
  virtual ~ZRRVRequestHandleDelegate() = default;
  virtual void requestHandleDidSuccess(ZRRVRequestHandle& handle) = 0;
  virtual void requestHandleFailedWithTypeErrorMessageError(ZRRVRequestHandle& handle, uint64_t type,
                                                            const std::string& message,
                                                            const social::PartnerError& error) = 0;
};

// The server side of the partner sign-in module, one object shared by the
// screens of a sign-in: the native login through the passport client
// (QNPassport, sid "oauth2.0", the password as typed), its two-step check,
// the plain form requests of phone registration on the module's shared
// session, and the partner profile through the passport's signed request.
//
// Login outcomes go to `delegate`: success at once, failure (with the
// ZRRVErrorTool type and message) on a later turn of the main queue. A form
// request's completion gets exactly one of reply and error, the message with
// the error, on the main queue. Form fields travel in a form-encoded body (a
// GET's in its query). Hosts are social::PartnerHosts. Main thread.
class ZRRVRequestHandle : public RPSessionDelegate,
                          public QNPassportRequestDelegate,
                          public std::enable_shared_from_this<ZRRVRequestHandle> {
 public:
  static constexpr const char* kPassportSid = "oauth2.0";
  static constexpr const char* kProfilePath = "/user/profile";
  // Local errors: a missing parameter, a reply of no usable shape.
  static constexpr const char* kParameterErrorDomain = "parameter Error";
  static constexpr const char* kProfileParameterErrorDomain = "参数错误";
  static constexpr const char* kUnknownErrorDomain = "Unkown Error";
  static constexpr const char* kServerErrorDomain = "服务器错误";
  static constexpr long kParameterErrorCode = 12;
  static constexpr long kStructureErrorCode = 13;

  // Fields in their order; a field without a value is sent as its bare key.
  using Fields = std::vector<std::pair<std::string, std::optional<std::string>>>;
  using FormCompletion =
      std::function<void(const std::optional<base::json>& reply, const std::optional<social::PartnerError>& error,
                         const std::optional<std::string>& message)>;
  using ProfileCompletion =
      std::function<void(const std::optional<base::json>& data, const std::optional<social::PartnerError>& error)>;

  std::weak_ptr<ZRRVRequestHandleDelegate> delegate;
  const std::string& account() const { return account_; }
  const std::shared_ptr<QNPassport>& qnPassport() const { return qnPassport_; }

  // --- native login
  // A new passport client for `account` in place of the last; with a
  // non-empty captcha code the road with a code.
  void loginWithAccountPasswordVerifyCode(const std::string& account, const std::string& password,
                                          const std::string& verifyCode);
  // The one-time code on the passport client of the last login.
  void checkOTPCodeTrustDevice(const std::string& code, bool trustDevice);

  // --- form requests; without a completion nothing is sent
  void checkSMSQuotaWithPhoneNumberCompleteHandler(const std::string& phoneNumber, FormCompletion completion);
  void sendPhoneTicketPhoneNumberCompleteHandler(const std::string& icode, const std::string& phoneNumber,
                                                 FormCompletion completion);
  void registerAccountWithPhoneNumberPasswordSmsCodeCompleteHandler(const std::string& phoneNumber,
                                                                    const std::string& password,
                                                                    const std::string& smsCode,
                                                                    FormCompletion completion);
  // One form request on the module's session; its task.
  std::shared_ptr<platform::net::HttpTask> loadWithURLMethodParamsCompleteHandler(const std::string& url,
                                                                                  const std::string& method,
                                                                                  const Fields& params,
                                                                                  FormCompletion completion);
  static platform::net::HttpRequest requestWithMethodUrlStringParameters(const std::string& method,
                                                                         const std::string& urlString,
                                                                         const Fields& parameters);
  // Escapes all but ASCII letters, digits and "-._~/?".
  static std::string percentEscapedStringFromString(const std::string& string);
  // A form reply's body to its reply or its error (marker removed, JSON
  // object, "code" 0); the error's message comes from ZRRVErrorTool.
  static std::pair<std::optional<base::json>, std::optional<social::PartnerError>> formReply(const std::string& body);

  // --- the partner profile
  // False (the completion told at once, or later without a passport client
  // yet) when it cannot be asked; otherwise the completion gets the reply's
  // "data" or the error, once.
  bool getProfileWithAccessTokenClientIdCompleteHandler(const std::string& accessToken, const std::string& clientId,
                                                        ProfileCompletion completion);
  bool hasPendingProfile() const { return static_cast<bool>(getProfileBlock_); }

  // --- as the passport's session delegate and its request's delegate
  bool implements(RPSessionDelegate::Callback callback) const override;
  void passportDidLogin(QNPassport& passport) override;
  void passportFailedWithError(QNPassport& passport, const social::PartnerError& error) override;
  bool implements(QNPassportRequestDelegate::Callback callback) const override;
  void requestDidFailWithError(QNPassportRequest* request, const social::PartnerError& error) override;
  void requestDidLoadRawResponse(QNPassportRequest& request, const std::string& data) override;

 private:
  std::string profileAddress() const;
  void finishProfile(const std::optional<base::json>& data, const std::optional<social::PartnerError>& error);
  void checkedForm(const std::string& url, const Fields& params, bool ready, const char* missing,
                   FormCompletion completion);

  std::string account_;
  std::shared_ptr<QNPassport> qnPassport_;
  ProfileCompletion getProfileBlock_;
};

#pragma once

#include <optional>
#include <string>

#include "cloud/email/KVUSRequestTask.h"

// The six requests of the e-mail account service. Each puts the escaped
// address into its path and sends "region" = "us-west-2"; parameters travel in
// the URL query. The values of "password", "old", "reset" and "new" never
// reach the console.

// Sign-up: POST "registrations/<address>", redirects not followed. Success is
// a 303 to the redirect address whose query carries the token: the request's
// resultObject is then a KVUSAuthTokenPtr and the address is remembered.
// Errors: "HTTPError" with the service's sign-up code (1 to 6); "HTTP Error"
// with the body's "code" and the body under "ErrorInfo" for a 400 reply; "HTTP
// Error" with the status for any other reply; a transport error as it is.
class KVUSRegisterRequestTask final : public KVUSRequestTask {
 public:
  KVUSRegisterRequestTask();

  // Must be present (an empty text passes the check).
  const std::optional<std::string>& name() const { return name_; }
  void setName(std::optional<std::string> name) { name_ = std::move(name); }
  const std::optional<std::string>& password() const { return password_; }
  void setPassword(std::optional<std::string> password) { password_ = std::move(password); }

  std::string apiName() const override;
  uint64_t requestMethod() const override;
  bool shouldPerformHTTPRedirection() const override;
  std::optional<cloud::WSError> requestLocalCheckParameterValidity() override;
  void requestParameterConfiguration() override;
  void handlerResponseObjectErrorUrlResponse(const std::optional<base::Bytes>& responseObject,
                                             const std::optional<cloud::WSError>& error,
                                             const std::optional<platform::net::HttpResponse>& urlResponse) override;

 private:
  std::optional<std::string> name_;
  std::optional<std::string> password_;
};

// Sign-in: POST "registrations/<address>/tokens", redirects not followed.
// Success as for the sign-up (the address is not remembered here). A refusal
// is "Server Error" with the service's code and its sign-in text as the
// localized description; any other reply "HTTP Error" with its status.
class KVUSLoginRequestTask final : public KVUSRequestTask {
 public:
  KVUSLoginRequestTask();

  const std::string& password() const { return password_; }
  void setPassword(std::string password) { password_ = std::move(password); }

  std::string apiName() const override;
  uint64_t requestMethod() const override;
  bool shouldPerformHTTPRedirection() const override;
  void requestParameterConfiguration() override;
  void handlerResponseObjectErrorUrlResponse(const std::optional<base::Bytes>& responseObject,
                                             const std::optional<cloud::WSError>& error,
                                             const std::optional<platform::net::HttpResponse>& urlResponse) override;

 private:
  std::string password_;
};

// Whether the address is confirmed: GET "registrations/<address>". Status 202
// (not yet confirmed) is the error "Server Error" 202.
class KVUSCheckEmailRequestTask final : public KVUSRequestTask {
 public:
  KVUSCheckEmailRequestTask();
  std::string apiName() const override;
  void handlerResponseObjectErrorUrlResponse(const std::optional<base::Bytes>& responseObject,
                                             const std::optional<cloud::WSError>& error,
                                             const std::optional<platform::net::HttpResponse>& urlResponse) override;
};

// The confirmation mail again: GET "registrations/<address>/confirmation".
class KVUSConfirmRequestTask final : public KVUSRequestTask {
 public:
  KVUSConfirmRequestTask();
  std::string apiName() const override;
  void requestParameterConfiguration() override;
  void handlerResponseObjectErrorUrlResponse(const std::optional<base::Bytes>& responseObject,
                                             const std::optional<cloud::WSError>& error,
                                             const std::optional<platform::net::HttpResponse>& urlResponse) override;
};

// Password change: POST "registrations/<address>/password" with the old
// password, the new one and its repetition (none may be empty).
class KVUSChangePasswordRequestTask final : public KVUSRequestTask {
 public:
  KVUSChangePasswordRequestTask();

  const std::string& oldPassword() const { return oldPassword_; }
  void setOldPassword(std::string password) { oldPassword_ = std::move(password); }
  const std::string& changePassword() const { return changePassword_; }
  void setChangePassword(std::string password) { changePassword_ = std::move(password); }
  const std::string& confirmPassword() const { return confirmPassword_; }
  void setConfirmPassword(std::string password) { confirmPassword_ = std::move(password); }

  std::string apiName() const override;
  uint64_t requestMethod() const override;
  std::optional<cloud::WSError> requestLocalCheckParameterValidity() override;
  void requestParameterConfiguration() override;
  void handlerResponseObjectErrorUrlResponse(const std::optional<base::Bytes>& responseObject,
                                             const std::optional<cloud::WSError>& error,
                                             const std::optional<platform::net::HttpResponse>& urlResponse) override;

 private:
  std::string oldPassword_;
  std::string changePassword_;
  std::string confirmPassword_;
};

// Forgotten password: DELETE "registrations/<address>/password"; the service
// mails a reset link.
class KVUSResetPasswordRequestTask final : public KVUSRequestTask {
 public:
  KVUSResetPasswordRequestTask();
  std::string apiName() const override;
  uint64_t requestMethod() const override;
  void requestParameterConfiguration() override;
  void handlerResponseObjectErrorUrlResponse(const std::optional<base::Bytes>& responseObject,
                                             const std::optional<cloud::WSError>& error,
                                             const std::optional<platform::net::HttpResponse>& urlResponse) override;
};

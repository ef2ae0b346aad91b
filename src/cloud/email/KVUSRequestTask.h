#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/Json.h"
#include "cloud/email/WSBaseRequest.h"

// The base of the e-mail account service's requests: the service's host, the
// address of the account (checked, and put into each request's path), the
// region parameter, and the dispatch of the outcome to the completion block or
// else the delegate. Outcomes of replies arrive on the main thread, local check
// failures at once on the thread that loads.
class KVUSRequestTask : public WSBaseRequest {
 public:
  static constexpr const char* kRegion = "us-west-2";

  // The service's host (ends in "/") and the address of its sign-in success
  // page, to which sign-up and sign-in redirect. Deployment values; tests point
  // them at the loopback development cloud. Thread safe.
  static std::string serviceHost();
  static void setServiceHost(const std::string& host);
  static std::string redirectAddress();
  static void setRedirectAddress(const std::string& address);
  static void resetServiceSettings();

  const std::string& email() const { return email_; }
  void setEmail(std::string email) { email_ = std::move(email); }

  std::string baseUrl() const override;
  // The base check, then "email" must not be empty.
  std::optional<cloud::WSError> requestLocalCheckParameterValidity() override;
  // The base configuration, then "region" = "us-west-2".
  void requestParameterConfiguration() override;

  // To the completion block when set, else to the delegate.
  void dispatchSuccess();
  void dispatchError(const cloud::WSError& error);

 protected:
  explicit KVUSRequestTask(std::string className);

  // `format` ("registrations/%@...") filled with the escaped address.
  std::string pathWithEmail(const char* format) const;

  // A failure carrying a 303 reply whose "Location" begins with the redirect
  // address: that location.
  static std::optional<std::string> redirectLocationOf(const cloud::WSError& error);
  // The pairs of a location's query, read as a URL query is: split at "&",
  // each pair at its first "=", key and value percent-decoded ("+" stays "+");
  // a key without "=" has the empty value; later keys win.
  static base::json redirectQueryOf(std::string_view location);
  // The leading integer of a text, as the platform reads one: blanks, a sign,
  // digits; 0 when there are none; clamped to the 64-bit range.
  static long long integerValueOf(std::string_view text);

  // The judgement shared by confirmation, password change and reset and the
  // address check: a failing reply is "Server Error" with its status and the
  // sign-in text of the status; a failure without reply is passed on.
  void judgeStatusReply(const std::optional<cloud::WSError>& error,
                        const std::optional<platform::net::HttpResponse>& response, bool unconfirmedIsError);

 private:
  std::string email_;
};

// Domains of the errors these requests report.
inline constexpr const char* kKVUSHTTPErrorDomain = "HTTP Error";
inline constexpr const char* kKVUSRedirectErrorDomain = "HTTPError";
inline constexpr const char* kKVUSServerErrorDomain = "Server Error";
// The status of the reply to an address check while the address is not confirmed.
inline constexpr long kKVUSUnconfirmedStatus = 202;

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "base/Date.h"

namespace devcloud {

enum class TokenKind {
  Login,        // the ID service's long-lived login token
  App,          // the ID service's app token, carried to the makers' cloud
  EmailAccess,  // the e-mail account service's access credential
};
const char* toString(TokenKind kind);

// A token as the cloud issued it.
struct IssuedToken {
  TokenKind kind = TokenKind::Login;
  std::string token;
  std::string userId;         // ID user id; for an e-mail access token the account's "sub"
  std::string appName;        // app tokens
  std::string deviceId;       // login and app tokens: the device that signed in
  std::int64_t lifetime = 0;  // seconds
  base::Date issuedAt;
  base::Date expiresAt;                   // issuedAt + lifetime; refused from this instant on
  bool revoked = false;                   // ended by a sign-out, a renewal or a re-login
  std::optional<base::Date> displacedAt;  // ended by a sign-in on another device
};

// An account of the e-mail account service, as tests may read it (no password).
struct EmailAccount {
  std::string email;  // lower case
  std::string name;
  std::string sub;     // the account's identifier, sent as "sub"
  std::string region;  // as the service names it, e.g. "us-west-2"
  bool confirmed = false;
  int confirmationMails = 0;   // confirmation mails sent again on request
  int passwordResetMails = 0;  // reset links mailed
};

// Who an account of the ID service stands for at its provider.
struct IdProfile {
  std::string thirdName;  // the provider name at the ID service
  std::string thirdId;    // the user's identifier at the provider
  std::string nickname;
  std::string icon;  // avatar address
};

struct IdAccount {
  std::string userId;  // "1..." for region "cn", "2..." for region "us"
  IdProfile profile;
  std::string region;  // "cn" or "us"
  base::Date registeredAt;
};

// What a sign-in or re-login hands out.
struct IdLogin {
  IdAccount account;
  bool newUser = false;
  IssuedToken loginToken;
  IssuedToken appToken;
};

// A sign-in or search request of the ID service.
struct SignInRequest {
  std::string appName;
  std::string thirdName;
  std::string credential;    // "third_token" or "request_token"
  std::string credentialId;  // "third_token_id"; may be empty
  std::string deviceId;
  std::string userRegion;
};

// What the search answers: a provider credential converted by the service.
struct SearchResult {
  std::string token;
  std::string tokenId;
};

// A refusal of the ID service with its error code text.
struct IdRefusal {
  std::string errorCode;  // one of the kId* codes below
  std::string message;
  std::optional<base::Date> otherDeviceLoginAt;  // for kIdMutexLogin
};
inline constexpr const char* kIdInvalidRequest = "0100";
inline constexpr const char* kIdInvalidAppName = "0101";
inline constexpr const char* kIdInvalidAppToken = "0102";
inline constexpr const char* kIdInvalidLoginToken = "0105";
inline constexpr const char* kIdThirdPartyFailure = "0106";
inline constexpr const char* kIdMutexLogin = "0108";

template <typename T>
using IdOutcome = std::variant<T, IdRefusal>;

// Why the e-mail account service refuses a sign-up; the values are its codes.
enum class SignUpRefusal {
  EmailTaken = 1,
  InvalidPassword = 2,  // 8 to 60 characters
  InvalidName = 3,      // 1 to 30 characters
  InvalidSubscriptions = 4,
  InvalidRegion = 5,
  UnavailableEmail = 6,
};

enum class PasswordChange { Changed, UnknownAccount, WrongPassword, InvalidNewPassword };

}  // namespace devcloud

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/Date.h"
#include "base/Result.h"
#include "devcloud/AccountTypes.h"

namespace devcloud {

// The in-memory accounts and tokens of the ID service and of the e-mail
// account service: the rules of both services without their wire forms.
//
// Thread-safe: one mutex guards all state; every operation may be called from
// any thread (the server's worker threads and the test). "Now" comes from the
// clock handed in (the system clock when none is), read for every issue and
// every check, so a test drives expiry from its virtual clock.
//
// Token rules: a token is refused from its expiry instant on, and at once
// when revoked (sign-out, renewal, re-login) or displaced (the same account
// signed in on another device, when mutual exclusion is on). Refusals carry
// the ID service's codes: 0100 missing value, 0101 unknown app name, 0102 bad
// app token, 0105 bad login token, 0106 provider credential refused, 0108
// signed in on another device (with the time of that sign-in).
//
// Provider credentials: for the e-mail provider name (default "email",
// compared without case) the credential must be a live access token of the
// e-mail account service. Any other non-empty credential stands for a
// provider user whose identifier is the sent token id, else one derived from
// the provider name and credential, so the same credential reaches the same
// account every time. A credential converted by search() stands for the
// account it was converted for.
class Accounts {
 public:
  using Clock = std::function<base::Date()>;

  explicit Accounts(Clock now = {});
  ~Accounts();
  Accounts(const Accounts&) = delete;
  Accounts& operator=(const Accounts&) = delete;

  // --- settings
  void setClock(Clock now);  // an empty clock restores the system clock
  base::Date now() const;
  void setLifetime(TokenKind kind, std::int64_t seconds);  // for tokens issued from now on
  std::int64_t lifetime(TokenKind kind) const;
  void setAppName(std::string appName);  // the one app name accepted; "" accepts any (default)
  void setEmailProviderName(std::string thirdName);
  void setMutexLogin(bool on);  // default on
  // Accounts made from now on count as registered that long before their
  // first sign-in (default 0): a world whose data starts days back.
  void setRegistrationAge(std::int64_t seconds);
  // A provider whose credentials another service of the cloud issues: its
  // check answers the provider user a credential stands for, or none to
  // refuse it (0106). Called with this object's mutex held: it must not call
  // back into Accounts.
  using ProviderCheck = std::function<std::optional<std::string>(const std::string& credential)>;
  void setProviderCheck(std::string thirdName, ProviderCheck check);

  // --- ID service
  IdOutcome<IdLogin> signIn(const SignInRequest& request);
  IdOutcome<SearchResult> search(const SignInRequest& request);
  // Trades a live login token for a new login token and a new app token.
  IdOutcome<IdLogin> reLogin(const std::string& loginToken, const std::string& appName);
  // A new login token for a live one, which ends.
  IdOutcome<IssuedToken> renewLoginToken(const std::string& loginToken);
  IdOutcome<IssuedToken> issueAppToken(const std::string& loginToken, const std::string& appName);
  IdOutcome<IdAccount> verifyAppToken(const std::string& appToken, const std::string& appName);
  // The account a live app token stands for (the makers' cloud's check).
  IdOutcome<IdAccount> checkAppToken(const std::string& appToken) const;
  // Ends the login token and the app tokens of its account and device.
  std::optional<IdRefusal> logout(const std::string& loginToken);

  // --- e-mail account service (addresses compare without case)
  std::variant<IssuedToken, SignUpRefusal> registerEmail(const std::string& email, const std::string& name,
                                                         const std::string& password, const std::string& region,
                                                         const std::string& subscriptions);
  // An access token, or nothing for an unknown address or a wrong password.
  std::optional<IssuedToken> signInEmail(const std::string& email, const std::string& password);
  std::optional<EmailAccount> emailAccount(const std::string& email) const;
  bool resendConfirmation(const std::string& email);  // false for an unknown address
  PasswordChange changePassword(const std::string& email, const std::string& oldPassword,
                                const std::string& newPassword, const std::string& repeated);
  bool requestPasswordReset(const std::string& email);  // false for an unknown address

  // --- for tests
  // An account made without the wire; refused as a sign-up would be.
  base::Result<EmailAccount> createEmailAccount(const std::string& email, const std::string& name,
                                                const std::string& password, bool confirmed = true);
  bool confirmEmail(const std::string& email);
  // Signs a provider user in without the wire (the account is made on first
  // use). An empty app name means the one set with setAppName(), else "devcloud".
  IdLogin createIdSession(const IdProfile& profile, const std::string& deviceId = "unknown",
                          const std::string& appName = "");
  std::vector<IdAccount> idAccounts() const;
  std::vector<IssuedToken> issuedTokens() const;  // in issue order
  std::optional<IssuedToken> lastIssuedToken(TokenKind kind) const;
  // Moves the expiry of every token of that kind (or of one token) to now.
  void expireTokens(TokenKind kind);
  bool expireToken(std::string_view token);

 private:
  struct State;
  mutable std::mutex mutex_;  // guards *state_
  std::unique_ptr<State> state_;
};

}  // namespace devcloud

/*
 * Serves e-mail accounts over HTTP: sign-up, sign-in, confirmation and password requests under one
 * path prefix. One prefix route per method splits the path into address and operation and picks a
 * handler; an unknown operation gets a 404. The handlers keep no state of their own: they check
 * the request's form, leave the decision to Accounts and turn its outcome into a reply.
 */
#include "devcloud/detail/EmailAccountService.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "devcloud/DevCloud.h"

// Sign-up and sign-in end in a 303 to the client's redirect address whose
// query carries the outcome; the other requests answer with their status and
// a small JSON body {"code", "message"} on failure.

namespace devcloud::detail {

namespace {

constexpr std::string_view kRoot = "/registrations/";
constexpr const char* kClientId = "KorVa";

Reply failure(int status, const std::string& message) {
  return Reply::json(status, base::json{{"code", status}, {"message", message}});
}

// The redirect address the client sent, when it can go into a Location
// header as it is: no spaces or control characters that would split it.
std::optional<std::string> redirectAddress(const Request& request) {
  std::string address = request.paramOr("redirect_uri");
  // Characters are taken as unsigned so that bytes from 0x80 up, as in UTF-8 text, pass; as signed
  // values they would be negative and count as control characters.
  bool usable = !address.empty() &&
                std::none_of(address.begin(), address.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
  if (!usable) return std::nullopt;
  return address;
}

// Keeps a query the client's address already has: "?" starts one, "&" extends it.
std::string withQuery(const std::string& address, const std::string& query) {
  return address + (address.find('?') == std::string::npos ? "?" : "&") + query;
}

// Checks shared by sign-up and sign-in; a refusal here cannot be redirected.
std::optional<Reply> refuseClient(const Request& request) {
  // Checked first, because the redirect helpers below dereference redirectAddress without looking.
  // Every path that reaches them must have passed refuseClient.
  if (!redirectAddress(request)) return failure(400, "redirect_uri is missing or unusable");
  if (request.paramOr("client_id") != kClientId) return failure(400, "unknown client_id");
  return std::nullopt;
}

bool knownTokenKind(const Request& request) {
  std::string kind = request.paramOr("token");
  return kind == "access" || kind == "refresh";
}

Reply redirectWithError(const Request& request, int code) {
  return Reply::redirect(303, withQuery(*redirectAddress(request), "error=" + std::to_string(code)));
}

// Hands the token over in the query. The client's state comes back unchanged apart from form
// encoding, and the expiry is in whole seconds since 1970, with any fraction cut off.
Reply redirectWithToken(const Request& request, const IssuedToken& token, const EmailAccount& account) {
  Fields query{{"access", token.token},
               {"region", account.region},
               {"expiration", std::to_string(static_cast<std::int64_t>(token.expiresAt.timeIntervalSince1970()))},
               {"state", request.paramOr("state")},
               {"sub", account.sub}};
  return Reply::redirect(303, withQuery(*redirectAddress(request), encodeForm(query)));
}

// Problems with the request's form, even a wrong token kind, are answered directly with a 400.
// Only a refusal by Accounts travels through the redirect, as the number of its SignUpRefusal
// value.
Reply signUp(Accounts& accounts, const Request& request, const std::string& email) {
  if (auto refusal = refuseClient(request)) return *refusal;
  if (!knownTokenKind(request)) return failure(400, "\"token\" neither \"access\" nor \"refresh\"");
  // Tests presence only; the values themselves are judged by registerEmail.
  if (!request.param("name")) return failure(400, "name is missing");
  if (!request.param("password")) return failure(400, "password is missing");
  auto outcome = accounts.registerEmail(email, request.paramOr("name"), request.paramOr("password"),
                                        request.paramOr("region"), request.paramOr("subscriptions"));
  if (auto* refusal = std::get_if<SignUpRefusal>(&outcome)) {
    return redirectWithError(request, static_cast<int>(*refusal));
  }
  // The account is dereferenced unchecked, relying on the registration that has just succeeded for
  // this address.
  return redirectWithToken(request, std::get<IssuedToken>(outcome), *accounts.emailAccount(email));
}

// Once the client is accepted, errors go through the redirect, unlike in signUp, where a wrong
// token kind is a direct 400. A failed sign-in is 401 whatever the cause.
Reply signIn(Accounts& accounts, const Request& request, const std::string& email) {
  if (auto refusal = refuseClient(request)) return *refusal;
  if (!knownTokenKind(request)) return redirectWithError(request, 400);
  auto token = accounts.signInEmail(email, request.paramOr("password"));
  if (!token) return redirectWithError(request, 401);
  return redirectWithToken(request, *token, *accounts.emailAccount(email));
}

// The status alone tells the state: 200 for a confirmed account, 202 for one still waiting for
// confirmation, 404 for none.
Reply check(Accounts& accounts, const std::string& email) {
  auto account = accounts.emailAccount(email);
  if (!account) return failure(404, "no account for " + email);
  return Reply::json(account->confirmed ? 200 : 202,
                     base::json{{"email", account->email}, {"confirmed", account->confirmed}});
}

Reply resendConfirmation(Accounts& accounts, const std::string& email) {
  if (!accounts.resendConfirmation(email)) return failure(404, "no account for " + email);
  return Reply::json(200, base::json{{"email", email}});
}

Reply changePassword(Accounts& accounts, const Request& request, const std::string& email) {
  // There is no default case, so a compiler can warn when an outcome is added to PasswordChange.
  // The return after the switch catches values outside the enumeration.
  switch (accounts.changePassword(email, request.paramOr("old"), request.paramOr("reset"), request.paramOr("new"))) {
    case PasswordChange::Changed:
      return Reply::json(200, base::json{{"email", email}});
    case PasswordChange::UnknownAccount:
      return failure(404, "no account for " + email);
    case PasswordChange::WrongPassword:
      return failure(401, "old password is incorrect");
    case PasswordChange::InvalidNewPassword:
      return failure(400, "new password must have 8 to 60 characters and be repeated exactly");
  }
  return failure(500, "unexpected outcome of the password change");
}

Reply resetPassword(Accounts& accounts, const std::string& email) {
  if (!accounts.requestPasswordReset(email)) return failure(404, "no account for " + email);
  return Reply::json(200, base::json{{"email", email}});
}

// "/registrations/<address>[/<operation>]" into the address and the operation.
std::pair<std::string, std::string> split(const std::string& path) {
  // The prefix route guarantees that the path starts with kRoot. Only the first slash divides, so
  // "password/x" after the address is one operation, which no handler knows.
  std::string rest = path.substr(kRoot.size());
  size_t slash = rest.find('/');
  if (slash == std::string::npos) return {rest, ""};
  return {rest.substr(0, slash), rest.substr(slash + 1)};
}

}  // namespace

void installEmailAccountService(DevCloud& cloud) {
  // The routes keep this reference, so the accounts must stay alive as long as the routes can be
  // called.
  Accounts& accounts = cloud.accounts();
  std::string root(kRoot);

  cloud.addPrefixRoute("POST", root, [&accounts](const Request& request) {
    auto [email, operation] = split(request.path);
    if (email.empty()) return failure(404, "no address in " + request.path);
    if (operation.empty()) return signUp(accounts, request, email);
    if (operation == "tokens") return signIn(accounts, request, email);
    if (operation == "password") return changePassword(accounts, request, email);
    return failure(404, "no operation " + operation);
  });

  cloud.addPrefixRoute("GET", root, [&accounts](const Request& request) {
    auto [email, operation] = split(request.path);
    if (email.empty()) return failure(404, "no address in " + request.path);
    if (operation.empty()) return check(accounts, email);
    // Although a GET, this one acts: it makes Accounts send the confirmation again.
    if (operation == "confirmation") return resendConfirmation(accounts, email);
    return failure(404, "no operation " + operation);
  });

  // Only the password can be deleted, which requests a reset. A DELETE on the address alone has an
  // empty operation and gets the 404.
  cloud.addPrefixRoute("DELETE", root, [&accounts](const Request& request) {
    auto [email, operation] = split(request.path);
    if (email.empty()) return failure(404, "no address in " + request.path);
    if (operation == "password") return resetPassword(accounts, email);
    return failure(404, "no operation " + operation);
  });
}

}  // namespace devcloud::detail

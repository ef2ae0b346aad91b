/*
 * Exposes the cloud's Accounts over HTTP for sign-in, token renewal, token checks, logout and
 * search. A handler first refuses missing parameters, then calls Accounts, and answer() turns the
 * outcome into either the error object or a success body. The small JSON builders are shared, so
 * the same token fields look alike across the routes. No state is kept here; it all lives in
 * Accounts.
 */
#include "devcloud/detail/IdService.h"

#include <initializer_list>

#include <nlohmann/json.hpp>

#include "devcloud/DevCloud.h"
#include "devcloud/Envelope.h"

// The ID service answers every request with HTTP 200: a success body, or the
// error object {"error_code": ...} that its clients classify (any other
// status would read as a transport failure on their side).

namespace devcloud::detail {

namespace {

Reply refused(const IdRefusal& refusal) { return Reply::json(200, idErrorObject(refusal)); }

// The first required parameter that is missing or empty.
std::optional<IdRefusal> missing(const Request& request, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (request.paramOr(key).empty()) return IdRefusal{kIdInvalidRequest, std::string(key) + " is missing", {}};
  }
  return std::nullopt;
}

// An absent grant_type reads as an empty string and is refused too. The value is only checked here
// and is not passed on to Accounts.
std::optional<IdRefusal> badGrantType(const Request& request) {
  std::string grant = request.paramOr("grant_type");
  if (grant == "access_token" || grant == "request_token") return std::nullopt;
  return IdRefusal{kIdInvalidRequest, "grant_type must be access_token or request_token", {}};
}

base::json loginTokenInfo(const IssuedToken& login) { return {{"login_token", login.token}, {"ttl", login.lifetime}}; }

base::json appTokenInfo(const IssuedToken& app) {
  return {{"app_token", app.token}, {"app_ttl", app.lifetime}, {"user_id", app.userId}};
}

// The two parts use different key names, "ttl" and "app_ttl" among them, so update() merges them
// without overwriting either lifetime.
base::json tokenInfo(const IdLogin& login) {
  base::json info = loginTokenInfo(login.loginToken);
  info.update(appTokenInfo(login.appToken));
  return info;
}

base::json loginReply(const IdLogin& login) {
  const IdAccount& account = login.account;
  return {
      {"token_info", tokenInfo(login)},
      {"regist_info",
       {{"is_new_user", login.newUser ? 1 : 0},
        {"regist_date", formatUtc(account.registeredAt)},
        {"region", account.region}}},
      {"thirdparty_info",
       {{"nickname", percentEncode(account.profile.nickname)},
        {"icon", account.profile.icon},
        {"third_id", account.profile.thirdId}}},
  };
}

// makeBody runs only on success and receives the value inside the outcome, so the builders above
// never see a refusal.
template <typename T, typename MakeBody>
Reply answer(const IdOutcome<T>& outcome, MakeBody makeBody) {
  if (auto* refusal = std::get_if<IdRefusal>(&outcome)) return refused(*refusal);
  return Reply::json(200, makeBody(std::get<T>(outcome)));
}

// The credential arrives under a different parameter name per route, hence credentialKey. The
// values are positional and must follow the field order of SignInRequest. Absent optional ones,
// such as device_id, become empty strings.
SignInRequest signInRequest(const Request& request, const char* credentialKey) {
  return SignInRequest{request.paramOr("app_name"),    request.paramOr("third_name"),
                       request.paramOr(credentialKey), request.paramOr("third_token_id"),
                       request.paramOr("device_id"),   request.paramOr("user_region")};
}

}  // namespace

void installIdService(DevCloud& cloud) {
  // The handlers keep this reference, so Accounts must live as long as the routes can be called.
  Accounts& accounts = cloud.accounts();

  cloud.addRoute("POST", "/v1/client/login_by_request_token", [&accounts](const Request& request) {
    if (auto bad = missing(request, {"third_name", "request_token", "app_name"})) return refused(*bad);
    SignInRequest signIn = signInRequest(request, "request_token");
    // This route signs in by request token alone: a third_token_id or user_region sent along is
    // dropped and has no effect.
    signIn.credentialId.clear();
    signIn.userRegion.clear();
    return answer(accounts.signIn(signIn), loginReply);
  });

  cloud.addRoute("POST", "/v1/client/login", [&accounts](const Request& request) {
    if (auto bad = missing(request, {"third_name", "app_name", "third_token"})) return refused(*bad);
    if (auto bad = badGrantType(request)) return refused(*bad);
    return answer(accounts.signIn(signInRequest(request, "third_token")), loginReply);
  });

  // Answers with both tokens, like a login, but without the registration and third-party parts.
  cloud.addRoute("POST", "/v1/client/re_login", [&accounts](const Request& request) {
    if (auto bad = missing(request, {"login_token", "app_name"})) return refused(*bad);
    return answer(accounts.reLogin(request.paramOr("login_token"), request.paramOr("app_name")),
                  [](const IdLogin& login) {
                    return base::json{{"token_info", tokenInfo(login)}};
                  });
  });

  // Only the login token and its lifetime come back; an app token has to be fetched through
  // app_tokens.
  cloud.addRoute("GET", "/v1/client/renew_login_token", [&accounts](const Request& request) {
    if (auto bad = missing(request, {"login_token"})) return refused(*bad);
    return answer(accounts.renewLoginToken(request.paramOr("login_token")), [](const IssuedToken& login) {
      return base::json{{"token_info", loginTokenInfo(login)}};
    });
  });

  cloud.addRoute("GET", "/v1/client/app_tokens", [&accounts](const Request& request) {
    if (auto bad = missing(request, {"app_name", "login_token"})) return refused(*bad);
    return answer(accounts.issueAppToken(request.paramOr("login_token"), request.paramOr("app_name")),
                  [](const IssuedToken& app) {
                    return base::json{{"token_info", appTokenInfo(app)}};
                  });
  });

  cloud.addRoute("POST", "/v1/client/verify_app_token", [&accounts](const Request& request) {
    if (auto bad = missing(request, {"app_name", "app_token"})) return refused(*bad);
    return answer(accounts.verifyAppToken(request.paramOr("app_token"), request.paramOr("app_name")),
                  [](const IdAccount& account) {
                    return base::json{{"user_id", account.userId},
                                      {"third_id", account.profile.thirdId},
                                      {"third_name", account.profile.thirdName}};
                  });
  });

  cloud.addRoute("POST", "/v1/client/logout", [&accounts](const Request& request) {
    if (auto bad = missing(request, {"login_token"})) return refused(*bad);
    // logout() returns a refusal or nothing, not an outcome with a value, so answer() does not
    // fit. Success is an empty JSON object.
    if (auto refusal = accounts.logout(request.paramOr("login_token"))) return refused(*refusal);
    return Reply::json(200, base::json::object());
  });

  cloud.addRoute("POST", "/v1/client/search", [&cloud, &accounts](const Request& request) {
    if (auto bad = missing(request, {"third_name", "app_name", "third_token"})) return refused(*bad);
    if (auto bad = badGrantType(request)) return refused(*bad);
    SignInRequest search = signInRequest(request, "third_token");
    // The search goes by the token, so a third_token_id from the request is discarded.
    search.credentialId.clear();
    // One server stands for every host, so the account's home host is this one.
    std::string home = cloud.baseUrl();
    // Capturing home by reference is fine because answer() calls the lambda before this handler
    // returns.
    return answer(accounts.search(search), [&home](const SearchResult& found) {
      return base::json{{"domain", {{"id-dns", home}}},
                        {"accesstoken_info", {{"token", found.token}, {"token_id", found.tokenId}}}};
    });
  });
}

}  // namespace devcloud::detail

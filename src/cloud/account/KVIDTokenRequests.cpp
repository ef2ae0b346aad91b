/*
 * Builds, checks and reads the requests that work on existing login and app tokens. Each adds its
 * own fields to the base's parameters after the base's local check has a counterpart here for
 * missing tokens. The handlers that receive new tokens first check the reply, then put the tokens
 * in fresh items and save them, so a refused reply leaves the stored tokens alone. Verification
 * only records whose token it was, and logout adds no reply handling of its own.
 */
#include "cloud/account/KVIDTokenRequests.h"

#include <nlohmann/json.hpp>

#include "cloud/account/detail/JsonValues.h"
#include "cloud/account/detail/RequestFields.h"

namespace {

using cloud::detail::member;

// Makes a new item without saving it; the handlers here save it themselves. The unnamed namespace
// keeps this function apart from the one of the same name for the sign-in requests.
KVIDLoginTokenItemPtr loginTokenOf(const base::json& tokenInfo) {
  auto item = std::make_shared<KVIDLoginTokenItem>();
  item->setLoginToken(cloud::detail::textValue(member(tokenInfo, "login_token")).value_or(""));
  item->setLoginTokenTTL(cloud::detail::integerValue(member(tokenInfo, "ttl")));
  return item;
}

}  // namespace

// --- KVIDReloginRequest

std::shared_ptr<KVIDReloginRequest> KVIDReloginRequest::initWithLoginTokenAppName(const std::string& loginToken,
                                                                                  const std::string& appName) {
  // The device fields stay empty here and are filled by the caller or, when the parameters are
  // built, with "unknown".
  auto request = std::make_shared<KVIDReloginRequest>();
  request->loginToken = loginToken;
  request->appName = appName;
  return request;
}

std::optional<base::Error> KVIDReloginRequest::requestLocalCheckParamValidity() {
  if (auto error = KVIDBaseRequest::requestLocalCheckParamValidity()) return error;
  // Both fields are needed: the login token proves the earlier sign-in, and appName is also sent
  // again as "source".
  return firstMissing({{"login_token", &loginToken}, {"app_name", &appName}});
}

base::json KVIDReloginRequest::requestParamDictionary() {
  base::json parameters = KVIDBaseRequest::requestParamDictionary();
  parameters["login_token"] = loginToken;
  parameters["app_name"] = appName;
  // May write "unknown" back into empty device members, so building the parameters is not free of
  // side effects.
  cloud::detail::addDeviceFields(parameters, device_id_type, device_id);
  cloud::detail::addClientFields(parameters, appName);
  return parameters;
}

base::Status KVIDReloginRequest::handleWithDictionary(const base::json& body) {
  // Both flags are true because this reply is read for a login token and an app token. The renewal
  // passes true, false and reads only the login token; the app token request passes false, true
  // and reads only the app token.
  auto info = cloud::detail::tokenInfo(body, className(), true, true);
  if (!info.ok()) return info.error();
  // Both tokens come from the same part of the reply. The app token is saved before the login
  // token item is even built.
  appTokenItem_ = KVIDAppTokenItem::initWithAppTokenDict(*info.value());
  appTokenItem_->save();
  loginTokenItem_ = loginTokenOf(*info.value());
  (void)loginTokenItem_->save();
  return {};
}

// --- KVIDRenewLoginTokenRequest

std::shared_ptr<KVIDRenewLoginTokenRequest> KVIDRenewLoginTokenRequest::initWithLoginToken(
    const std::string& loginToken) {
  auto request = std::make_shared<KVIDRenewLoginTokenRequest>();
  request->loginToken = loginToken;
  return request;
}

std::optional<base::Error> KVIDRenewLoginTokenRequest::requestLocalCheckParamValidity() {
  if (auto error = KVIDBaseRequest::requestLocalCheckParamValidity()) return error;
  return firstMissing({{"login_token", &loginToken}});
}

base::json KVIDRenewLoginTokenRequest::requestParamDictionary() {
  base::json parameters = KVIDBaseRequest::requestParamDictionary();
  // Only the login token is added; no app name or device fields go with a renewal.
  parameters["login_token"] = loginToken;
  return parameters;
}

base::Status KVIDRenewLoginTokenRequest::handleWithDictionary(const base::json& body) {
  auto info = cloud::detail::tokenInfo(body, className(), true, false);
  if (!info.ok()) return info.error();
  // The item replaces the one in this request, but the member loginToken keeps the old token that
  // was sent.
  loginTokenItem_ = loginTokenOf(*info.value());
  (void)loginTokenItem_->save();
  return {};
}

// --- KVIDRequireAppTokenRequest

std::shared_ptr<KVIDRequireAppTokenRequest> KVIDRequireAppTokenRequest::initWithLoginTokenAppName(
    const std::string& loginToken, const std::string& appName) {
  auto request = std::make_shared<KVIDRequireAppTokenRequest>();
  request->loginToken = loginToken;
  request->appName = appName;
  return request;
}

std::optional<base::Error> KVIDRequireAppTokenRequest::requestLocalCheckParamValidity() {
  if (auto error = KVIDBaseRequest::requestLocalCheckParamValidity()) return error;
  // When both are missing, the app name is listed first, the reverse of the order in the re-login
  // check.
  return firstMissing({{"app_name", &appName}, {"login_token", &loginToken}});
}

base::json KVIDRequireAppTokenRequest::requestParamDictionary() {
  base::json parameters = KVIDBaseRequest::requestParamDictionary();
  parameters["login_token"] = loginToken;
  parameters["app_name"] = appName;
  return parameters;
}

base::Status KVIDRequireAppTokenRequest::handleWithDictionary(const base::json& body) {
  // The login token used for the request is neither replaced nor saved again here; only the app
  // token changes.
  auto info = cloud::detail::tokenInfo(body, className(), false, true);
  if (!info.ok()) return info.error();
  appTokenItem_ = KVIDAppTokenItem::initWithAppTokenDict(*info.value());
  appTokenItem_->save();
  return {};
}

// --- KVIDVerifyAppTokenRequest

std::shared_ptr<KVIDVerifyAppTokenRequest> KVIDVerifyAppTokenRequest::initWithAppTokenAppName(
    const std::string& appToken, const std::string& appName) {
  auto request = std::make_shared<KVIDVerifyAppTokenRequest>();
  request->appToken = appToken;
  request->appName = appName;
  return request;
}

std::optional<base::Error> KVIDVerifyAppTokenRequest::requestLocalCheckParamValidity() {
  if (auto error = KVIDBaseRequest::requestLocalCheckParamValidity()) return error;
  // The app token itself is the credential to be checked, so no login token is asked for.
  return firstMissing({{"app_name", &appName}, {"app_token", &appToken}});
}

base::json KVIDVerifyAppTokenRequest::requestParamDictionary() {
  base::json parameters = KVIDBaseRequest::requestParamDictionary();
  parameters["app_token"] = appToken;
  parameters["app_name"] = appName;
  return parameters;
}

base::Status KVIDVerifyAppTokenRequest::handleWithDictionary(const base::json& body) {
  // The handler makes the user id the app token's own: an empty one would sign
  // the installation out.
  auto userId = cloud::detail::requiredText(body, "user_id", className());
  // Returning here keeps the three result members unchanged, so an unusable reply cannot put an
  // empty user id in place of an earlier one.
  if (!userId.ok()) return userId.error();
  user_id_ = userId.value();
  // The provider fields are optional: for a reply with only "user_id": "42", user_id() is "42"
  // while third_id() and third_name() are empty and the reply still succeeds.
  third_id_ = cloud::detail::textValue(member(body, "third_id")).value_or("");
  third_name_ = cloud::detail::textValue(member(body, "third_name")).value_or("");
  return {};
}

// --- KVIDLogoutRequest

std::shared_ptr<KVIDLogoutRequest> KVIDLogoutRequest::initWithLoginToken(const std::string& loginToken) {
  auto request = std::make_shared<KVIDLogoutRequest>();
  request->loginToken = loginToken;
  return request;
}

std::optional<base::Error> KVIDLogoutRequest::requestLocalCheckParamValidity() {
  if (auto error = KVIDBaseRequest::requestLocalCheckParamValidity()) return error;
  return firstMissing({{"login_token", &loginToken}});
}

// The login token to be ended must be passed in; it is not looked up in storage.
base::json KVIDLogoutRequest::requestParamDictionary() {
  base::json parameters = KVIDBaseRequest::requestParamDictionary();
  parameters["login_token"] = loginToken;
  return parameters;
}

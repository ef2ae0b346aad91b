/*
 * Builds, checks and reads three sign-in requests. An init function fills the public fields, the
 * local check runs the base's check before looking for missing ones, and the parameter method
 * extends the base's dictionary. The reply handlers then turn the body into result members: a
 * login item and login token for the two logins, a home host and converted credential for the
 * search. Each handler checks the required part first, so a refused reply leaves the result
 * members as they were.
 */
#include "cloud/account/KVIDSignInRequests.h"

#include <nlohmann/json.hpp>

#include "cloud/account/KVIDNetWorkClient.h"
#include "cloud/account/KVIDNetWorkTool.h"
#include "cloud/account/detail/JsonValues.h"
#include "cloud/account/detail/RequestFields.h"

namespace {

using cloud::detail::member;

// The login token of a sign-in reply, in a new item (not saved).
KVIDLoginTokenItemPtr loginTokenOf(const base::json& tokenInfo) {
  auto item = std::make_shared<KVIDLoginTokenItem>();
  // A reply without a readable login token gives an item with an empty one; this helper reports no
  // error itself.
  item->setLoginToken(cloud::detail::textValue(member(tokenInfo, "login_token")).value_or(""));
  item->setLoginTokenTTL(cloud::detail::integerValue(member(tokenInfo, "ttl")));
  return item;
}

}  // namespace

// --- KVIDLoginByTokenRequest

std::shared_ptr<KVIDLoginByTokenRequest> KVIDLoginByTokenRequest::initWithAppNameThirdNameThirdCode(
    const std::string& appName, const std::string& thirdName, const std::string& thirdCode) {
  auto request = std::make_shared<KVIDLoginByTokenRequest>();
  request->app_name = appName;
  request->third_name = thirdName;
  request->third_code = thirdCode;
  return request;
}

std::optional<base::Error> KVIDLoginByTokenRequest::requestLocalCheckParamValidity() {
  if (auto error = KVIDBaseRequest::requestLocalCheckParamValidity()) return error;
  // The provider code is listed under "request_token", the key it is sent with, not under its
  // member name third_code.
  return firstMissing({{"third_name", &third_name}, {"request_token", &third_code}, {"app_name", &app_name}});
}

base::json KVIDLoginByTokenRequest::requestParamDictionary() {
  base::json parameters = KVIDBaseRequest::requestParamDictionary();
  parameters["third_name"] = third_name;
  parameters["request_token"] = third_code;
  parameters["app_name"] = app_name;
  // This can change the request: members left empty hold "unknown" after the parameters are built,
  // so a later reading no longer shows them as empty.
  cloud::detail::addDeviceFields(parameters, device_id_type, device_id);
  cloud::detail::addClientFields(parameters, app_name);
  return parameters;
}

base::Status KVIDLoginByTokenRequest::handleWithDictionary(const base::json& body) {
  auto info = cloud::detail::tokenInfo(body, className(), true, true);
  if (!info.ok()) return info.error();
  // The login item is read from the whole body, the login token only from the token part found
  // above. Neither is saved here, unlike in the re-login handler; the caller takes them from the
  // getters.
  loginItem_ = KVIDLoginItem::initWithDict(body);
  loginTokenItem_ = loginTokenOf(*info.value());
  return {};
}

// --- KVIDLoginRequest

std::shared_ptr<KVIDLoginRequest> KVIDLoginRequest::initWithAppNameThirdNameThirdCode(const std::string& appName,
                                                                                      const std::string& thirdName,
                                                                                      const std::string& thirdCode) {
  auto request = std::make_shared<KVIDLoginRequest>();
  request->appName = appName;
  request->thirdName = thirdName;
  // A code and an access token share the member thirdToken; grant_type alone tells the service
  // which of the two it holds.
  request->thirdToken = thirdCode;
  request->grant_type = "request_token";
  return request;
}

std::shared_ptr<KVIDLoginRequest> KVIDLoginRequest::initWithAppNameThirdNameThirdTokenThirdTokenId(
    const std::string& appName, const std::string& thirdName, const std::string& thirdToken,
    const std::string& thirdTokenId) {
  auto request = std::make_shared<KVIDLoginRequest>();
  request->appName = appName;
  request->thirdName = thirdName;
  request->thirdToken = thirdToken;
  request->thirdTokenId = thirdTokenId;
  request->grant_type = "access_token";
  return request;
}

std::optional<base::Error> KVIDLoginRequest::requestLocalCheckParamValidity() {
  if (auto error = KVIDBaseRequest::requestLocalCheckParamValidity()) return error;
  // thirdTokenId, user_region and grant_type are not checked here: the first two are optional, and
  // grant_type is filled by the init functions.
  return firstMissing({{"third_name", &thirdName}, {"app_name", &appName}, {"third_token", &thirdToken}});
}

base::json KVIDLoginRequest::requestParamDictionary() {
  base::json parameters = KVIDBaseRequest::requestParamDictionary();
  parameters["third_name"] = thirdName;
  parameters["grant_type"] = grant_type;
  parameters["third_token"] = thirdToken;
  // Left out when empty, as after the init function for a provider code, which does not set it.
  if (!thirdTokenId.empty()) parameters["third_token_id"] = thirdTokenId;
  parameters["app_name"] = appName;
  cloud::detail::addDeviceFields(parameters, device_id_type, device_id);
  cloud::detail::addClientFields(parameters, appName);
  // No init function sets the region; the key is sent only when the caller has filled user_region
  // before the parameters are built.
  if (!user_region.empty()) parameters["user_region"] = user_region;
  return parameters;
}

base::Status KVIDLoginRequest::handleWithDictionary(const base::json& body) {
  auto info = cloud::detail::tokenInfo(body, className(), true, true);
  if (!info.ok()) return info.error();
  loginItem_ = KVIDLoginItem::initWithDict(body);
  loginTokenItem_ = loginTokenOf(*info.value());
  return {};
}

// --- KVIDSearchRequest

KVIDSearchRequest::KVIDSearchRequest() {
  // The host is fixed at construction, so a later change of the client's environment does not
  // reach a request that already exists. Environment 0 picks globalTest; 1 or 2 would both pick
  // globalProduction.
  auto client = KVIDNetWorkClient::shareClient();
  cloud::IdServiceHosts hosts = client->serviceHosts();
  setCustomHostName(client->hostEnvironment() != 0 ? hosts.globalProduction : hosts.globalTest);
}

std::shared_ptr<KVIDSearchRequest> KVIDSearchRequest::initWithAppNameThirdNameThirdCode(const std::string& appName,
                                                                                        const std::string& thirdName,
                                                                                        const std::string& thirdCode) {
  auto request = std::make_shared<KVIDSearchRequest>();
  request->app_name = appName;
  request->third_name = thirdName;
  // The code goes into third_token, as in KVIDLoginRequest, and is sent under "third_token" with
  // the grant type telling it apart.
  request->third_token = thirdCode;
  request->grant_type = "request_token";
  return request;
}

std::shared_ptr<KVIDSearchRequest> KVIDSearchRequest::initWithAppNameThirdNameThirdToken(
    const std::string& appName, const std::string& thirdName, const std::string& thirdToken) {
  auto request = std::make_shared<KVIDSearchRequest>();
  request->app_name = appName;
  request->third_name = thirdName;
  request->third_token = thirdToken;
  request->grant_type = "access_token";
  return request;
}

std::optional<base::Error> KVIDSearchRequest::requestLocalCheckParamValidity() {
  if (auto error = KVIDBaseRequest::requestLocalCheckParamValidity()) return error;
  return firstMissing({{"third_name", &third_name}, {"app_name", &app_name}, {"third_token", &third_token}});
}

base::json KVIDSearchRequest::requestParamDictionary() {
  base::json parameters = KVIDBaseRequest::requestParamDictionary();
  parameters["third_name"] = third_name;
  parameters["grant_type"] = grant_type;
  parameters["third_token"] = third_token;
  parameters["app_name"] = app_name;
  cloud::detail::addDeviceFields(parameters, device_id_type, device_id);
  // The region is worked out anew at each build from the device's locale, so the caller cannot set
  // it; the two login requests do not send this key.
  parameters["region"] = KVIDNetWorkTool::countryCode();
  cloud::detail::addClientFields(parameters, app_name);
  return parameters;
}

base::Status KVIDSearchRequest::handleWithDictionary(const base::json& body) {
  // A missing "domain" is passed on as a null JSON value, so that the address check decides on it
  // and no null pointer is dereferenced.
  const base::json* domain = member(body, "domain");
  // The home host receives the provider's credential with the sign-in that follows.
  auto host = cloud::detail::requiredAddress(domain != nullptr ? *domain : base::json(), "id-dns",
                                             className() + " domain", requestUrlString());
  // Without an accepted home host the whole reply fails, even when it carries a converted
  // credential.
  if (!host.ok()) return host.error();
  const base::json* converted = member(body, "accesstoken_info");
  // Stands in for a missing "accesstoken_info", giving an empty token and token id while the reply
  // still succeeds. It is a static const object because member() returns a pointer: both branches
  // of the conditional are then const lvalues, and no temporary copy is made that the pointer
  // could outlive.
  static const base::json kEmpty = base::json::object();
  id_dns_ = host.value();
  token_ = cloud::detail::textValue(member(converted ? *converted : kEmpty, "token")).value_or("");
  token_id_ = cloud::detail::textValue(member(converted ? *converted : kEmpty, "token_id")).value_or("");
  return {};
}

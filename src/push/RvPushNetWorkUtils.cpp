/*
 * Translates selector texts into HTTP requests for three endpoint tables: client calls, server
 * sends and the host resolver. The base class asks hasEndpoint first and performEndpoint second,
 * so the two must accept the same selectors in each table. Client and server paths are suffixes
 * that the base class joins to the service root, while the resolver uses a complete address from
 * the config. The maps are built once and only read afterwards, so lookups need no lock.
 */
#include "push/RvPushNetWorkUtils.h"

#include <map>

#include <nlohmann/json.hpp>

#include "base/SharedInstance.h"
#include "push/RvPushSDKCoreParam.h"

namespace {

// The trailing colon is part of the key: "updateToken" without it is not found and ends as -5. The
// map is never freed, so it stays usable while other statics are destroyed.
const std::map<std::string, std::string>& clientPosts() {
  static const auto* posts = new std::map<std::string, std::string>{
      {"requestRvPush:", "/pass/register"},
      {"updateToken:", "/v1/ios/register"},
      {"unregisterToken:", "/v1/ios/unregister"},
      {"requestSetAlias:", "/v1/ios/command/set-alias"},
      {"requestUnsetAlias:", "/v1/ios/command/unset-alias"},
      {"requestSetAccount:", "/v1/ios/command/set-account"},
      {"requestUnsetAccount:", "/v1/ios/command/unset-account"},
      {"requestSubscribe:", "/v1/ios/subscribe"},
      {"requestUnsubscribe:", "/v1/ios/unsubscribe"},
      {"requestNotify:", "/v1/ios/notify"},
  };
  return *posts;
}

// Kept apart from the POSTs because the map that holds a selector decides the HTTP method. A
// selector entered in both would be posted, as performEndpoint searches clientPosts first.
const std::map<std::string, std::string>& clientGets() {
  static const auto* gets = new std::map<std::string, std::string>{
      {"requestAliasList:", "/v1/client/api/alias/all"},
      {"requestTopicList:", "/v1/client/api/topic/all"},
      {"requestAccountList:", "/v1/client/api/account/all"},
  };
  return *gets;
}

// Entries here go out with the secret picked by the input's "platform"; adding a line is enough
// for both hasEndpoint and performEndpoint to know it.
const std::map<std::string, std::string>& serverPosts() {
  static const auto* posts = new std::map<std::string, std::string>{
      {"sendWithRegID:", "/v2/message/regid"},
      {"sendWithAlias:", "/v2/message/alias"},
      {"multiSendWithRegID:", "/v2/multi_messages/regids"},
      {"multiSendWithAlias:", "/v2/multi_messages/aliases"},
      {"sendWithTopic:", "/v2/message/topic"},
  };
  return *posts;
}

// The one GET of the server table, so it has no map; hasEndpoint and performEndpoint each compare
// with this constant.
constexpr const char* kStatsSelector = "statsMessageCounters:";
constexpr const char* kStatsPath = "/v1/stats/message/counters";

}  // namespace

// --- client endpoints

std::shared_ptr<RvPushNetWorkUtils> RvPushNetWorkUtils::sharedNetworkSingleton() {
  static auto* slot = new base::SharedInstance<RvPushNetWorkUtils>();
  return slot->get();
}

bool RvPushNetWorkUtils::hasEndpoint(const std::string& selector) const {
  return clientPosts().count(selector) > 0 || clientGets().count(selector) > 0;
}

// Returns none only for a selector in neither map. A failed exchange is still an outcome, holding
// the error.
std::optional<RvPushRequestOutcome> RvPushNetWorkUtils::performEndpoint(const std::string& selector,
                                                                        const base::json& input) {
  if (auto post = clientPosts().find(selector); post != clientPosts().end()) {
    return requestPOSTWithSuffixURLFormInfo(post->second, input);
  }
  // `this->` is needed because the iterator named `get` hides the method in this scope.
  if (auto get = clientGets().find(selector); get != clientGets().end()) return this->get(get->second, input);
  return std::nullopt;
}

// Works on a copy because the query is appended in place. With the input {"id":"5"}, the alias
// path becomes "/v1/client/api/alias/all?id=5" before the root is put in front.
RvPushRequestOutcome RvPushNetWorkUtils::get(const std::string& path, const base::json& input) {
  std::string suffix = path;
  appendURLParamInputInfoEncode(suffix, input, true);
  return requestGETWithSuffixURLSecret(suffix, std::string());
}

// This and the named methods below make a single attempt and return the raw outcome, without the
// network check, retries or judgement of doPerformRequestDictInputDictOutput. Each dereferences
// the optional unchecked, so its literal must stay a key of clientPosts or clientGets: renaming a
// key in one place alone would dereference an empty optional, which is undefined behaviour.
RvPushRequestOutcome RvPushNetWorkUtils::requestRvPush(const base::json& input) {
  return *performEndpoint("requestRvPush:", input);
}
RvPushRequestOutcome RvPushNetWorkUtils::updateToken(const base::json& input) {
  return *performEndpoint("updateToken:", input);
}
RvPushRequestOutcome RvPushNetWorkUtils::unregisterToken(const base::json& input) {
  return *performEndpoint("unregisterToken:", input);
}
RvPushRequestOutcome RvPushNetWorkUtils::requestSetAlias(const base::json& input) {
  return *performEndpoint("requestSetAlias:", input);
}
RvPushRequestOutcome RvPushNetWorkUtils::requestUnsetAlias(const base::json& input) {
  return *performEndpoint("requestUnsetAlias:", input);
}
RvPushRequestOutcome RvPushNetWorkUtils::requestSetAccount(const base::json& input) {
  return *performEndpoint("requestSetAccount:", input);
}
RvPushRequestOutcome RvPushNetWorkUtils::requestUnsetAccount(const base::json& input) {
  return *performEndpoint("requestUnsetAccount:", input);
}
RvPushRequestOutcome RvPushNetWorkUtils::requestSubscribe(const base::json& input) {
  return *performEndpoint("requestSubscribe:", input);
}
RvPushRequestOutcome RvPushNetWorkUtils::requestUnsubscribe(const base::json& input) {
  return *performEndpoint("requestUnsubscribe:", input);
}
RvPushRequestOutcome RvPushNetWorkUtils::requestNotify(const base::json& input) {
  return *performEndpoint("requestNotify:", input);
}
RvPushRequestOutcome RvPushNetWorkUtils::requestAliasList(const base::json& input) {
  return *performEndpoint("requestAliasList:", input);
}
RvPushRequestOutcome RvPushNetWorkUtils::requestTopicList(const base::json& input) {
  return *performEndpoint("requestTopicList:", input);
}
RvPushRequestOutcome RvPushNetWorkUtils::requestAccountList(const base::json& input) {
  return *performEndpoint("requestAccountList:", input);
}

// --- server endpoints

std::shared_ptr<RvPushNetworkServerUtils> RvPushNetworkServerUtils::sharedNetworkSingleton() {
  static auto* slot = new base::SharedInstance<RvPushNetworkServerUtils>();
  return slot->get();
}

// The comparison is case-sensitive, so "ios" picks the iOS secret but "iOS" picks the Android one.
// An empty result makes exchange leave out the Authorization header.
std::string RvPushNetworkServerUtils::getSecret(const base::json& input) {
  if (!input.is_object()) return {};
  auto platform = input.find("platform");
  if (platform == input.end() || !platform->is_string() || platform->get_ref<const std::string&>().empty()) {
    return {};
  }
  return platform->get_ref<const std::string&>() == "ios" ? RvPushSDKCoreParam::getAppSecretIOS()
                                                          : RvPushSDKCoreParam::getAppSecretANDROID();
}

// Edits a copy, so the caller's input keeps "platform" for getSecret and for a repeated attempt. A
// non-object becomes an empty object first, because erasing by key throws on other JSON types;
// erasing an absent key does nothing.
base::json RvPushNetworkServerUtils::getSendInfo(const base::json& input) {
  base::json copy = input.is_object() ? input : base::json::object();
  copy.erase("platform");
  return copy;
}

bool RvPushNetworkServerUtils::hasEndpoint(const std::string& selector) const {
  return serverPosts().count(selector) > 0 || selector == kStatsSelector;
}

std::optional<RvPushRequestOutcome> RvPushNetworkServerUtils::performEndpoint(const std::string& selector,
                                                                              const base::json& input) {
  if (auto post = serverPosts().find(selector); post != serverPosts().end()) {
    // Both helpers read the untouched input, so the order in which the arguments are evaluated
    // does not matter.
    return requestPOSTWithSuffixURLSecretFormInfo(post->second, getSecret(input), getSendInfo(input));
  }
  if (selector == kStatsSelector) {
    std::string suffix = kStatsPath;
    appendURLParamInputInfoEncode(suffix, getSendInfo(input), true);
    return requestGETWithSuffixURLSecret(suffix, getSecret(input));
  }
  return std::nullopt;
}

// --- host resolver

std::shared_ptr<RvPushNetworkXMPPUtils> RvPushNetworkXMPPUtils::sharedNetworkSingleton() {
  static auto* slot = new base::SharedInstance<RvPushNetworkXMPPUtils>();
  return slot->get();
}

// Reads the config on every call, so a new resolver address applies from the next request, unlike
// the service root, which a table fixes once.
RvPushRequestOutcome RvPushNetworkXMPPUtils::getFallback(const base::json& input) {
  std::string url = serviceConfig().resolverAddress;
  appendURLParamInputInfoEncode(url, input, true);
  return requestGETWithURL(url);
}

bool RvPushNetworkXMPPUtils::hasEndpoint(const std::string& selector) const { return selector == "getFallback:"; }

// The literal has to match the one in hasEndpoint, or the base class would refuse the selector
// before getting here.
std::optional<RvPushRequestOutcome> RvPushNetworkXMPPUtils::performEndpoint(const std::string& selector,
                                                                            const base::json& input) {
  if (selector == "getFallback:") return getFallback(input);
  return std::nullopt;
}

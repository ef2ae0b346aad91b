#pragma once

#include <memory>
#include <optional>
#include <string>

#include "push/RvPushNetWorkBaseUtils.h"

// The client endpoints of the registration core, under the service root, with
// no secret header. Selectors are the method names with their colon.
//
//   "requestRvPush:"        POST /pass/register
//   "updateToken:"          POST /v1/ios/register
//   "unregisterToken:"      POST /v1/ios/unregister
//   "requestSetAlias:"      POST /v1/ios/command/set-alias
//   "requestUnsetAlias:"    POST /v1/ios/command/unset-alias
//   "requestSetAccount:"    POST /v1/ios/command/set-account
//   "requestUnsetAccount:"  POST /v1/ios/command/unset-account
//   "requestSubscribe:"     POST /v1/ios/subscribe
//   "requestUnsubscribe:"   POST /v1/ios/unsubscribe
//   "requestNotify:"        POST /v1/ios/notify
//   "requestAliasList:"     GET  /v1/client/api/alias/all    (input as encoded query)
//   "requestTopicList:"     GET  /v1/client/api/topic/all
//   "requestAccountList:"   GET  /v1/client/api/account/all
class RvPushNetWorkUtils final : public RvPushNetWorkBaseUtils {
 public:
  static std::shared_ptr<RvPushNetWorkUtils> sharedNetworkSingleton();

  RvPushRequestOutcome requestRvPush(const base::json& input);
  RvPushRequestOutcome updateToken(const base::json& input);
  RvPushRequestOutcome unregisterToken(const base::json& input);
  RvPushRequestOutcome requestSetAlias(const base::json& input);
  RvPushRequestOutcome requestUnsetAlias(const base::json& input);
  RvPushRequestOutcome requestSetAccount(const base::json& input);
  RvPushRequestOutcome requestUnsetAccount(const base::json& input);
  RvPushRequestOutcome requestSubscribe(const base::json& input);
  RvPushRequestOutcome requestUnsubscribe(const base::json& input);
  RvPushRequestOutcome requestNotify(const base::json& input);
  RvPushRequestOutcome requestAliasList(const base::json& input);
  RvPushRequestOutcome requestTopicList(const base::json& input);
  RvPushRequestOutcome requestAccountList(const base::json& input);

 protected:
  bool hasEndpoint(const std::string& selector) const override;
  std::optional<RvPushRequestOutcome> performEndpoint(const std::string& selector, const base::json& input) override;

 private:
  RvPushRequestOutcome get(const std::string& path, const base::json& input);
};

// The server send endpoints, authenticated with the application secret that
// the input's "platform" picks ("ios": the iOS secret, any other non-empty
// text: the Android secret, none: no "Authorization"); "platform" itself is
// not sent.
//
//   "sendWithRegID:"          POST /v2/message/regid
//   "sendWithAlias:"          POST /v2/message/alias
//   "multiSendWithRegID:"     POST /v2/multi_messages/regids
//   "multiSendWithAlias:"     POST /v2/multi_messages/aliases
//   "sendWithTopic:"          POST /v2/message/topic
//   "statsMessageCounters:"   GET  /v1/stats/message/counters (input as encoded query)
class RvPushNetworkServerUtils final : public RvPushNetWorkBaseUtils {
 public:
  static std::shared_ptr<RvPushNetworkServerUtils> sharedNetworkSingleton();

  static std::string getSecret(const base::json& input);
  static base::json getSendInfo(const base::json& input);

 protected:
  bool hasEndpoint(const std::string& selector) const override;
  std::optional<RvPushRequestOutcome> performEndpoint(const std::string& selector, const base::json& input) override;
};

// The host resolver of the long connection: "getFallback:" GETs the resolver
// address with the input as encoded query, without a secret.
class RvPushNetworkXMPPUtils final : public RvPushNetWorkBaseUtils {
 public:
  static std::shared_ptr<RvPushNetworkXMPPUtils> sharedNetworkSingleton();

  RvPushRequestOutcome getFallback(const base::json& input);

 protected:
  bool hasEndpoint(const std::string& selector) const override;
  std::optional<RvPushRequestOutcome> performEndpoint(const std::string& selector, const base::json& input) override;
};

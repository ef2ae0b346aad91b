/*
 * Forwards each public push operation to the one shared controller, after converting the argument
 * where the controller needs another form. Three register variants meet in registerWith, which
 * fixes the order of the set-up steps. The stored lists bypass the controller and are read
 * straight from the preferences.
 */
#include "push/RvPushSDK.h"

#include <nlohmann/json.hpp>

#include "push/RvPushSDKController.h"
#include "push/RvPushSDKCoreParam.h"
#include "push/RvPushSDKPreferenceUtil.h"

namespace {

std::shared_ptr<RvPushSDKController> core() { return RvPushSDKController::sharedRvPushSDKSingleton(); }

// The delegate is set first so that it is in place before any later step can report to it. Absent
// `types` leave the controller's setting alone, whereas 0 is passed on as a value.
void registerWith(RvPushSDKDelegate* delegate, std::optional<uint64_t> types, bool connect,
                  const std::string& logName) {
  auto controller = core();
  controller->setDelegate(delegate);
  if (types) controller->setNotificationType(*types);
  controller->syncSDKFlag();
  if (connect) controller->enableConnect();
  controller->requestRegisterRvPushWithLogName(logName);
}

// An absent list becomes JSON null, so callers can tell it from a stored empty array.
base::json storedList(const char* key) { return RvPushSDKPreferenceUtil::getArrayWithKey(key).value_or(base::json()); }

}  // namespace

void RvPushSDK::registerRvPush(RvPushSDKDelegate* delegate) {
  registerWith(delegate, std::nullopt, false, "registerRvPush:");
}

void RvPushSDK::registerRvPushType(RvPushSDKDelegate* delegate, uint64_t types) {
  registerWith(delegate, types, false, "registerRvPush:type:");
}

void RvPushSDK::registerRvPushTypeConnect(RvPushSDKDelegate* delegate, uint64_t types, bool connect) {
  registerWith(delegate, types, connect, "registerRvPush:type:connect:");
}

void RvPushSDK::unregisterRvPush() { core()->requestUnregisterTokenWithLogName("unregisterRvPush"); }

// A missing token returns before the controller is touched; a present token of zero bytes is
// passed on as empty text.
void RvPushSDK::bindDeviceToken(const std::optional<base::Bytes>& deviceToken) {
  if (!deviceToken) return;
  core()->reqeustRegisterTokenLogName(tokenText(*deviceToken), "bindDeviceToken:");
}

void RvPushSDK::handleReceiveRemoteNotification(const base::json& payload) {
  core()->handleReceiveRemoteNotification(payload);
}

void RvPushSDK::setAlias(const base::json& alias) { core()->requestSetAliasLogName(alias, "setAlias:"); }
void RvPushSDK::unsetAlias(const base::json& alias) { core()->requestUnSetAliasLogName(alias, "unsetAlias:"); }
void RvPushSDK::setAccount(const base::json& account) { core()->requestSetAccountLogName(account, "setAccount:"); }
void RvPushSDK::unsetAccount(const base::json& account) {
  core()->requestUnSetAccountLogName(account, "unsetAccount:");
}
// A value that is not text reaches the controller as null, and no check is made here.
void RvPushSDK::subscribe(const base::json& topics) {
  core()->requestSubscribeLogName(splitTopics(topics), "subscribe:");
}
void RvPushSDK::unsubscribe(const base::json& topics) {
  core()->requestUnsubscribeLogName(splitTopics(topics), "unsubscribe:");
}
void RvPushSDK::openAppNotify(const base::json& messageId) {
  core()->requestAppNotifyMsgIDLogName(messageId, "openAppNotify:");
}
void RvPushSDK::getAllAliasAsync() { core()->requestAliasListWithLogName("getAllAliasAsync"); }
void RvPushSDK::getAllTopicAsync() { core()->requestTopicListWithLogName("getAllTopicAsync"); }
void RvPushSDK::getAllAccountAsync() { core()->requestAccountListWithLogName("getAllAccountAsync"); }
base::json RvPushSDK::getAllAlias() { return storedList(kRvPushAliasListKey); }
base::json RvPushSDK::getAllTopic() { return storedList(kRvPushTopicListKey); }
std::string RvPushSDK::getSDKVersion() { return RvPushSDKCoreParam::getSDKVersion(); }

// Each byte gives its high four bits first, then its low four: 0x1b gives 1 and 11, hence "1b".
// Small bytes keep their leading zero, so the text is exactly twice as long as the token.
std::string RvPushSDK::tokenText(const base::Bytes& deviceToken) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(deviceToken.size() * 2);
  for (uint8_t byte : deviceToken) {
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 0x0f]);
  }
  return text;
}

// The part is added before the test for the last comma, so the tail is kept too: "a,,b" gives "a",
// "" and "b", "news," gives "news" and "", and an empty text gives one empty part.
base::json RvPushSDK::splitTopics(const base::json& topics) {
  if (!topics.is_string()) return nullptr;
  const std::string& text = topics.get_ref<const std::string&>();
  base::json parts = base::json::array();
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

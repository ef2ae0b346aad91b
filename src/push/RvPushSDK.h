#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Bytes.h"
#include "base/Json.h"
#include "push/RvPushSDKDelegate.h"

// The push client's public interface: class-level, no state of its own. Each
// operation adapts its argument and calls the shared core, naming itself (its
// operation name, colons included, e.g. "bindDeviceToken:") as the log name
// under which the delegate hears the result. Call from the main thread; see
// RvPushSDKController for where results arrive.
class RvPushSDK {
 public:
  // Delegate (not owned), then the notification types (badge 1, sound 2,
  // alert 4; 0 means all three), the service flag check, the long connection
  // when `connect` is set (production service only), then the registration.
  static void registerRvPush(RvPushSDKDelegate* delegate);
  static void registerRvPushType(RvPushSDKDelegate* delegate, uint64_t types);
  static void registerRvPushTypeConnect(RvPushSDKDelegate* delegate, uint64_t types, bool connect);
  static void unregisterRvPush();
  // The token as lower-case hex (two digits a byte); none does nothing at all.
  static void bindDeviceToken(const std::optional<base::Bytes>& deviceToken);
  static void handleReceiveRemoteNotification(const base::json& payload);
  static void setAlias(const base::json& alias);
  static void unsetAlias(const base::json& alias);
  static void setAccount(const base::json& account);
  static void unsetAccount(const base::json& account);
  // The text is cut at every "," (parts kept as they are, empty ones too).
  static void subscribe(const base::json& topics);
  static void unsubscribe(const base::json& topics);
  static void openAppNotify(const base::json& messageId);
  static void getAllAliasAsync();
  static void getAllTopicAsync();
  static void getAllAccountAsync();
  // The stored lists, at once and without a request; null when none is stored.
  static base::json getAllAlias();
  static base::json getAllTopic();
  static std::string getSDKVersion();

  // "0a1b..." for the bytes 0x0a 0x1b ...
  static std::string tokenText(const base::Bytes& deviceToken);
  // The parts of a topic text; null for a value that is no text.
  static base::json splitTopics(const base::json& topics);
};

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/Json.h"
#include "push/RvPushNetWorkBaseUtils.h"
#include "push/RvPushSDKDelegate.h"

namespace platform {
class DispatchQueue;
}

// Life-cycle notices the core listens for on the default notification centre.
inline constexpr const char* kRvPushWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kRvPushDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";

// The shared core of the push client: registers the device, binds the
// platform's device token, tags the device with aliases, accounts and topics,
// answers list queries from a 1,800 s cache, hands notifications over once and
// drives the long connection when allowed. State lives in the push store.
//
// Threads: call from the main thread. Checks and answers found without a
// request are reported at once on the caller's thread; requests run one at a
// time in call order on "com.ravoni.rvpush", and their results are stored and
// reported on the main queue. Each request is reported exactly once, to the
// delegate current at that moment, and only when it has a log name. Results
// still on their way when the shared instance is reset are dropped.
//
// Value arguments are JSON so that a wrong kind (a number where a text is
// due) is answered as the service would answer it: -5.
class RvPushSDKController : public std::enable_shared_from_this<RvPushSDKController> {
 public:
  static constexpr double kListCacheSeconds = 1800;
  static constexpr int64_t kRegistrationInvalidCode = 66007;

  static std::shared_ptr<RvPushSDKController> sharedRvPushSDKSingleton();
  // The long connection of "Push IV"; null removes it.
  static void registerLongConnection(std::shared_ptr<RvPushLongConnection> connection);

  RvPushSDKController();
  ~RvPushSDKController();

  std::shared_ptr<platform::DispatchQueue> getTaskQueue();
  void setDelegate(RvPushSDKDelegate* delegate);
  RvPushSDKDelegate* delegate() const { return delegate_; }
  void setNotificationType(uint64_t types);
  void syncSDKFlag();
  void enableConnect();
  bool isConnectEnabled() const { return enableXMPP_; }
  // The long connection started by checkOrStartXMPP, or null.
  std::shared_ptr<RvPushLongConnection> getXMPP() const { return connection_; }

  void requestRegisterRvPushWithLogName(const std::string& logName);
  void reqeustRegisterTokenLogName(const base::json& token, const std::string& logName);
  void requestUnregisterTokenWithLogName(const std::string& logName);
  void requestSetAliasLogName(const base::json& alias, const std::string& logName);
  void requestUnSetAliasLogName(const base::json& alias, const std::string& logName);
  void requestSetAccountLogName(const base::json& account, const std::string& logName);
  void requestUnSetAccountLogName(const base::json& account, const std::string& logName);
  void requestSubscribeLogName(const base::json& topics, const std::string& logName);
  void requestUnsubscribeLogName(const base::json& topics, const std::string& logName);
  void requestAliasListWithLogName(const std::string& logName);
  void requestTopicListWithLogName(const std::string& logName);
  void requestAccountListWithLogName(const std::string& logName);
  void requestAppNotifyMsgIDLogName(const base::json& messageId, const std::string& logName);
  void handleReceiveRemoteNotification(const base::json& payload);

  void rvPushRequestResultSelectorData(RvPushResultCode code, const std::string& logName, const base::json& data);
  void operateError(const base::json& data);
  void registerAPNS();
  void unregisterAPNS();
  void checkOrStartXMPP();
  void endXMPP();
  static void resetRvPushInfo();
  static void resetRegisterInfo();
  static void clearDeviceToken();

 private:
  // Posts `selector` with `form` on the task queue; `annotate` adds to the
  // output after the exchange (on the queue), `done` runs on the main queue.
  void post(const std::string& selector, base::json form, base::json annotations,
            std::function<void(RvPushSDKController&, RvPushResultCode, base::json&)> done);
  void command(const char* selector, const char* field, const char* dataKey, const char* listKey, const char* ttlKey,
               bool set, const base::json& value, const std::string& logName);
  void topics(bool subscribe, const base::json& topics, const std::string& logName);
  void listQuery(const char* selector, const char* listKey, const char* ttlKey, const std::string& logName);
  void lifeCycle(bool foreground);

  RvPushSDKDelegate* delegate_ = nullptr;
  uint64_t notifyType_ = 0;
  bool blnRegisterRvPush_ = false;
  bool blnRegisterToken_ = false;
  bool blnUnregisterToken_ = false;
  bool enableXMPP_ = false;
  std::shared_ptr<RvPushLongConnection> connection_;  // the one started, if any
  std::shared_ptr<platform::DispatchQueue> taskQueue_;
};

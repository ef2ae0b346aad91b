#pragma once

#include <memory>
#include <string>

#include "base/Json.h"
#include "push/RvPushNetWorkBaseUtils.h"

class RvPushMessage;

// Receives the server send interface's results, on the main thread (argument
// errors at once on the caller's). Both operations are optional; data is an
// object or null.
class RvPushServerSDKDelegate {
 public:
  virtual ~RvPushServerSDKDelegate();
  virtual void rvPushServerSendWithResultData(RvPushResultCode result, const base::json& data);
  virtual void rvPushServerStatsWithResultData(RvPushResultCode result, const base::json& data);
};

// The sending side of the push service: sends a message to registration ids,
// aliases or a topic, and queries the message counters, authenticated with the
// application secret of the message's platform. Requests run concurrently on
// queues labelled "com.ravoni.rvpush.server"; results may arrive in any order.
// The message is read on that queue: leave it unchanged until its result.
class RvPushServerSDKController : public std::enable_shared_from_this<RvPushServerSDKController> {
 public:
  static std::shared_ptr<RvPushServerSDKController> sharedRvPushServerSDKSingleton();

  void setDelegate(RvPushServerSDKDelegate* delegate) { delegate_ = delegate; }
  RvPushServerSDKDelegate* delegate() const { return delegate_; }
  // The device core's flag check: a changed service flag clears the stored
  // registration, so one service's registration is never used on the other.
  void syncSDKFlag();

  // Targets are JSON so a wrong kind is refused as the service would (-5).
  void sendWithRegidMessage(const base::json& regid, std::shared_ptr<const RvPushMessage> message);
  void sendWithRegidListMessage(const base::json& regids, std::shared_ptr<const RvPushMessage> message);
  void sendWithAliasMessage(const base::json& alias, std::shared_ptr<const RvPushMessage> message);
  void sendWithAliasListMessage(const base::json& aliases, std::shared_ptr<const RvPushMessage> message);
  void sendWithTopicMessage(const base::json& topic, std::shared_ptr<const RvPushMessage> message);
  // Production service only; otherwise -5 through the send callback.
  void getSendStatsWithStartEnd(const base::json& start, const base::json& end);

  // "a,b,c" for ["a","b","c"]: each item's text form, joined with ",".
  static std::string joinTargets(const base::json& targets);

 private:
  void send(const char* selector, const char* field, std::string target, const char* dataKey,
            std::shared_ptr<const RvPushMessage> message);
  void refuse();

  RvPushServerSDKDelegate* delegate_ = nullptr;
};

// Class-level front of RvPushServerSDKController; each operation forwards unchanged.
class RvPushServerSDK {
 public:
  // Sets the delegate (not owned), then syncSDKFlag.
  static void registerRvPushServer(RvPushServerSDKDelegate* delegate);
  static void sendWithRegidMessage(const base::json& regid, std::shared_ptr<const RvPushMessage> message);
  static void sendWithRegidsMessage(const base::json& regids, std::shared_ptr<const RvPushMessage> message);
  static void sendWithAliasMessage(const base::json& alias, std::shared_ptr<const RvPushMessage> message);
  static void sendWithAliasesMessage(const base::json& aliases, std::shared_ptr<const RvPushMessage> message);
  static void sendWithTopicMessage(const base::json& topic, std::shared_ptr<const RvPushMessage> message);
  static void getSendStatsWithStartEnd(const base::json& start, const base::json& end);
};
